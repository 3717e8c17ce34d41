// A chart's view of the market store for one frame: the bars, trades and
// footprint bars of one market and timeframe (or one no-time series), shared
// with the store as views, never copied. A replay cut shortens the views to
// the bars that had ended by the cut (a bar ends at open + length − 1 ms), so
// no bar shows a future high, low or close; the forming bar is the replay's
// to add. While cut, the snapshot reads as paused (live_state 3).
//
//   ChartSnapshot s = pane_chart_snapshot(store, ticker, Timeframe::M1, replay_ms);
//   for (const Kline& k : s.klines) ...    // valid until the store next changes
#pragma once

#include "app/snapshot/snapshot_store.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace qv::app {

struct ChartSnapshot {
  std::span<const market::Kline> klines;
  std::span<const market::Trade> trades;
  std::span<const FootprintBar> footprint_bars;
  std::uint64_t kline_revision = 0;
  std::uint64_t trades_revision = 0;
  std::uint64_t footprint_revision = 0;
  const DepthBook* depth_book = nullptr;  // cleared by a cut
  std::uint8_t live_state = 0;            // 3: paused at a replay cut
};

ChartSnapshot pane_chart_snapshot(const SnapshotStore& store, const market::Ticker& ticker, market::Timeframe timeframe,
                                  std::optional<std::uint64_t> cut_ms = std::nullopt);
// The same for a no-time series (tick, volume, range … bars), whose bars end
// at the next bar's open; the last bar is open until the cut passes nothing.
ChartSnapshot pane_bars_snapshot(const SnapshotStore& store, std::uint64_t series_id, const market::Ticker& ticker,
                                 std::optional<std::uint64_t> cut_ms = std::nullopt);

}  // namespace qv::app
