// Addressing and walking a pane tree: paths from the root (0 first subtree,
// 1 second), the lookups that start from the first matching leaf, the
// whole-tree walkers, pane ids, and carrying a path across an edit. Every
// walker goes depth first, first subtree before second; "first" always means
// first in that order. Nothing here fails: a stale path (a step below a leaf,
// or a step other than 0 or 1) answers none.
//
//   PanePath p = *pane_tree_first_chart_path(root);     // e.g. {1, 0}
//   auto entries = pane_tree_leaf_entries(root);        // (path, pane id) per content leaf
//   dashboard_assign_pane_ids(dashboard, next_id);       // fresh ids above every id in use
#pragma once

#include "domain/content_kind.hpp"
#include "domain/pane_tree.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv::domain {

using PanePath = std::vector<std::uint8_t>;

// (path, pane id) of a content leaf; the id may be 0.
struct PaneEntry {
  PanePath path;
  std::uint64_t pane_id = 0;
  friend bool operator==(const PaneEntry&, const PaneEntry&) = default;
};

// --- leaf terms -----------------------------------------------------------------------

// HeatmapChart, ShaderHeatmap or KlineChart.
bool is_chart_leaf(const PaneLeaf& leaf);
// Any leaf but the starter pane.
inline bool is_content_leaf(const PaneLeaf& leaf) { return leaf.kind != PaneKind::Starter; }
// The ticker of the leaf's first stream entry; none for a split, a starter
// pane or a leaf without streams.
std::optional<market::Ticker> pane_first_ticker(const Pane& node);
// The timeframe the node's bars are drawn in: the first kline entry's for the
// heatmap, kline, comparison and ticket panes, always MS1000 for the shader
// heatmap, none for every other node.
std::optional<market::Timeframe> pane_timeframe(const Pane& node);
// The node has a kline entry with a timeframe among the streams that
// pane_timeframe reads (never the shader heatmap's fixed MS1000).
bool pane_has_kline_timeframe(const Pane& node);
// The pane id of a content leaf, none when 0 or the node has none.
std::optional<std::uint64_t> pane_id_of(const Pane& node);

// --- lookups from the first matching leaf ---------------------------------------------

std::optional<PanePath> pane_tree_first_chart_path(const Pane& root);
std::optional<PanePath> pane_tree_first_kline_path(const Pane& root);
std::optional<market::Ticker> pane_tree_first_ticker(const Pane& root);
std::optional<market::Timeframe> pane_tree_first_timeframe(const Pane& root);
bool pane_tree_first_has_kline_timeframe(const Pane& root);

// --- lookups at a path ----------------------------------------------------------------

// The kind of the node at `path`; none (the byte 11) on a stale path.
std::optional<ContentKind> pane_tree_kind_at(const Pane& root, std::span<const std::uint8_t> path);
std::optional<Pane> pane_tree_clone_at(const Pane& root, std::span<const std::uint8_t> path);
// `path` when it is given, not stale and ends on a chart leaf; else the first
// chart leaf's path.
std::optional<PanePath> pane_tree_resolve_path(const Pane& root, const std::optional<PanePath>& path);
std::optional<std::uint64_t> pane_id_at_path(const Pane& root, std::span<const std::uint8_t> path);

// --- whole-tree walkers ---------------------------------------------------------------

// A starter pane, or a split whose two children are empty.
bool pane_tree_is_empty(const Pane& node);
// Every node's path, splits and the root included.
void pane_tree_collect_node_paths(const Pane& root, std::set<PanePath>& out);
// The paths of all content leaves, skipping empty subtrees.
std::vector<PanePath> collect_pane_paths(const Pane& root);
inline std::vector<PanePath> pane_leaf_paths(const Pane& root) { return collect_pane_paths(root); }
// The paths of every leaf, starter panes included.
std::vector<PanePath> pane_tree_all_paths(const Pane& root);
// (path, id) of every content leaf but order-book-changes leaves.
std::vector<PaneEntry> pane_tree_leaf_entries(const Pane& root);
inline std::vector<PaneEntry> pane_tree_id_paths(const Pane& root) { return pane_tree_leaf_entries(root); }
void pane_tree_collect_pane_ids(const Pane& root, std::unordered_set<std::uint64_t>& out);
// The non-zero ids of the dashboard's tree and of its parked panes.
std::unordered_set<std::uint64_t> dashboard_pane_ids(const Dashboard& dashboard);
// Copies of every content leaf that collect_pane_paths lists, except the one at `path`.
std::vector<Pane> pane_tree_other_panes(const Pane& root, std::span<const std::uint8_t> path);
// The distinct exchanges of the tree's streams, ascending.
std::vector<market::Exchange> pane_tree_exchanges(const Pane& root);
// The row scaling of the first footprint chart of that market and timeframe.
std::optional<FootprintRowScaling> pane_tree_find_stream_ticker(const Pane& root, const market::Ticker& ticker,
                                                                market::Timeframe timeframe);
// Calls `visit` for every leaf with its path, in traversal order.
void pane_tree_for_each_leaf(const Pane& root, const std::function<void(const PanePath&, const PaneLeaf&)>& visit);

// --- pane ids -------------------------------------------------------------------------

// Fresh ids for a dashboard's panes (assign_pane_ids of pane_tree.hpp): the
// tree first, above every id of the tree and the parked panes, then each
// parked pane.
void dashboard_assign_pane_ids(Dashboard& dashboard, std::uint64_t& next_pane_id);

// --- carrying a path across an edit ---------------------------------------------------

// The path of the same pane after an edit: by pane id first, then by position
// among the entries; the root and [0] of a former single pane map to the
// first pane after.
std::optional<PanePath> pane_path_translate(std::span<const PaneEntry> before, std::span<const PaneEntry> after,
                                            const std::optional<PanePath>& path);

// --- layout modes ---------------------------------------------------------------------

enum class LayoutMode : std::uint8_t { Single = 0, SplitH = 1, SplitV = 2, Grid4 = 3, Grid4Rows = 4 };

// "single", "split_h"/"split_v_axis", "split_v"/"split_h_axis", "grid4"/"2x2",
// "grid4_rows"/"2x2_rows"; exact, case-sensitive. Anything else: none.
std::optional<LayoutMode> layout_mode_from_text(std::string_view text);
std::string_view layout_mode_text(LayoutMode mode);
// Panes a mode places: 1, 2, 2, 4, 4.
std::size_t layout_slot_count(LayoutMode mode);

}  // namespace qv::domain
