// Applying the pane actions that change a tab's pane tree, and keeping the
// tab's bodies, ids and remembered pane path in step with the edit.
//
//   for (auto& a : actions) apply_pane_action(dashboard, store, focused, next_id, a, fp_defaults);
#pragma once

#include "app/pane/pane_content_store.hpp"
#include "domain/pane_tree.hpp"
#include "renderer/pane/pane_action.hpp"

#include <optional>

namespace qv::app {

// Applies one tree edit to `root`; actions that are not tree edits (and
// ApplyLayout, which needs the dashboard) are left alone. Stale paths leave
// the tree unchanged.
void pane_tree_apply_edit(domain::Pane& root, const renderer::PaneAction& action,
                          const domain::FootprintSettings& footprint_defaults);
inline void pane_tree_apply_edit_default(domain::Pane& root, const renderer::PaneAction& action) {
  pane_tree_apply_edit(root, action, domain::FootprintSettings{});
}

// The main view's handling of one action for a tab: the tree edit (layout
// presets through the dashboard, parking what does not fit), then fresh ids,
// the bodies re-keyed (swaps move both bodies) and the focused path carried
// over. FocusPane moves the focus. Returns true when the tree changed.
bool apply_pane_action(domain::Dashboard& dashboard, PaneContentStore& store, std::optional<PanePath>& focused,
                       std::uint64_t& next_pane_id, const renderer::PaneAction& action,
                       const domain::FootprintSettings& footprint_defaults);

}  // namespace qv::app
