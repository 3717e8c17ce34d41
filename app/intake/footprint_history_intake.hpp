// Applies pages of footprint bars from the load workers to the snapshot in
// small slices (at most 8 bars or 2048 cells each), at most 64 slices and
// about 2 ms per frame; an unfinished page waits in a ring and continues in
// later frames. Results that no longer answer the load the UI waits for are
// dropped.
//
// The bar, side-data and prepared-slice layouts belong to the footprint
// pipeline; this phase only moves them. `P` names them:
//   P::Bar          received bar: `time` (Unix ms) and `cells` (a sized list)
//   P::Side         incoming per-bar side data
//   P::PreparedSide prepared per-bar side data
//   P::PreparedBar  prepared bar
//   P::Other        what a load outcome other than a page carries
#pragma once

#include "app/intake/footprint_pipeline_state.hpp"
#include "app/intake/intake_outcome.hpp"
#include "base/channel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::app {

enum class FootprintResultKind : std::uint8_t { Page, Cancelled, Other };

struct FootprintLoadHeader {
  std::uint64_t trace_id = 0;
  std::uint32_t row_multiplier = 0;
  market::Ticker ticker;
  market::Timeframe timeframe = market::Timeframe::M1;
};

template <class P>
struct FootprintLoadResult {
  FootprintResultKind kind = FootprintResultKind::Page;
  std::unordered_map<std::uint64_t, typename P::PreparedSide> accumulated_side;
  std::vector<typename P::PreparedBar> accumulated_bars;
  FootprintLoadHeader header;
  std::deque<typename P::Bar> bars_to_apply;
  std::unordered_map<std::uint64_t, typename P::Side> incoming_side;
  std::optional<typename P::Other> other;
};

// A message of the load channel: a page (bars, their side data and an
// optional cut-off time) or another outcome of the load.
template <class P>
struct FootprintLoadMessage {
  FootprintLoadHeader header;
  FootprintResultKind kind = FootprintResultKind::Page;
  std::vector<typename P::Bar> bars;
  std::unordered_map<std::uint64_t, typename P::Side> side;
  std::optional<std::uint64_t> cutoff;
  std::optional<typename P::Other> other;
};

template <class P>
FootprintLoadResult<P> footprint_result_of(FootprintLoadMessage<P> m) {
  FootprintLoadResult<P> r;
  r.kind = m.kind;
  r.header = std::move(m.header);
  r.other = std::move(m.other);
  if (m.kind != FootprintResultKind::Page) return r;
  for (auto& bar : m.bars) {
    if (m.cutoff && bar.time >= *m.cutoff) continue;
    r.bars_to_apply.push_back(std::move(bar));
  }
  r.incoming_side = std::move(m.side);
  return r;
}

template <class P>
struct FootprintSlice {
  std::vector<typename P::Bar> bars;
  std::unordered_map<std::uint64_t, typename P::Side> side;
};

inline constexpr std::size_t kSliceMaxBars = 8;
inline constexpr std::size_t kSliceMaxCells = 2048;
inline constexpr std::size_t kFootprintSlicesPerFrame = 64;

// The next slice from the front of the bars still to apply: one bar, then
// more while fewer than 8 are taken and the cells stay within 2048.
template <class P>
std::optional<FootprintSlice<P>> take_footprint_slice(FootprintLoadResult<P>& r) {
  if (r.bars_to_apply.empty()) return std::nullopt;
  FootprintSlice<P> slice;
  std::size_t cells = 0;
  auto take_front = [&] {
    auto& bar = r.bars_to_apply.front();
    const std::size_t n = bar.cells.size();
    cells = cells > std::numeric_limits<std::size_t>::max() - n ? std::numeric_limits<std::size_t>::max() : cells + n;
    if (auto it = r.incoming_side.find(bar.time); it != r.incoming_side.end()) {
      slice.side.emplace(it->first, std::move(it->second));
      r.incoming_side.erase(it);
    }
    slice.bars.push_back(std::move(bar));
    r.bars_to_apply.pop_front();
  };
  take_front();
  while (!r.bars_to_apply.empty() && slice.bars.size() < kSliceMaxBars) {
    const std::size_t next = r.bars_to_apply.front().cells.size();
    if (next > kSliceMaxCells || cells + next > kSliceMaxCells) break;
    take_front();
  }
  return slice;
}

