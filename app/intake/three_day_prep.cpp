#include "app/intake/three_day_prep.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "app/jobs/no_time_builder.hpp"  // utc_time_text
#include "base/numbers.hpp"               // saturating_add

namespace qv::app {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr auto kAttemptGap = std::chrono::seconds(2);

std::uint64_t length_ms(market::Timeframe tf) { return std::max<std::uint64_t>(market::to_milliseconds(tf), 1); }

std::uint8_t stage_limit(std::uint8_t stage) { return stage == 1 ? 3 : 8; }

std::string_view stage_error(std::uint8_t stage) {
  switch (stage) {
    case 0:
      return kThreeDayKlineError;
    case 1:
      return kThreeDayTickError;
    default:
      return kThreeDayFootprintError;
  }
}

ThreeDayPrepState fresh_state(std::uint32_t row, std::uint64_t now_ms) {
  ThreeDayPrepState s;
  std::tie(s.window_start, s.window_end) = three_day_window(now_ms);
  s.row_multiplier = row;
  return s;
}

std::string error_text(const std::optional<std::string>& error) {
  return error ? fmt::format("Some(\"{}\")", *error) : std::string("None");
}

// One frame of the preparation of one stream; the state's percent and
// error are updated in place.
void prepare_stream(FootprintPipelineState& pipeline, ThreeDayPrepState& s, const ThreeDayCandidate& c,
                    ThreeDayEnv& env, Clock& clock, IntakeOutcome& out) {
  const TickerTimeframe& key = c.key;
  const market::Ticker& ticker = key.ticker;
  const std::uint64_t tf = length_ms(key.timeframe);
  const std::vector<std::uint64_t> expected = expected_bar_times(tf, s.window_start, s.window_end);

  // Stage 0: klines.
  const std::vector<std::uint64_t> present_list = env.kline_open_times(key);
  const std::unordered_set<std::uint64_t> present(present_list.begin(), present_list.end());
  std::vector<std::uint64_t> missing;
  for (std::uint64_t t : expected) {
    if (!present.contains(t)) missing.push_back(t);
  }
  if (s.error) {
    const bool changed = missing.empty() || missing.size() != s.attempt.count || missing.front() != s.attempt.key;
    if (!(s.attempt.active && s.attempt.stage == 0 && changed)) return;
    s.error.reset();
    s.attempt = ThreeDayAttempt{};
  }
  if (!missing.empty()) {
    s.percent = kline_stage_percent(expected.size(), missing.size());
    if (env.kline_page_in_flight(key)) return;
    if (!try_stage(s, 0, missing.size(), missing.front(), clock)) return;
    const std::uint64_t first = missing.front();
    const std::uint64_t last = saturating_add(missing.back(), tf - 1);
    if (!env.schedule_kline_page(key, saturating_add(last, 1), first, last) && s.attempt.counter > 0) --s.attempt.counter;
    return;
  }

  // Stage 1: ticks of the window's hours.
  s.percent = 20;
  const std::vector<std::uint64_t> missing_hours = env.local_tick_coverage(key, s.window_start, s.window_end);
  if (!missing_hours.empty()) {
    s.percent = tick_stage_percent(missing_hours.size());
    if (env.tick_fetch_in_flight(ticker) || env.ticker_busy(ticker)) return;
    if (!try_stage(s, 1, missing_hours.size(), missing_hours.front(), clock)) return;
    const std::vector<std::uint64_t> hours = newest_n(missing_hours, 72);
    const std::uint64_t from = hours.front();
    const std::uint64_t to = saturating_add(hours.back(), kHourMs - 1);
    if (env.tick_source_available(key)) {
      env.request_footprint_window_data(key, from, to, c.row_multiplier, false, hour_set(hours));
    } else {
      env.spawn_footprint_tick_fetch(key, from, to);
    }
    return;
  }

  // Stage 2: footprint bars, window by window.
  s.percent = 70;
  const std::vector<BarWindow> windows =
      three_day_footprint_windows(key.timeframe, expected, env.footprint_agg_max_bars(), env.footprint_agg_max_hours());
  std::uint64_t planned = 0;
  std::optional<BarWindow> failed;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (env.plan_footprint_load(key, it->start, it->last_open, c.row_multiplier)) {
      ++planned;
    } else if (!failed) {
      failed = *it;
    }
  }
  if (!failed) {
    s.done = true;
    s.percent = 100;
    out.log("INITIAL", fmt::format("{}/{} three days ready {}..{} row={}", ticker, key.timeframe,
                                   utc_time_text(s.window_start), utc_time_text(s.window_end), c.row_multiplier));
    return;
  }
  s.percent = static_cast<std::uint8_t>(70 + planned * 29 / windows.size());
  if (pipeline.loads_in_flight.contains(key) || env.tick_fetch_in_flight(ticker) || env.footprint_key_pending(key) ||
      [&] {
        auto q = pipeline.queued_requests.find(key);
        return q != pipeline.queued_requests.end() && !q->second.empty();
      }() ||
      env.ticker_busy(ticker)) {
    return;
  }
  const std::unordered_set<std::uint64_t> hours = repair_hours(env.partial_tick_hours_for(key, c.row_multiplier),
                                                               env.incomplete_held_bars(key), failed->start,
                                                               failed->last_open);
  std::uint64_t from = failed->start;
  std::uint64_t to = failed->end;
  if (!hours.empty()) {
    const std::uint64_t newest = *std::max_element(hours.begin(), hours.end());
    from = std::max(failed->start, newest);
    to = std::min(saturating_add(newest, kHourMs - 1), failed->end);
    out.throttled_log("INITIAL", fmt::format("{}/{}:retry_partial", ticker, key.timeframe), std::chrono::seconds(5),
                      fmt::format("{}/{} rebuild incomplete attempted batch {}..{} hours={}", ticker, key.timeframe,
                                  utc_time_text(from), utc_time_text(to), hours.size()));
  } else if (env.footprint_cache_enabled() &&
             env.footprint_cache_lookup(key, failed->start, failed->end, c.row_multiplier)) {
    return;
  }
  const std::uint64_t complete = count_complete_bars(env.footprint_bars_for(key), s.window_start, s.window_end);
  const std::uint64_t short_by = expected.size() > complete ? expected.size() - complete : 0;
  if (!try_stage(s, 2, short_by, from, clock)) return;
  if (!hours.empty() && s.attempt.counter == 3 && env.tick_source_available(key)) {
    const auto [earliest, latest] = std::minmax_element(hours.begin(), hours.end());
    const std::uint64_t repair_end = saturating_add(*latest, kHourMs - 1);
    out.log("INITIAL", fmt::format("{}/{} force repair {} incomplete Tick hours {}..{}", ticker, key.timeframe,
                                   hours.size(), utc_time_text(*earliest), utc_time_text(repair_end)));
    env.request_footprint_window_data(key, *earliest, repair_end, c.row_multiplier, true, hours);
    return;
  }
  env.enqueue_footprint_request(key, from, to, FootprintRequestOptions{false, !hours.empty(), false, c.row_multiplier},
                                true);
}

}  // namespace

