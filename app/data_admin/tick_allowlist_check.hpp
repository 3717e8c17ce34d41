// The check that the tick-allowlist enforcement applies to every pane: a
// kline chart showing footprints or no-time bars on an instrument whose tick
// data is not allowed must fall back to time-based candles.
#pragma once

#include "domain/pane_tree.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace qv::app {

struct TickFallbackEntry {
  std::vector<std::uint8_t> path;
  market::Ticker ticker;
  bool footprint_fallback = false;
  market::Timeframe timeframe = market::Timeframe::M15;
  bool no_time_fallback = false;
  friend bool operator==(const TickFallbackEntry&, const TickFallbackEntry&) = default;
};

// What a kline chart pane shows, from its chart settings.
struct KlineChartMode {
  bool footprint = false;
  bool no_time = false;
};

// The mode a kline chart leaf's saved records give: footprints when its chart
// kind is a footprint, no-time bars when its selected basis is set and is not
// a time basis.
KlineChartMode kline_chart_mode(const domain::PaneLeaf& leaf);

// The fallback timeframe of a kline chart: its first kline stream's
// timeframe, M15 when it has none.
market::Timeframe fallback_timeframe(const domain::PaneLeaf& leaf);

// Consumes paths from the front until one needs a fallback and returns its
// entry; nothing when the paths run out. `tick_allowed_for(ticker)` says
// whether the ticker may use tick data; `mode_of(leaf)` reads a kline
// chart's mode.
template <class Allowed, class ModeOf>
std::optional<TickFallbackEntry> tick_allowlist_pane_check(std::deque<std::vector<std::uint8_t>>& paths,
                                                           const domain::Pane& root, Allowed&& tick_allowed_for,
                                                           ModeOf&& mode_of) {
  while (!paths.empty()) {
    std::vector<std::uint8_t> path = std::move(paths.front());
    paths.pop_front();
    const domain::Pane* node = domain::pane_at_path(root, path);
    const domain::PaneLeaf* leaf = node ? node->as_leaf() : nullptr;
    if (leaf == nullptr || leaf->kind == domain::PaneKind::Starter || leaf->stream_type.empty()) continue;
    const market::Ticker& ticker = leaf->stream_type.front().ticker();
    if (ticker.as_str().empty() || tick_allowed_for(ticker)) continue;
    if (leaf->kind != domain::PaneKind::KlineChart) continue;
    const KlineChartMode mode = mode_of(*leaf);
    if (!mode.footprint && !mode.no_time) continue;
    return TickFallbackEntry{std::move(path), ticker, mode.footprint, fallback_timeframe(*leaf), mode.no_time};
  }
  return std::nullopt;
}

}  // namespace qv::app
