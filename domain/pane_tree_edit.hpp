// Changing a pane tree: new panes of a kind, split, close, swap, replace, add,
// move (dock), collapsing emptied splits, bar bases and trade streams, and the
// layout presets that rebuild a dashboard from its panes. Edits take the tree
// by reference and change it in place; a stale path leaves it untouched. New
// panes carry pane id 0: the caller gives ids after the edit
// (assign_pane_ids).
//
//   pane_tree_split(root, {1}, Axis::Horizontal, ContentKind::Ladder, false, fp_defaults);
//   pane_tree_move(root, {0}, {1}, DockSide::Left);    // drop the left pane left of the right one
//   dashboard_apply_layout(dashboard, LayoutMode::Grid4);  // overflow is parked, never dropped
#pragma once

#include "domain/content_kind.hpp"
#include "domain/pane_paths.hpp"
#include "domain/pane_tree.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qv::domain {

// "BTCUSDT" on BinanceLinear: the ticker of a new pane when nothing else gives one.
market::Ticker default_pane_ticker();

// A new pane of `kind` for `ticker`: the stream list of the kind, a
// footprint chart with `footprint` as its settings, no pane id, no link group.
Pane pane_new_content(ContentKind kind, const market::Ticker& ticker, const FootprintSettings& footprint);
// A candlestick chart of `ticker` at M15.
Pane default_chart_pane(const market::Ticker& ticker);

void pane_tree_split(Pane& root, std::span<const std::uint8_t> path, Axis axis, ContentKind kind, bool new_first,
                     const FootprintSettings& footprint);
// The empty path makes the root a starter pane; otherwise the parent split is
// replaced by the closed child's sibling.
void pane_tree_close(Pane& root, std::span<const std::uint8_t> path);
// Exchanges two leaves; false (nothing changed) for equal or nested paths,
// stale paths or a split.
bool pane_tree_swap(Pane& root, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
void pane_tree_replace_at(Pane& root, std::span<const std::uint8_t> path, ContentKind kind,
                          const FootprintSettings& footprint);
// A leaf root is replaced by the new pane; a split root keeps the left 70 %.
void pane_tree_add_content(Pane& root, ContentKind kind, const FootprintSettings& footprint);

// Where a dragged pane goes relative to its target.
enum class DockSide : std::uint8_t { Swap = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

// Moves the leaf at `from` beside the leaf at `to` (or swaps them); false
// with the tree unchanged when refused. The target is found again by its pane
// id among all leaves, order-book-changes panes included.
bool pane_tree_move(Pane& root, std::span<const std::uint8_t> from, std::span<const std::uint8_t> to, DockSide side);

// Replaces splits with an empty side by their other side, children first;
// true when `node` itself was replaced.
bool pane_tree_collapse_empty(Pane& node);

// Moves a content leaf to another market: its stream list is rebuilt for the
// ticker by kind (kline and comparison entries keep their timeframes).
void pane_set_ticker(Pane& node, const market::Ticker& ticker);
// pane_set_ticker on every content leaf.
void pane_tree_set_ticker_all(Pane& node, const market::Ticker& ticker);

// Sets the bar basis of a node (see the rules in the source); then the trade streams.
void pane_set_basis(Pane& node, const Basis& basis);
// Kline charts that draw footprints or non-time bars get a trades stream;
// the others lose theirs.
void pane_sync_trade_streams(Pane& node);
// Ratio of a split after a gutter drag: old + change, kept in 0.08 … 0.92.
float pane_ratio_after_drag(float ratio, float change);
// Applies a gutter drag to the split at `path`; false when the path does not
// end on a split.
bool pane_tree_apply_ratio_change(Pane& root, std::span<const std::uint8_t> path, float change);

// --- layout presets ---------------------------------------------------------------------

// Copies of the content leaves, or the four quadrants of a 2×2 grid in an
// order that keeps every pane in its quadrant.
std::vector<Pane> pane_tree_layout_panes(LayoutMode mode, const Pane& root);
std::vector<Pane> pane_tree_content_leaves(const Pane& root);
Pane default_layout_pane(std::span<const Pane> panes);
Pane layout_slot_pane(std::span<const Pane> panes, std::size_t i);
Pane pane_tree_from_layout(LayoutMode mode, std::span<const Pane> panes);
// Rebuilds the dashboard's tree for `mode`; panes beyond the slots are
// parked, parked panes come back first, defaults fill what is left.
void dashboard_apply_layout(Dashboard& dashboard, LayoutMode mode);

}  // namespace qv::domain