std::vector<ThreeDayCandidate> chart_history_candidates(const std::vector<ChartStreamItem>& items) {
  std::vector<ThreeDayCandidate> out;
  for (const ChartStreamItem& item : items) {
    if (market::to_milliseconds(item.key.timeframe) < 60'000 || !item.tick_data_eligible) continue;
    out.push_back({item.key, item.row_multiplier});
  }
  return out;
}

std::pair<std::uint64_t, std::uint64_t> three_day_window(std::uint64_t now_ms) {
  const std::uint64_t hour = now_ms - now_ms % kHourMs;
  return {hour >= kThreeDaysMs ? hour - kThreeDaysMs : 0, hour == 0 ? 0 : hour - 1};
}

std::vector<std::uint64_t> expected_bar_times(std::uint64_t tf_ms, std::uint64_t start, std::uint64_t end) {
  const std::uint64_t len = std::max<std::uint64_t>(tf_ms, 1);
  std::vector<std::uint64_t> out;
  std::uint64_t t = start % len == 0 ? start : saturating_add(start - start % len, len);
  while (t <= end && t != kMaxU64 && saturating_add(t, len - 1) <= end) {
    out.push_back(t);
    t = saturating_add(t, len);
  }
  return out;
}

bool try_stage(ThreeDayPrepState& state, std::uint8_t stage, std::uint64_t count, std::uint64_t key, Clock& clock) {
  ThreeDayAttempt& a = state.attempt;
  const Clock::Instant now = clock.now();
  const bool same = a.active && a.stage == stage && a.count == count && a.key == key;
  std::uint8_t counter = 0;
  if (same) {
    if (a.at && now - *a.at < kAttemptGap) return false;
    counter = a.counter == 255 ? 255 : a.counter + 1;
  }
  a = ThreeDayAttempt{true, stage, count, key, now, counter};
  if (stage > 2 || counter < stage_limit(stage)) return true;
  state.error = std::string(stage_error(stage));
  return false;
}

std::unordered_set<std::uint64_t> hour_set(const std::vector<std::uint64_t>& hours) {
  return {hours.begin(), hours.end()};
}

std::uint64_t count_complete_bars(const std::vector<FootprintBar>& bars, std::uint64_t start, std::uint64_t end) {
  return static_cast<std::uint64_t>(std::count_if(bars.begin(), bars.end(), [&](const FootprintBar& b) {
    return !b.levels.empty() && b.time >= start && b.time <= end;
  }));
}

std::unordered_set<std::uint64_t> repair_hours(const std::optional<std::vector<std::uint64_t>>& recorded,
                                               const std::vector<std::uint64_t>& incomplete_bars, std::uint64_t start,
                                               std::uint64_t end) {
  std::unordered_set<std::uint64_t> out;
  if (recorded) {
    for (std::uint64_t h : *recorded) {
      if (h >= start && h <= end) out.insert(h);
    }
  }
  out.insert(incomplete_bars.begin(), incomplete_bars.end());
  return out;
}

std::vector<BarWindow> split_bar_windows(const std::vector<std::uint64_t>& open_times, std::uint64_t tf_ms,
                                         std::uint64_t k, std::uint64_t max_span) {
  const std::uint64_t len = std::max<std::uint64_t>(tf_ms, 1);
  std::vector<BarWindow> out;
  std::size_t i = 0;
  while (i < open_times.size()) {
    const std::uint64_t first = open_times[i];
    std::uint64_t last = first;
    std::uint64_t count = 1;
    ++i;
    while (i < open_times.size() && count < k && saturating_add(open_times[i], len - 1) <= saturating_add(first, max_span) &&
           open_times[i] == saturating_add(last, len)) {
      last = open_times[i];
      ++count;
      ++i;
    }
    out.push_back({first, last, saturating_add(last, len - 1)});
  }
  return out;
}

std::vector<BarWindow> three_day_footprint_windows(market::Timeframe timeframe,
                                                   const std::vector<std::uint64_t>& expected,
                                                   std::uint64_t agg_max_bars, std::uint64_t agg_max_hours) {
  const std::uint64_t len = length_ms(timeframe);
  const std::uint64_t bars = page_bar_budget(timeframe, agg_max_bars);
  const std::uint64_t limit = std::min(span_ms_for_bars(timeframe, bars), saturating_mul(agg_max_hours, kHourMs));
  const std::uint64_t k = std::max<std::uint64_t>(std::min(limit / len + 1, bars), 1);
  return split_bar_windows(expected, len, k, saturating_mul(k - 1, len));
}

std::uint8_t kline_stage_percent(std::uint64_t expected, std::uint64_t missing) {
  const std::uint64_t total = std::max<std::uint64_t>(expected, 1);
  const std::uint64_t have = expected > missing ? expected - missing : 0;
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(have * 20 / total, 20));
}

