// The root record of "saved-state.json": everything the application keeps
// between runs, one member per key, written in this order.
//
//   StateLoad loaded = load_saved_state_file(data_dir, clock.unix_millis());
//   if (!loaded.notice.empty()) show(loaded.notice);    // a damaged file was kept aside
//   State out = loaded.state;                           // ... features store their parts
//   write_saved_state_file(data_dir, out);              // atomic replace
//
// Reading. A file that is not well-formed JSON (or not UTF-8) is moved aside
// under a backup name that never replaces an earlier backup, and the program
// starts from the defaults. A file that parses keeps every key that reads: a
// key whose value fails, or that is given twice, takes its default, with a
// warning naming it, and the original file is copied aside first. When the
// Lighter safety switches or the pending-command journal are not recovered
// (any failure but a missing file), the kill switch comes back engaged and
// live orders stay blocked until the user confirms.
//
// Keys this build does not know are kept with their values and written back
// after the known ones.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state/app_enums.hpp"
#include "app/state/brand.hpp"
#include "app/state/display_records.hpp"
#include "app/state/network.hpp"
#include "app/state/open_tab.hpp"
#include "domain/alerts/order_flow_alerts.hpp"
#include "domain/alerts/price_alerts.hpp"
#include "domain/config/chart_appearance.hpp"
#include "domain/config/footprint_settings.hpp"
#include "domain/layouts.hpp"
#include "domain/lighter/lighter_records.hpp"
#include "domain/paper/paper_account.hpp"
#include "domain/theme.hpp"
#include "domain/user_timezone.hpp"
#include "market/persist_stream.hpp"
#include "market/timeframe.hpp"

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

inline constexpr std::string_view kSavedStateFile = "saved-state.json";

// M1, M5, M15, H1, H4, D1.
std::vector<market::Timeframe> default_quick_timeframes();
// "trend_line", "horizontal_line", "fibonacci", "ray".
std::vector<std::string> default_favorite_drawing_tools();

