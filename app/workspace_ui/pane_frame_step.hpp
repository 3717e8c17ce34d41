// One pane's turn in a frame: its body is made or found in the tab's store,
// handed the pane's saved drawings and settings when it was built without
// them, fed the frame's market data, drawn, and asked for what it queued.
// Clicks focus the pane; queued actions go to the frame's action list.
//
//   draw_pane_tree(root, ctx, colors, area, [&](const PaneLeafView& v, PaneViewOutput& out) {
//     pane_frame_step(store, v, frame, out);
//   }, out);
#pragma once

#include "app/pane/pane_content_store.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "app/workspace_ui/pane_view.hpp"
#include "domain/user_timezone.hpp"
#include "renderer/pane/pane_feed.hpp"

#include <cstdint>
#include <optional>

namespace qv::app {

// What every pane of the frame shares.
struct PaneFrameInput {
  const SnapshotStore* store = nullptr;  // none: no market data this frame
  std::optional<std::uint64_t> replay_cut_ms;
  domain::UserTimezone time_zone;
};

// The feed of one leaf: its market, basis and title, and views of its data.
renderer::PaneFeed pane_feed_for(const domain::PaneLeaf& leaf, std::string_view title, const PaneFrameInput& frame);

// Runs the frame step of the leaf and returns its body's view report.
renderer::PaneViewport pane_frame_step(PaneContentStore& store, const PaneLeafView& view, const PaneFrameInput& frame,
                                       PaneViewOutput& out);

}  // namespace qv::app
