#include "app/intake/periodic_refreshes.hpp"

#include "base/log_targets.hpp"

#include <algorithm>
#include <chrono>

namespace qv::app {

std::vector<market::Ticker> watchlist_tickers(const std::vector<std::vector<std::string>>& categories,
                                              std::unordered_set<std::string>& logged) {
  std::vector<market::Ticker> out;
  for (const auto& category : categories) {
    for (const std::string& symbol : category) {
      auto parsed = market::Ticker::parse(symbol);
      if (!parsed) {
        if (logged.insert(symbol).second) {
          QV_LOG_WARN(log_target::kAppDataApp, "watchlist symbol {:?} skipped: {}", symbol, market::to_string(parsed.error()));
        }
        continue;
      }
      out.push_back(parsed->strip_exchange_prefix());
    }
  }
  return out;
}

std::optional<std::string> previous_tick_day_due(std::int64_t now_ms, std::uint32_t poll_hour) {
  using namespace std::chrono;
  const sys_time<milliseconds> now{milliseconds(std::max<std::int64_t>(now_ms, 0))};
  const sys_days today = floor<days>(now);
  const auto hour = duration_cast<hours>(now - today).count();
  if (hour < std::min<std::uint32_t>(poll_hour, 23)) return std::nullopt;
  const year_month_day day{today - days(1)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

std::optional<std::string> guard_paper_runner(PaperRunnerEnv& env, bool main_process) {
  env.refresh_paper_safety_alerts();
  if (!main_process || !env.runner_running()) return std::nullopt;
  std::optional<std::string> reason;
  if (!env.channel_connected()) {
    reason = std::string(kPausedChannel);
  } else if (env.replay_active()) {
    reason = std::string(kPausedReplay);
  } else if (env.runner_status().starts_with("waiting_")) {
    reason = std::string(kPausedWaiting);
  } else {
    reason = env.validate_paper_runner();
  }
  if (!reason) return std::nullopt;
  env.pause_paper_runner(*reason);
  QV_LOG_WARN(log_target::kAppPaperStrategyRunner, "Paper strategy runner paused: {}", *reason);
  return reason;
}

}  // namespace qv::app