struct State {
  domain::Layouts layout_manager;
  domain::SerTheme selected_theme{"violet", std::nullopt, false};
  std::vector<domain::UserTheme> user_themes;
  std::optional<domain::SerTheme> custom_theme;
  std::optional<market::Window> main_window;
  domain::UserTimezone timezone = domain::UserTimezone::fixed(28'800);
  Sidebar sidebar;
  float scale_factor = 1.0f;
  bool ui_scale_auto = true;
  AudioStream audio_cfg;
  Network network;
  SizeCurrency size_in_quote_ccy = SizeCurrency::Quote;
  bool cache_market_metadata = false;
  std::optional<Watchlist> watchlist;
  std::vector<market::Timeframe> quick_timeframes = default_quick_timeframes();
  BrandSettings brand;
  domain::ChartPlotAppearance chart_appearance;
  nlohmann::json favorite_indicators = nlohmann::json::array();
  std::vector<std::string> favorite_drawing_tools = default_favorite_drawing_tools();
  std::array<float, 2> favorite_drawing_bar_offset{0.0f, 0.0f};
  bool favorite_drawing_bar_docked = false;
  // Free form; null, [] and {} mean nothing remembered (not written).
  nlohmann::json last_indicator_settings;
  nlohmann::json last_subplot_settings;
  nlohmann::json last_drawing_settings;
  std::optional<domain::FootprintSettings> last_footprint_settings;
  nlohmann::json last_ladder_settings;
  std::vector<OpenWorkspaceTab> open_tabs;  // in tab order
  std::uint64_t active_tab = 0;
  domain::PriceAlertsState price_alerts;
  domain::OrderFlowAlertsState order_flow_alerts;
  bool show_perf_stats = true;
  bool status_bar_collapsed = false;
  TradeDock trade_dock;
  domain::PaperAccount paper_account;
  // The lists below are left out of the file when empty.
  std::vector<domain::PaperAccount> paper_others;
  std::vector<domain::LighterAccountMetadata> lighter_accounts;
  domain::LighterTradingSafety lighter_trading_safety;
  std::vector<domain::LighterPendingCommand> lighter_pending_commands;
  std::vector<domain::LighterRecoveryAuditEntry> lighter_recovery_audit;
  std::vector<domain::LighterFillHistoryCache> lighter_fill_history;
  std::vector<domain::LighterTransactionHistoryCache> lighter_transaction_history;

  // Every other key with its value, in the order read.
  std::vector<std::pair<std::string, nlohmann::json>> other_keys;

  // The value kept under `key` among the other keys, or nullptr.
  const nlohmann::json* other(std::string_view key) const;
  // Whether the Lighter kill switch is engaged in `lighter_trading_safety`.
  bool kill_switch_engaged() const { return lighter_trading_safety.kill_switch_engaged; }

  // Floats compare with NaN equal to NaN, parsed values type-strictly.
  friend bool operator==(const State& a, const State& b);
};

// The 41 keys of the root record in their written order.
extern const std::array<std::string_view, 41> kStateKeyOrder;
// The field number of a key (0 to 40), or -1 for any other key.
int state_field_index(std::string_view key);

// A key that did not read and took its default.
struct StateKeyIssue {
  std::string key;
  std::string error;  // the reader's text, with its position
  friend bool operator==(const StateKeyIssue&, const StateKeyIssue&) = default;
};

struct StateRead {
  State state;
  std::vector<StateKeyIssue> issues;  // in document order
};

// Reads the file's text, keeping every key that reads (see above). Fails
// only on text that is not one well-formed JSON object or array of at most
// 41 elements.
std::expected<StateRead, json::ReadError> read_state_salvaging(std::string_view text);

// The strict form: the first key that fails fails the read.
std::expected<State, std::string> read_state_text(std::string_view text);

// The file's text (two-space indent): keys in their written order, then keys
// this build does not know in the order read. Built in one buffer.
std::string write_state_text(const State& state);

// Engages the Lighter kill switch in `state`, keeping the other safety
// settings as read. `now_ms` (Unix milliseconds) becomes the time it was
// engaged, unless it was engaged already and that time is known.
void engage_kill_switch(State& state, std::uint64_t now_ms);

// What the start-up read of "saved-state.json" gave.
struct StateLoad {
  enum class Outcome : std::uint8_t {
    FirstStart,  // no file: the defaults, nothing to tell
    Read,        // every key read
    Salvaged,    // some keys took their defaults; the original was copied aside
    Unreadable,  // the file could not be read or parsed; moved aside
  };
  State state;
  Outcome outcome = Outcome::FirstStart;
  std::vector<StateKeyIssue> reset_keys;
  // Where the original file was kept (Salvaged, Unreadable).
  std::optional<std::filesystem::path> backup;
  // The original could not be kept aside: this run must not replace it.
  bool writes_blocked = false;
  // The load engaged the kill switch: live orders wait for the user.
  bool kill_switch_engaged = false;
  // For the user (Chinese); empty when nothing went wrong.
  std::string notice;

  // The state read from the file, or nullptr when the defaults apply.
  const State* saved() const {
    return outcome == Outcome::Read || outcome == Outcome::Salvaged ? &state : nullptr;
  }
};

StateLoad load_saved_state_file(const std::filesystem::path& data_dir, std::uint64_t now_ms);

// Replaces "saved-state.json" in `data_dir` atomically; the error text on
// failure.
std::expected<void, std::string> write_saved_state_file(const std::filesystem::path& data_dir, const State& state);

// A proxy password that an older build kept in the file goes to the
// credential store (the writer always writes `auth` as null). True when one
// was found: the file should be written again.
bool move_legacy_proxy_auth(const State& state, domain::SecretStore& secrets);

// The same for the WeCom webhook addresses of the price alerts (they carry
// the robot's key; the writer always writes them as null): the addresses the
// file held are merged into the stored ones, the file's winning. True when
// one was found.
bool move_legacy_webhook_urls(const State& state, domain::SecretStore& secrets);

}  // namespace qv::app
