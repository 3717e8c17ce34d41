// Whether a pane tree shows a (ticker, timeframe) as a footprint chart.
#pragma once

#include "domain/pane_tree.hpp"
#include "domain/ticker_timeframe.hpp"

#include <optional>
#include <variant>

namespace qv::app {

struct FootprintPaneProbe {
  bool found = false;
  domain::TickerTimeframe key;
};

// The timeframe a chart leaf shows: its first kline stream's, MS1000 for a
// heatmap; nothing for other leaves.
inline std::optional<market::Timeframe> chart_leaf_timeframe(const domain::PaneLeaf& leaf) {
  using domain::PaneKind;
  if (leaf.kind == PaneKind::HeatmapChart || leaf.kind == PaneKind::ShaderHeatmap) return market::Timeframe::MS1000;
  if (leaf.kind != PaneKind::KlineChart) return std::nullopt;
  return leaf.first_kline_timeframe();
}

// Walks the tree depth first (first subtree, then second) until found: a
// chart leaf on the probe's ticker and timeframe sets found when it is a
// kline chart with footprint settings (`has_footprint(leaf)`); any other
// matching leaf leaves it unset and the walk goes on.
template <class HasFootprint>
void pane_shows_footprint(const domain::Pane& tree, FootprintPaneProbe& probe, HasFootprint&& has_footprint) {
  if (probe.found) return;
  if (const domain::PaneSplit* split = tree.as_split()) {
    if (split->a) pane_shows_footprint(*split->a, probe, has_footprint);
    if (split->b) pane_shows_footprint(*split->b, probe, has_footprint);
    return;
  }
  const domain::PaneLeaf* leaf = tree.as_leaf();
  if (leaf == nullptr || leaf->stream_type.empty()) return;
  const std::optional<market::Timeframe> tf = chart_leaf_timeframe(*leaf);
  if (!tf || *tf != probe.key.timeframe || !(leaf->stream_type.front().ticker() == probe.key.ticker)) return;
  probe.found = leaf->kind == domain::PaneKind::KlineChart && has_footprint(*leaf);
}

}  // namespace qv::app
