#include "app/intake/footprint_pipeline_state.hpp"

#include <algorithm>
#include <limits>

#include "base/numbers.hpp"

namespace qv::app {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t timeframe_ms(market::Timeframe tf) { return std::max<std::uint64_t>(market::to_milliseconds(tf), 1); }

std::unordered_set<std::uint64_t>& delivered_set(FootprintPipelineState& state, const TickerTimeframe& key,
                                                 std::uint32_t row) {
  return state.delivered_bars[DeliveredKey{key, row}];
}

bool same_series(const FootprintRequest& a, const FootprintRequest& b) {
  return a.ticker == b.ticker && a.timeframe == b.timeframe && a.row_multiplier == b.row_multiplier;
}

bool overlaps(const FootprintRequest& a, const FootprintRequest& b) { return a.end >= b.start && b.end >= a.start; }

}  // namespace

std::size_t FootprintKeyHash::operator()(const FootprintRequest& r) const noexcept {
  std::size_t h = std::hash<TickerTimeframe>{}(TickerTimeframe{r.ticker, r.timeframe});
  h = domain::hash_mix(h, r.row_multiplier);
  h = domain::hash_mix(h, r.start);
  return domain::hash_mix(h, r.end);
}

std::size_t FootprintKeyHash::operator()(const DeliveredKey& k) const noexcept {
  return domain::hash_mix(std::hash<TickerTimeframe>{}(k.key), k.row_multiplier);
}

void record_requested_range(FootprintPipelineState& state, const TickerTimeframe& key, std::uint64_t start,
                            std::uint64_t end, std::uint32_t row_multiplier, bool refresh, bool priority,
                            bool prefetch) {
  if (end < start) return;
  auto& q = state.queued_requests[key];
  const PendingFootprintRange range{start, end, row_multiplier, refresh, priority, prefetch};
  if (range.flagged()) {
    if (std::find(q.begin(), q.end(), range) != q.end()) return;
    if (priority) {
      q.push_front(range);
    } else {
      auto after_priority = std::partition_point(q.begin(), q.end(), [](const auto& r) { return r.priority; });
      q.insert(after_priority, range);
    }
    return;
  }
  auto plain = std::find_if(q.begin(), q.end(), [](const auto& r) { return !r.flagged(); });
  if (plain == q.end()) {
    q.push_back(range);
    return;
  }
  plain->row_multiplier = row_multiplier;
  // A window inside the queued one is already served by it.
  if (plain->start <= start && end <= plain->end) return;
  std::uint64_t span = plain->end < plain->start ? 1 : plain->end - plain->start + 1;
  if (span == 0) span = kMaxU64;
  if (start < end && end - start < span / 2) {
    plain->start = start;
    plain->end = end;
  } else {
    plain->start = std::min(plain->start, start);
    plain->end = std::max(plain->end, end);
  }
}

TrimmedRequest trim_footprint_request(FootprintPipelineState& state, const FootprintRequest& r, bool prefetch) {
  for (const auto& running : state.cache_lookups_in_flight) {
    if (same_series(running, r) && overlaps(running, r)) return TrimInFlight{};
  }
  if (prefetch && state.pane_lookups_in_flight.contains(TickerTimeframe{r.ticker, r.timeframe})) return TrimInFlight{};

  std::vector<std::pair<std::uint64_t, std::uint64_t>> clipped;
  for (const auto& done : state.requested_windows) {
    if (same_series(done, r) && overlaps(done, r)) {
      clipped.emplace_back(std::max(done.start, r.start), std::min(done.end, r.end));
    }
  }
  std::sort(clipped.begin(), clipped.end());
  std::uint64_t from = r.start;
  std::uint64_t to = r.end;
  for (const auto& [s, e] : clipped) {
    if (from < s) {
      to = std::min(to, s - 1);
      break;
    }
    from = std::max(from, saturating_add(e, 1));
    if (to < from) return TrimCovered{};
  }
  FootprintRequest rest{from, r.row_multiplier, r.ticker, r.timeframe, to};
  if (!state.requested_windows.insert(rest).second) return TrimCovered{};
  return rest;
}