std::uint8_t tick_stage_percent(std::uint64_t missing_hours) {
  if (missing_hours >= 72) return 20;
  return static_cast<std::uint8_t>(20 + (72 - missing_hours) * 50 / 72);
}

IntakeOutcome prepare_chart_history(FootprintPipelineState& state, const std::vector<ChartStreamItem>& items,
                                    const std::optional<market::Ticker>& replay_ticker, ThreeDayEnv& env,
                                    Clock& clock) {
  IntakeOutcome out;
  std::vector<ChartStreamItem> shown;
  for (const ChartStreamItem& item : items) {
    if (replay_ticker && item.key.ticker == *replay_ticker) continue;
    shown.push_back(item);
  }
  const std::vector<ThreeDayCandidate> candidates = chart_history_candidates(shown);
  std::erase_if(state.three_day_states, [&](const auto& entry) {
    return std::none_of(candidates.begin(), candidates.end(),
                        [&](const ThreeDayCandidate& c) { return c.key == entry.first; });
  });
  const std::uint64_t now_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(clock.unix_millis(), 0));
  for (const ThreeDayCandidate& c : candidates) {
    auto found = state.three_day_states.find(c.key);
    const bool is_new = found == state.three_day_states.end() || found->second.row_multiplier != c.row_multiplier;
    if (!is_new && found->second.done) continue;
    ThreeDayPrepState s = is_new ? fresh_state(c.row_multiplier, now_ms) : found->second;
    const std::uint8_t percent_before = is_new ? 0 : found->second.percent;
    const std::optional<std::string> error_before = is_new ? std::nullopt : found->second.error;
    prepare_stream(state, s, c, env, clock, out);
    if (is_new || s.percent != percent_before || s.error != error_before) {
      out.throttled_log("INITIAL", fmt::format("{}/{}", c.key.ticker, c.key.timeframe), std::chrono::seconds(3),
                        fmt::format("{}/{} three-day prepare {}% error={}", c.key.ticker, c.key.timeframe, s.percent,
                                    error_text(s.error)));
    }
    state.three_day_states.insert_or_assign(c.key, std::move(s));
  }
  return out;
}

}  // namespace qv::app
