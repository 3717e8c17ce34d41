#include "app/intake/footprint_warmup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "app/jobs/no_time_builder.hpp"  // utc_time_text

namespace qv::app {

namespace {

constexpr std::uint64_t kHalfDayMs = 43'200'000;
constexpr std::uint32_t kMaxWarmDays = 30;

std::uint64_t floor_to(std::uint64_t t, std::uint64_t step) { return t - t % step; }

void cancel_active(FootprintWarmup& w) {
  if (!w.active_warm_job) return;
  w.active_warm_job->cancel.cancel();
  w.active_warm_job.reset();
}

}  // namespace

std::uint8_t FootprintWarmState::cached_pct() const {
  if (end_ms <= start_ms) return 100;
  const std::uint64_t done = cursor_ms > end_ms ? 0 : end_ms - cursor_ms;
  std::uint64_t scaled = 0;
  if (__builtin_mul_overflow(done, std::uint64_t{100}, &scaled)) scaled = std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(100, scaled / (end_ms - start_ms)));
}

std::vector<WarmCandidate> warm_candidates(const std::vector<WarmPane>& panes,
                                           const std::unordered_map<TickerTimeframe, ThreeDayPrepState>& prepared,
                                           const std::optional<market::Ticker>& replay_ticker) {
  std::vector<WarmCandidate> out;
  for (const WarmPane& p : panes) {
    if (replay_ticker && p.key.ticker == *replay_ticker) continue;
    auto it = prepared.find(p.key);
    if (it == prepared.end() || !it->second.done) continue;
    out.push_back({p.ticks_per_row, p.key, it->second.window_start});
  }
  return out;
}

Clock::Duration warm_retry_delay(std::uint8_t attempts) {
  const int doublings = std::min(std::max(int{attempts} - 1, 0), 4);
  return std::chrono::seconds(30) * (1 << doublings);
}

IntakeOutcome drain_warm_results(FootprintWarmup& w, Clock& clock) {
  IntakeOutcome out;
  while (auto received = w.warm_results.try_recv()) {
    FootprintWarmResult& r = *received;
    if (!w.active_warm_job || w.active_warm_job->job_id != r.job_id) continue;
    w.active_warm_job.reset();
    auto it = w.warm_states.find(r.key);
    if (it == w.warm_states.end()) continue;
    FootprintWarmState& s = it->second;
    if (!r.error) {
      s.cursor_ms = r.cursor_ms;
      s.error.reset();
      s.retry_at.reset();
      s.attempts = 0;
      out.log("WARM", fmt::format("{}/{} row={} cached={}%, cursor={}", r.key.ticker, r.key.timeframe,
                                  r.ticks_per_row, s.cached_pct(), utc_time_text(s.cursor_ms)));
    } else {
      if (s.attempts != 255) ++s.attempts;
      s.retry_at = clock.now() + warm_retry_delay(s.attempts);
      out.log("WARM_ERR", fmt::format("{}/{} row={} {}", r.key.ticker, r.key.timeframe, r.ticks_per_row, *r.error));
      s.error = std::move(r.error);
    }
  }
  return out;
}

IntakeOutcome schedule_footprint_warm(FootprintWarmup& w, bool gate_open, const std::vector<WarmCandidate>& candidates,
                                      WarmEnv& env, Clock& clock) {
  IntakeOutcome out;
  const auto finish = [&]() -> IntakeOutcome {
    if (w.active_warm_job) {
      out.repaint(std::chrono::milliseconds(500));
    } else if (std::any_of(w.warm_states.begin(), w.warm_states.end(),
                           [](const auto& e) { return e.second.cached_pct() < 100; })) {
      out.repaint(std::chrono::seconds(5));
    }
    return std::move(out);
  };
  if (!gate_open) {
    cancel_active(w);
    w.warm_states.clear();
    return finish();
  }
  const auto is_candidate = [&](const TickerTimeframe& key) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const WarmCandidate& c) { return c.key == key; });
  };
  std::erase_if(w.warm_states, [&](const auto& e) { return !is_candidate(e.first); });
  if (w.active_warm_job) {
    const ActiveWarmJob& job = *w.active_warm_job;
    const bool row_changed = std::any_of(candidates.begin(), candidates.end(), [&](const WarmCandidate& c) {
      return c.key == job.key && c.ticks_per_row != job.ticks_per_row;
    });
    if (!is_candidate(job.key) || row_changed) cancel_active(w);
    if (w.active_warm_job) return finish();
  }
  const std::size_t n = candidates.size();
  std::size_t offset = 0;
  if (w.warm_cursor) {
    for (std::size_t i = 0; i < n; ++i) {
      if (candidates[i].key == *w.warm_cursor) {
        offset = i + 1 == n ? 0 : i + 1;
        break;
      }
    }
  }
  const Clock::Instant now = clock.now();
  const std::uint64_t now_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(clock.unix_millis(), 0));
  for (std::size_t i = 0; i < n; ++i) {
    const WarmCandidate& c = candidates[(offset + i) % n];
    if (env.key_busy(c.key)) continue;
    const std::uint64_t tf = std::max<std::uint64_t>(market::to_milliseconds(c.key.timeframe), 1);
    const std::uint64_t back = std::uint64_t{std::min(env.tick_retention_days(), kMaxWarmDays)} * kDayMs;
    const std::uint64_t horizon = floor_to(now_ms > back ? now_ms - back : 0, tf);

    const FootprintWarmState fresh{std::nullopt, std::nullopt, c.end_ms, c.end_ms, horizon, c.ticks_per_row, 0};
    auto [it, created] = w.warm_states.try_emplace(c.key, fresh);
    FootprintWarmState& s = it->second;
    if (!created) {
      if (s.ticks_per_row != c.ticks_per_row || s.end_ms != c.end_ms) {
        s = fresh;
      } else {
        s.start_ms = horizon;
        if (s.retry_at && now < *s.retry_at) continue;
      }
    }
    const std::uint64_t span = tf > kHalfDayMs ? tf : kHalfDayMs;
    const std::uint64_t from = floor_to(std::max(s.cursor_ms > span ? s.cursor_ms - span : 0, horizon), tf);
    const std::uint64_t to = floor_to(s.cursor_ms == 0 ? 0 : s.cursor_ms - 1, tf);
    if (from >= s.cursor_ms || to < from) continue;
    if (!env.ticks_available(c.key.ticker)) {
      s.error = std::string(kWarmTicksUnavailable);
      continue;
    }
    const WarmJobStart start{c.key, c.ticks_per_row, from, to, w.warm_job_seq + 1, CancelFlag{}};
    if (!env.start_warm_job(start)) {
      s.error = std::string(kWarmNotReady);
      continue;
    }
    s.error.reset();
    out.log("WARM_START", fmt::format("{}/{} row={} {}..{} cached={}%, background_slots=3", c.key.ticker,
                                      c.key.timeframe, c.ticks_per_row, utc_time_text(from), utc_time_text(to),
                                      s.cached_pct()));
    w.warm_job_seq = start.job_id;
    w.active_warm_job = ActiveWarmJob{start.cancel, start.job_id, c.ticks_per_row, c.key};
    w.warm_cursor = c.key;
    break;
  }
  return finish();
}

}  // namespace qv::app