void mark_lookup_in_flight(FootprintPipelineState& state, const FootprintRequest& r, bool prefetch) {
  state.cache_lookups_in_flight.insert(r);
  if (!prefetch) state.pane_lookups_in_flight.insert(TickerTimeframe{r.ticker, r.timeframe});
}

bool footprint_lookup_pending(const FootprintPipelineState& state, const TickerTimeframe& key) {
  return state.pane_lookups_in_flight.contains(key);
}

bool prefetch_burst_spent(const FootprintPipelineState& state, const TickerTimeframe& key) {
  auto it = state.prefetch_bursts.find(key);
  return it != state.prefetch_bursts.end() && it->second == 0;
}

std::vector<TickerTimeframe> flushable_footprint_keys(const FootprintPipelineState& state) {
  std::vector<TickerTimeframe> out;
  for (const auto& [key, q] : state.queued_requests) {
    if (!q.empty() && !state.loads_in_flight.contains(key)) out.push_back(key);
  }
  return out;
}

std::uint8_t prefetch_burst_step(FootprintPipelineState& state, const TickerTimeframe& key) {
  auto it = state.prefetch_bursts.find(key);
  if (it == state.prefetch_bursts.end()) return 0;
  const std::uint32_t before = it->second;
  if (before > 1) {
    it->second = before - 1;
    return 2;
  }
  state.prefetch_bursts.erase(it);
  return 1;
}

std::optional<std::uint32_t> loaded_row_for(const FootprintPipelineState& state, const TickerTimeframe& key) {
  auto it = state.rows_in_memory.find(key);
  if (it == state.rows_in_memory.end()) return std::nullopt;
  return it->second;
}

void mark_closed_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key,
                                std::uint32_t row_multiplier, const std::vector<std::uint64_t>& open_times,
                                Clock& clock) {
  auto& set = delivered_set(state, key, row_multiplier);
  const std::uint64_t tf = timeframe_ms(key.timeframe);
  const std::uint64_t now = static_cast<std::uint64_t>(std::max<std::int64_t>(clock.unix_millis(), 0));
  for (std::uint64_t o : open_times) {
    if (now >= saturating_add(o, tf)) set.insert(o);
  }
}

void mark_result_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key,
                                std::uint32_t row_multiplier, const SettledBars& settled) {
  auto& set = delivered_set(state, key, row_multiplier);
  const std::uint64_t tf = timeframe_ms(key.timeframe);
  if (settled.listed) {
    for (std::uint64_t o : settled.listed->open_times) {
      if (saturating_add(o, tf) > settled.listed->settled_until) continue;
      if (settled.listed->incomplete_hours.contains(o - o % 3'600'000)) continue;
      set.insert(o);
    }
  }
  if (settled.finished) set.insert(settled.finished->begin(), settled.finished->end());
}

void mark_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key, std::uint32_t row_multiplier,
                         std::vector<std::uint64_t> open_times) {
  delivered_set(state, key, row_multiplier).insert(open_times.begin(), open_times.end());
}

std::int64_t footprint_row_height(const market::TickerInfo& info, std::uint32_t row_multiplier) {
  const std::int64_t rows = std::clamp<std::int64_t>(row_multiplier, 1, 10'000);
  const std::int64_t step = info.min_ticksize.to_price_step().units;
  std::int64_t out = 0;
  if (__builtin_mul_overflow(rows, step, &out)) return std::numeric_limits<std::int64_t>::max();
  return out;
}

FootprintSeriesKey footprint_series_key_with_row(const market::Ticker& ticker, market::Timeframe timeframe,
                                                 const market::TickerInfo& info, std::uint32_t row_multiplier) {
  return {storage::SeriesKey::for_ticker(ticker, timeframe), footprint_row_height(info, row_multiplier)};
}

}  // namespace qv::app
