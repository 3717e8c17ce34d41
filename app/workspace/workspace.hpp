// The workspace the application starts with: its tabs, each with a pane
// tree, and the active tab.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fixture/fixture_scenario.hpp"
#include "app/pane/pane_content_store.hpp"
#include "base/clock.hpp"
#include "app/state/open_tab.hpp"
#include "domain/pane_tree.hpp"

namespace qv::renderer {
struct ThemeVisuals;
}

namespace qv::app {

struct State;

// An open tab: its id, its pane tree, and the rest of its saved record
// (titles, template, layout mode texts, switches, popped-out and parked
// panes, maximized arrangement, keys of newer builds). In `record`, the id
// and the dashboard's pane are not used: they are `tab_id` and `root`.
struct WorkspaceTab {
  std::string tab_id;
  domain::Pane root;
  OpenWorkspaceTab record;
  // The live bodies of the tab's panes; they stay with the tab while another
  // tab is shown. Never saved.
  std::shared_ptr<PaneContentStore> contents = std::make_shared<PaneContentStore>();
  // The focused pane, when one is.
  std::optional<domain::PanePath> focused;
};

struct Workspace {
  std::vector<WorkspaceTab> tabs;
  std::size_t active_tab = 0;
  std::uint64_t next_pane_id = 1;
  // An isolated window's tab has changes the main window has not seen.
  bool tab_dirty = false;

  domain::Pane* active_root();
  const domain::Pane* active_root() const;
};

// A kline chart of BTCUSDT on BinanceLinear in a fresh tab.
WorkspaceTab new_default_tab(const Clock& clock);

// A saved tab as an open tab; a tab saved without an id gets a fresh one.
WorkspaceTab workspace_tab_from_record(OpenWorkspaceTab record, const Clock& clock);
// The saved record of an open tab.
OpenWorkspaceTab workspace_tab_record(const WorkspaceTab& tab);

// The tab an isolated window shows, from its launch file's parsed tab. A tab
// that does not read keeps its id (when it has one) and shows the starter pane.
WorkspaceTab isolated_window_tab(const nlohmann::json& saved, const Clock& clock);

// The saved tabs with their pane trees and the saved active index, or the
// first-run workspace: one default tab, active.
Workspace restore_workspace(const State* saved, const Clock& clock);

// Every tab's record into `out.open_tabs`, in tab order, and the active index
// (limited to the last tab; 0 without tabs).
void store_workspace_tabs(const Workspace& workspace, State& out);

// Completes the workspace: one default tab when there is none, and the
// active index limited to the last tab.
Workspace assemble_workspace_state(Workspace workspace, const Clock& clock);

// The start-up workspace of a fixture scenario with a demo layout: the
// order-book-changes demo shows one order-book-changes pane of BTCUSDT and
// the heatmap demo its demo heatmap layout in the active tab, the footprint
// demo one default tab alone; the new panes get their ids. Other scenarios
// keep the workspace.
void arrange_fixture_workspace(Workspace& workspace, FixtureScenario scenario, const Clock& clock);

class SnapshotStore;

// What the workspace view needs of the frame.
struct WorkspaceFrame {
  const renderer::ThemeVisuals* visuals = nullptr;
  const SnapshotStore* market = nullptr;
};

// The workspace main view, inside the root panel: the active tab's pane tree
// as framed panes with draggable gutters, focus lines and drop targets. The
// ratio drags and pane actions of the pass are applied after it. True when
// the tab's tree changed in a way that is saved (ratio drags are not).
bool show_workspace(Workspace& workspace, bool maximized, const WorkspaceFrame& frame = {});

// Applies the view's ratio changes and actions to the tab. True when an
// action changed the tree.
struct PaneViewOutput;
bool apply_pane_view_output(Workspace& workspace, WorkspaceTab& tab, PaneViewOutput& out);

}  // namespace qv::app
