// Draws a tab's pane tree into the workspace area: every split divides its
// rectangle with a one-point gutter the user drags, every leaf is a framed
// pane whose inside the content closure fills, with a focus line along its
// bottom edge and a drop target for panes dragged onto it. The view never
// edits the tree: it appends ratio changes and pane actions that the main
// view applies after the pass.
//
//   PaneViewOutput out;
//   draw_pane_tree(root, context, colors, area, draw_body, out);
//   for (auto& c : out.ratio_changes) pane_tree_apply_ratio_change(root, c.path, c.change);
#pragma once

#include "domain/pane_paths.hpp"
#include "domain/pane_tree.hpp"
#include "domain/pane_tree_edit.hpp"
#include "renderer/pane/pane_action.hpp"
#include "renderer/pane/pane_records.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

using domain::PanePath;

// The drag payload type of a dragged pane: its path's bytes.
inline constexpr const char* kPanePathPayload = "qv-pane-path";

inline constexpr float kGutterThickness = 1.0f;
inline constexpr float kMinChildExtent = 120.0f;
inline constexpr float kGutterHitMargin = 4.5f;
inline constexpr float kDropEdgeBand = 0.24f;
inline constexpr float kDropCentreInset = 0.14f;
inline constexpr float kDropInset = 3.0f;

// What the main view tells the pass.
struct PaneContext {
  std::optional<PanePath> focused;
  bool no_drop = false;
};

// One gutter drag of one frame: the split's path and the ratio change
// (a share of the split's extent, positive towards the second child).
struct PaneRatioChange {
  PanePath path;
  float change = 0.0f;
};

struct PaneViewOutput {
  std::vector<renderer::PaneAction> actions;
  std::vector<PaneRatioChange> ratio_changes;
};

// Premultiplied RGBA8 colours of the pass (IM_COL32 byte order).
struct PaneViewColors {
  std::uint32_t accent = 0;      // focus line when focused, hovered gutter, drop targets
  std::uint32_t neutral = 0;     // gutters and unfocused focus lines
  std::uint32_t background = 0;  // the inside of a pane frame
};

// Premultiplied RGBA8: the window outline scaled by 0.55 on a dark theme and
// 0.35 on a light one, each channel rounded and kept in 0 … 255.
std::uint32_t pane_neutral_color(std::uint32_t outline, bool dark);

// One leaf as the content closure gets it.
struct PaneLeafView {
  const domain::PaneLeaf& leaf;
  const PanePath& path;
  domain::ContentKind kind;
  std::string title;
  std::string basis_label;
  bool focused = false;
  renderer::PaneRect rect;
};
using PaneBodyFn = std::function<void(const PaneLeafView&, PaneViewOutput&)>;

void draw_pane_tree(const domain::Pane& root, const PaneContext& context, const PaneViewColors& colors,
                    const renderer::PaneRect& area, const PaneBodyFn& body, PaneViewOutput& out);

// --- the rules of the pass, without a GUI ---------------------------------------------------

// The first child's extent of a split of extent `t`: ratio × t, kept so that
// each child has 120 points when the area allows it, else the second keeps
// up to 120 and the first what remains.
float split_first_extent(float extent, float ratio);
// The side a drop at (u, v) (shares of the pane, clamped to 0 … 1) docks to:
// the nearest edge within 0.24, ties going left, right, top, bottom in that
// order; else the centre (swap).
domain::DockSide drop_side(float u, float v);
// The drop highlight of a side within a pane frame.
renderer::PaneRect drop_highlight(const renderer::PaneRect& frame, domain::DockSide side);
std::string_view drop_side_label(domain::DockSide side);
// The action a drop of `dragged` on the leaf at `target` makes; none when
// they are the same pane.
std::optional<renderer::PaneAction> drop_action(const PanePath& dragged, const PanePath& target, domain::DockSide side);
// The text of a leaf's bar basis as the pane header shows it.
std::string pane_basis_label(const domain::PaneLeaf& leaf);

}  // namespace qv::app