template <class P>
void append_footprint_slice(FootprintLoadResult<P>& r, std::unordered_map<std::uint64_t, typename P::PreparedSide> side,
                            std::vector<typename P::PreparedBar> bars) {
  if (r.kind != FootprintResultKind::Page) return;
  for (auto& [time, value] : side) r.accumulated_side.insert_or_assign(time, std::move(value));
  for (auto& bar : bars) r.accumulated_bars.push_back(std::move(bar));
}

template <class P>
FootprintLoadResult<P> cancel_footprint_result(FootprintLoadResult<P> r) {
  r.kind = FootprintResultKind::Cancelled;
  r.bars_to_apply.clear();
  r.incoming_side.clear();
  return r;
}

// The receiving end of the load channel and the ring of unfinished pages.
template <class P>
struct FootprintResults {
  Receiver<FootprintLoadMessage<P>> channel;
  std::deque<FootprintLoadResult<P>> deferred;
};

// A new message goes before a deferred page.
template <class P>
std::optional<FootprintLoadResult<P>> next_footprint_result(FootprintResults<P>& results) {
  if (auto m = results.channel.try_recv()) return footprint_result_of<P>(std::move(*m));
  if (results.deferred.empty()) return std::nullopt;
  auto r = std::move(results.deferred.front());
  results.deferred.pop_front();
  return r;
}

// The phase. `env` gives what the pipeline owns:
//   row_multiplier(ticker, timeframe) -> u32   the showing pane's multiplier
//   ticker_info(ticker) -> optional<TickerInfo>
//   build_footprint_slice(info, timeframe, row_height, FootprintSlice<P>)
//       -> pair<map<u64, PreparedSide>, vector<PreparedBar>>
//   finish_footprint_result(FootprintLoadResult<P>) -> bool (something applied)
//   flush_footprint_queue(ticker, timeframe)
template <class P, class Env>
IntakeOutcome drain_footprint_results(FootprintPipelineState& state, FootprintResults<P>& results, Env& env,
                                      Clock& clock) {
  IntakeOutcome out;
  const Clock::Instant start = clock.now();
  std::size_t slices = 0;
  bool any_applied = false;
  bool budget_exhausted = false;
  for (;;) {
    if (slices >= kFootprintSlicesPerFrame || (slices > 0 && clock.now() - start >= kIntakeTimeBudget)) {
      budget_exhausted = true;
      out.repaint();
      break;
    }
    auto next = next_footprint_result(results);
    if (!next) {
      if (any_applied) out.repaint();
      break;
    }
    FootprintLoadResult<P>& r = *next;
    const TickerTimeframe key{r.header.ticker, r.header.timeframe};
    auto load = state.loads_in_flight.find(key);
    if (load == state.loads_in_flight.end() || load->second.trace_id != r.header.trace_id) {
      out.line("RX_STALE", fmt::format("trace={} ignored stale result {}/{}", r.header.trace_id, r.header.ticker,
                                       r.header.timeframe));
    } else {
      if (env.row_multiplier(key.ticker, key.timeframe) != r.header.row_multiplier) load->second.cancel.cancel();
      if (load->second.cancel.is_cancelled()) {
        any_applied |= env.finish_footprint_result(cancel_footprint_result(std::move(r)));
      } else {
        if (auto slice = take_footprint_slice(r)) {
          const market::TickerInfo info =
              env.ticker_info(key.ticker).value_or(market::default_ticker_info(key.ticker));
          auto [side, bars] = env.build_footprint_slice(info, key.timeframe,
                                                        footprint_row_height(info, r.header.row_multiplier),
                                                        std::move(*slice));
          append_footprint_slice(r, std::move(side), std::move(bars));
        }
        if (r.bars_to_apply.empty()) {
          any_applied |= env.finish_footprint_result(std::move(r));
        } else {
          results.deferred.push_back(std::move(r));
          any_applied = true;
        }
      }
    }
    ++slices;
  }
  const auto flushable = flushable_footprint_keys(state);
  for (const auto& key : flushable) env.flush_footprint_queue(key.ticker, key.timeframe);
  if (!flushable.empty()) out.repaint(std::chrono::milliseconds(75));
  if (slices > 0) {
    out.timed("RX_APPLY_BUDGET",
              fmt::format("slices={} budget_exhausted={} max={}", slices, budget_exhausted, kFootprintSlicesPerFrame),
              fractional_ms(start, clock.now()), 4.0);
  }
  return out;
}

}  // namespace qv::app
