// Takes the answers of footprint disk-cache lookups: applies cached bars to
// the snapshot, reports the outcome, and decides what comes next for the
// window (the rest of the range, a queued load, or the next prefetch batch).
// At most 2 answers and 2 ms per frame.
#pragma once

#include "app/intake/footprint_pipeline_state.hpp"
#include "app/intake/intake_outcome.hpp"
#include "app/jobs/no_time_builder.hpp"  // utc_time_text
#include "app/snapshot/records.hpp"
#include "base/channel.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::app {

struct FootprintCacheResult {
  std::vector<FootprintBar> bars;
  Clock::Instant started{};
  std::uint64_t trace_id = 0;
  std::uint64_t window_start = 0;  // Unix ms, inclusive
  std::uint64_t window_end = 0;
  std::uint32_t row_multiplier = 0;
  market::Ticker ticker;
  bool complete = false;
  bool prefetch = false;
  market::Timeframe timeframe = market::Timeframe::M1;
};

// The options of a queued footprint window: two flags whose meaning is the
// queue's (both cleared here unless a caller says otherwise), the prefetch
// flag and the row multiplier.
struct FootprintRequestOptions {
  bool first = false;
  bool second = false;
  bool prefetch = false;
  std::uint32_t row_multiplier = 0;
  friend bool operator==(const FootprintRequestOptions&, const FootprintRequestOptions&) = default;
};

inline constexpr std::size_t kCacheResultsPerFrame = 2;

// The phase. `env` offers:
//   apply_footprint_snapshot(ticker, timeframe, bars)
//   request_footprint_range(key)
//   enqueue_footprint_request(ticker, timeframe, start, end, FootprintRequestOptions, bool priority)
//   schedule_footprint_prefetch(key, row, bool consume)
//   set_status_text(std::string)
template <class Env>
IntakeOutcome drain_footprint_cache_results(FootprintPipelineState& state, Receiver<FootprintCacheResult>& results,
                                            Env& env, Clock& clock) {
  IntakeOutcome out;
  const FrameBudget budget(clock, kCacheResultsPerFrame);
  std::size_t applied = 0;
  while (budget.allows(applied)) {
    auto received = results.try_recv();
    if (!received) break;
    ++applied;
    FootprintCacheResult& r = *received;
    const TickerTimeframe key{r.ticker, r.timeframe};
    state.cache_lookups_in_flight.erase(FootprintRequest{r.window_start, r.row_multiplier, r.ticker, r.timeframe,
                                                         r.window_end});
    if (!r.prefetch) state.pane_lookups_in_flight.erase(key);

    const char* status = r.complete ? "hit" : (r.bars.empty() ? "miss" : "partial");
    out.timed("CACHE_TOTAL",
              fmt::format("trace={} {}/{} cache {} complete bars={}", r.trace_id, r.ticker, r.timeframe, status,
                          r.bars.size()),
              fractional_ms(r.started, clock.now()), 500.0);
    const auto row_for_key = [&] { return loaded_row_for(state, key).value_or(r.row_multiplier); };
    const auto continue_burst = [&] {
      if (state.prefetch_bursts.contains(key)) env.schedule_footprint_prefetch(key, row_for_key(), false);
    };

    if (!r.bars.empty()) {
      const Clock::Instant apply_start = clock.now();
      env.apply_footprint_snapshot(r.ticker, r.timeframe, std::move(r.bars));
      out.timed("CACHE_SNAPSHOT", fmt::format("trace={} {}/{} apply snapshot", r.trace_id, r.ticker, r.timeframe),
                fractional_ms(apply_start, clock.now()), 100.0);
      state.rows_in_memory[key] = r.row_multiplier;
      const char* word = r.complete ? "hit" : "partial";
      env.set_status_text(fmt::format("storage: footprint cache {} · {}/{}", word, r.ticker, r.timeframe));
      out.log("CACHE",
              fmt::format("{}/{} disk {} row={} → snapshot", r.ticker, r.timeframe, word, r.row_multiplier));
      if (!r.prefetch) {
        env.request_footprint_range(key);
        continue_burst();
      } else if (!r.complete) {
        env.enqueue_footprint_request(r.ticker, r.timeframe, r.window_start, r.window_end,
                                      FootprintRequestOptions{false, false, true, r.row_multiplier}, false);
      } else {
        const std::uint32_t row = row_for_key();
        switch (prefetch_burst_step(state, key)) {
          case 2:
            env.schedule_footprint_prefetch(key, row, true);
            break;
          case 1:
            out.log("PREFETCH", fmt::format("{}/{} burst done", r.ticker, r.timeframe));
            break;
          default:
            break;
        }
      }
    } else {
      out.log("CACHE", fmt::format("{}/{} disk miss {}..{}", r.ticker, r.timeframe, utc_time_text(r.window_start),
                                   utc_time_text(r.window_end)));
      env.enqueue_footprint_request(r.ticker, r.timeframe, r.window_start, r.window_end,
                                    FootprintRequestOptions{false, false, r.prefetch, r.row_multiplier}, false);
      if (!r.prefetch) continue_burst();
    }
  }
  if (applied > 0) {
    out.timed("CACHE_RX_APPLY_BUDGET", fmt::format("applied={}", applied), budget.elapsed(), 2.0);
    out.repaint();
  }
  return out;
}

}  // namespace qv::app
