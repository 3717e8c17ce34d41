// Duties of the main process driven by the frame loop on timers: watchlist
// quotes every 60 s, re-reading the data-administration settings every 15 s,
// and fetching the previous UTC day of the tick archive after the configured
// hour. Also the paper strategy runner's fail-closed guard.
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "market/ticker.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace qv::app {

inline constexpr auto kQuoteRefreshEvery = std::chrono::seconds(60);
inline constexpr auto kDataAdminCheckEvery = std::chrono::seconds(15);

// The watchlist's tickers in category and symbol order. A symbol that does
// not parse is skipped (the later ones still count) and logged once per
// text; `logged` remembers the texts already logged.
std::vector<market::Ticker> watchlist_tickers(const std::vector<std::vector<std::string>>& categories,
                                              std::unordered_set<std::string>& logged);

struct QuoteRefreshState {
  std::optional<Clock::Instant> last_quote_refresh;
  std::unordered_set<std::string> logged_bad_symbols;
};

// `gate_open`: fixture mode off, not a joined isolated window, local-data-only
// mode off. `child_quote_tickers`: the quote tickers connected isolated
// windows want. `refresh(tickers)` asks the exchange runtime for quotes.
template <class Refresh>
void refresh_watchlist_quotes_if_due(QuoteRefreshState& state, bool gate_open, bool minimized_last_frame,
                                     const std::vector<std::vector<std::string>>& categories,
                                     const std::vector<market::Ticker>& child_quote_tickers, Refresh&& refresh,
                                     Clock& clock) {
  if (!gate_open) return;
  if (minimized_last_frame && child_quote_tickers.empty()) return;
  const Clock::Instant now = clock.now();
  if (state.last_quote_refresh && now - *state.last_quote_refresh < kQuoteRefreshEvery) return;
  std::vector<market::Ticker> tickers = watchlist_tickers(categories, state.logged_bad_symbols);
  tickers.insert(tickers.end(), child_quote_tickers.begin(), child_quote_tickers.end());
  refresh(std::move(tickers));
  state.last_quote_refresh = now;
}

// Re-reads the settings every 15 s; a changed record is logged and applied.
// `Settings` compares field by field and carries the fields named in the
// log line. `load()` reads the file (defaults when unreadable);
// `apply(Settings)` applies it to the stores and makes it current, then
// enforces the allowlist and syncs the subscriptions.
template <class Settings, class Load, class Apply>
bool reload_data_admin_if_due(Clock::Instant& last_check, const Settings& current, Load&& load, Apply&& apply,
                              Clock& clock) {
  const Clock::Instant now = clock.now();
  if (now - last_check < kDataAdminCheckEvery) return false;
  last_check = now;
  Settings loaded = load();
  if (loaded == current) return false;
  std::vector<std::string> quoted;
  for (const auto& s : loaded.tick_allowlist) quoted.push_back(fmt::format("\"{}\"", s));
  QV_LOG_INFO(log_target::kAppDataApp,
              "data-admin.json reloaded (retention {}d, vision hour {}, auto {}, viewport {}h, footprint_cache {}, "
              "tick_allowlist [{}])",
              loaded.tick_retention_days, loaded.vision_poll_hour_utc, loaded.auto_vision_ingest,
              loaded.viewport_tick_max_hours, loaded.footprint_cache_enabled, fmt::join(quoted, ", "));
  apply(std::move(loaded));
  return true;
}

// A tick store's retention for the configured days (0 counts as 1).
inline std::uint32_t tick_store_retention_days(std::uint32_t configured) { return configured == 0 ? 1 : configured; }

// The UTC day before the one of `now_ms` as YYYY-MM-DD, once the current UTC
// hour has reached min(poll_hour, 23); nothing before.
std::optional<std::string> previous_tick_day_due(std::int64_t now_ms, std::uint32_t poll_hour);

// Offers the previous UTC day to the first recording ticker, once per
// frame. `ticks_available(ticker)`; `fetch(ticker, day)` returns an error
// text or nothing. Lines go to the kline history log under "TICK_CDN".
template <class Available, class Fetch>
IntakeOutcome fetch_previous_tick_day(const std::vector<market::Ticker>& recording, std::uint32_t poll_hour,
                                      Available&& ticks_available, Fetch&& fetch, Clock& clock) {
  IntakeOutcome out;
  const std::optional<std::string> day = previous_tick_day_due(clock.unix_millis(), poll_hour);
  if (!day) return out;
  for (const market::Ticker& t : recording) {
    if (!ticks_available(t)) {
      out.log("TICK_CDN", fmt::format("{} auto day {}: canonical R2 unavailable", t, *day), LogTarget::KlineHistory);
      continue;
    }
    if (std::optional<std::string> error = fetch(t, *day)) {
      out.log("TICK_CDN", fmt::format("{} auto day {}: {}", t, *day, *error), LogTarget::KlineHistory);
    }
    break;
  }
  return out;
}

// What the paper runner guard reads and does.
class PaperRunnerEnv {
 public:
  virtual ~PaperRunnerEnv() = default;
  virtual void refresh_paper_safety_alerts() = 0;
  virtual bool runner_running() = 0;  // the selected account's runner
  virtual bool channel_connected() = 0;
  virtual bool replay_active() = 0;
  virtual std::string runner_status() = 0;
  virtual std::optional<std::string> validate_paper_runner() = 0;
  virtual void pause_paper_runner(const std::string& reason) = 0;
};

inline constexpr std::string_view kPausedChannel =
    "Paper execution channel disconnected; runner paused fail-closed. Reconnect the Paper channel, verify the Paper "
    "account, then explicitly resume the strategy runner.";
inline constexpr std::string_view kPausedReplay =
    "Chart replay is active; runner paused fail-closed. Exit replay, verify the Paper account and market data, then "
    "explicitly resume the strategy runner.";
inline constexpr std::string_view kPausedWaiting =
    "Paper strategy runner was left waiting for a connection; it is paused fail-closed and requires an explicit "
    "resume.";

// Refreshes the safety alerts and, in the main process only, pauses a
// running runner that can no longer be trusted. Returns the pause reason.
std::optional<std::string> guard_paper_runner(PaperRunnerEnv& env, bool main_process);

}  // namespace qv::app
