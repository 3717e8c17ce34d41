// The application's bookkeeping of footprint loads: which load of each chart
// the UI waits for, which windows are queued, requested or being looked up
// in the disk cache, the prefetch bursts, the rows held in memory and the
// bars a chart already holds. UI thread only.
#pragma once

#include "base/cancel.hpp"
#include "base/clock.hpp"
#include "domain/ticker_timeframe.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"
#include "storage/keys.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace qv::app {

using domain::TickerTimeframe;

// One footprint window asked of the disk cache.
struct FootprintRequest {
  std::uint64_t start = 0;  // Unix ms
  std::uint32_t row_multiplier = 0;
  market::Ticker ticker;
  market::Timeframe timeframe = market::Timeframe::M1;
  std::uint64_t end = 0;  // Unix ms, inclusive
  friend bool operator==(const FootprintRequest&, const FootprintRequest&) = default;
};

// One window waiting in a chart's queue.
struct PendingFootprintRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // inclusive
  std::uint32_t row_multiplier = 0;
  bool refresh = false;   // ask even when the window is already resolved
  bool priority = false;  // serve before everything else
  bool prefetch = false;  // part of a prefetch burst
  bool flagged() const { return refresh || priority || prefetch; }
  friend bool operator==(const PendingFootprintRange&, const PendingFootprintRange&) = default;
};

struct DeliveredKey {
  TickerTimeframe key;
  std::uint32_t row_multiplier = 0;
  friend bool operator==(const DeliveredKey&, const DeliveredKey&) = default;
};

struct FootprintKeyHash {
  std::size_t operator()(const FootprintRequest& r) const noexcept;
  std::size_t operator()(const DeliveredKey& k) const noexcept;
};

// The attempt record of a chart's three-day preparation.
struct ThreeDayAttempt {
  bool active = false;
  std::uint8_t stage = 0;  // 0 klines, 1 ticks, 2 footprints
  std::uint64_t count = 0;  // what was missing at the attempt
  std::uint64_t key = 0;    // the first missing time or hour
  std::optional<Clock::Instant> at;
  std::uint8_t counter = 0;  // saturating
};

// How far the last three days of a chart are ready.
struct ThreeDayPrepState {
  ThreeDayAttempt attempt;
  std::uint64_t window_start = 0;  // Unix ms
  std::uint64_t window_end = 0;    // Unix ms, inclusive
  std::optional<std::string> error;
  std::uint32_t row_multiplier = 0;
  bool done = false;
  std::uint8_t percent = 0;
};

// The load of a chart the UI waits for.
struct FootprintLoadInFlight {
  std::uint64_t trace_id = 0;
  CancelFlag cancel;
};

struct FootprintPipelineState {
  std::unordered_map<TickerTimeframe, FootprintLoadInFlight> loads_in_flight;
  std::unordered_map<TickerTimeframe, std::deque<PendingFootprintRange>> queued_requests;
  std::unordered_set<FootprintRequest, FootprintKeyHash> requested_windows;
  std::unordered_set<FootprintRequest, FootprintKeyHash> cache_lookups_in_flight;
  std::unordered_set<TickerTimeframe> pane_lookups_in_flight;
  std::unordered_map<TickerTimeframe, std::uint32_t> prefetch_bursts;
  std::unordered_map<DeliveredKey, std::unordered_set<std::uint64_t>, FootprintKeyHash> delivered_bars;
  std::unordered_map<TickerTimeframe, std::uint32_t> rows_in_memory;
  std::unordered_map<TickerTimeframe, ThreeDayPrepState> three_day_states;
};

// Queues a window for the key (nothing when end < start). Flagged windows
// go ahead of the plain one, priority windows first, each group newest
// first; a key holds at most one plain window, which absorbs later plain
// requests.
void record_requested_range(FootprintPipelineState& state, const TickerTimeframe& key, std::uint64_t start,
                            std::uint64_t end, std::uint32_t row_multiplier, bool refresh, bool priority,
                            bool prefetch);

struct TrimInFlight {
  friend bool operator==(TrimInFlight, TrimInFlight) = default;
};
struct TrimCovered {
  friend bool operator==(TrimCovered, TrimCovered) = default;
};
// The part of a request still to be looked up, or why there is none.
using TrimmedRequest = std::variant<FootprintRequest, TrimInFlight, TrimCovered>;

// The first stretch of `request` not yet requested (recorded as requested),
// in flight when a running lookup overlaps it, covered when nothing is left.
TrimmedRequest trim_footprint_request(FootprintPipelineState& state, const FootprintRequest& request, bool prefetch);

void mark_lookup_in_flight(FootprintPipelineState& state, const FootprintRequest& request, bool prefetch);
bool footprint_lookup_pending(const FootprintPipelineState& state, const TickerTimeframe& key);
bool prefetch_burst_spent(const FootprintPipelineState& state, const TickerTimeframe& key);

// The flushable keys: a non-empty queue and no load in flight.
std::vector<TickerTimeframe> flushable_footprint_keys(const FootprintPipelineState& state);

// 0 without a burst; otherwise counts one batch down: 2 while more remain,
// 1 (and the burst removed) when that was the last.
std::uint8_t prefetch_burst_step(FootprintPipelineState& state, const TickerTimeframe& key);

std::optional<std::uint32_t> loaded_row_for(const FootprintPipelineState& state, const TickerTimeframe& key);

// Marks the bars whose close time (open + timeframe) has passed by the
// wall clock.
void mark_closed_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key,
                                std::uint32_t row_multiplier, const std::vector<std::uint64_t>& open_times,
                                Clock& clock);

// What a load result tells of its settled bars.
struct SettledBars {
  struct Listed {
    std::vector<std::uint64_t> open_times;
    std::uint64_t settled_until = 0;  // Unix ms
    std::unordered_set<std::uint64_t> incomplete_hours;
  };
  std::optional<Listed> listed;
  std::optional<std::unordered_set<std::uint64_t>> finished;
};

void mark_result_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key,
                                std::uint32_t row_multiplier, const SettledBars& settled);

void mark_bars_delivered(FootprintPipelineState& state, const TickerTimeframe& key, std::uint32_t row_multiplier,
                         std::vector<std::uint64_t> open_times);

// The height of one footprint row in price units: the multiplier clamped to
// [1, 10000] times the instrument's price step, saturating.
std::int64_t footprint_row_height(const market::TickerInfo& info, std::uint32_t row_multiplier);

struct FootprintSeriesKey {
  storage::SeriesKey series;
  std::int64_t row_height = 0;
};
FootprintSeriesKey footprint_series_key_with_row(const market::Ticker& ticker, market::Timeframe timeframe,
                                                 const market::TickerInfo& info, std::uint32_t row_multiplier);

// Tail waits and running tick downloads live in the order-flow runtime; any
// runtime with those two maps takes these.
template <class OrderFlow>
void note_tail_wait(OrderFlow& runtime, const TickerTimeframe& key, std::uint64_t hour, Clock& clock) {
  runtime.tail_waits.insert_or_assign(key, std::pair{hour, clock.now()});
}
template <class OrderFlow>
void forget_tick_download(OrderFlow& runtime, const market::Ticker& ticker) {
  runtime.running_tick_downloads.erase(ticker);
}

}  // namespace qv::app
