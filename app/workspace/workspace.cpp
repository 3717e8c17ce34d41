#include "app/workspace/workspace.hpp"

#include <algorithm>

#include "app/fixture/fixture_data.hpp"
#include "app/pane/pane_edit.hpp"
#include "app/ui/theme_visuals.hpp"
#include "app/workspace_ui/pane_frame_step.hpp"
#include "app/workspace_ui/pane_view.hpp"
#include "domain/pane_tree_edit.hpp"

#include <imgui.h>
#include "app/state/state.hpp"
#include "base/json/value.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "market/persist_stream.hpp"

namespace qv::app {

domain::Pane* Workspace::active_root() {
  return active_tab < tabs.size() ? &tabs[active_tab].root : nullptr;
}

const domain::Pane* Workspace::active_root() const {
  return active_tab < tabs.size() ? &tabs[active_tab].root : nullptr;
}

WorkspaceTab new_default_tab(const Clock& clock) {
  const market::Ticker ticker("BTCUSDT", market::Exchange::BinanceLinear);
  domain::PaneLeaf leaf;
  leaf.kind = domain::PaneKind::KlineChart;
  leaf.stream_type.push_back(market::PersistStreamKind{market::PersistKline{ticker, market::Timeframe::M15}});
  OpenWorkspaceTab record = OpenWorkspaceTab::create(clock);
  record.dashboard.pane = domain::Pane::leaf(std::move(leaf));
  return workspace_tab_from_record(std::move(record), clock);
}

WorkspaceTab workspace_tab_from_record(OpenWorkspaceTab record, const Clock& clock) {
  WorkspaceTab tab;
  tab.tab_id = record.tab_id.empty() ? new_tab_id(clock) : std::move(record.tab_id);
  tab.root = std::move(record.dashboard.pane);
  record.tab_id.clear();
  record.dashboard.pane = domain::Pane::starter();
  tab.record = std::move(record);
  return tab;
}

OpenWorkspaceTab workspace_tab_record(const WorkspaceTab& tab) {
  OpenWorkspaceTab record = tab.record;
  record.tab_id = tab.tab_id;
  record.dashboard.pane = tab.root;
  return record;
}

WorkspaceTab isolated_window_tab(const nlohmann::json& saved, const Clock& clock) {
  auto record = json::read_value<OpenWorkspaceTab>(saved);
  if (record) return workspace_tab_from_record(std::move(*record), clock);
  QV_LOG_WARN(log_target::kAppWorkspace, "the isolated window's tab does not read: {}", record.error().to_string());
  WorkspaceTab tab;
  if (auto id = saved.is_object() ? saved.find("tab_id") : saved.end(); id != saved.end() && id->is_string()) {
    tab.tab_id = id->get<std::string>();
  }
  if (tab.tab_id.empty()) tab.tab_id = new_tab_id(clock);
  return tab;
}

Workspace restore_workspace(const State* saved, const Clock& clock) {
  Workspace ws;
  if (saved == nullptr) {
    ws.tabs.push_back(new_default_tab(clock));
    ws.active_tab = 0;
    return ws;
  }
  for (const OpenWorkspaceTab& record : saved->open_tabs) ws.tabs.push_back(workspace_tab_from_record(record, clock));
  ws.active_tab = static_cast<std::size_t>(std::min<std::uint64_t>(saved->active_tab, SIZE_MAX));
  return ws;
}

void store_workspace_tabs(const Workspace& workspace, State& out) {
  out.open_tabs.clear();
  for (const WorkspaceTab& tab : workspace.tabs) out.open_tabs.push_back(workspace_tab_record(tab));
  out.active_tab = out.open_tabs.empty() ? 0 : std::min<std::size_t>(workspace.active_tab, out.open_tabs.size() - 1);
}

Workspace assemble_workspace_state(Workspace workspace, const Clock& clock) {
  if (workspace.tabs.empty()) workspace.tabs.push_back(new_default_tab(clock));
  workspace.active_tab = std::min(workspace.active_tab, workspace.tabs.size() - 1);
  // Panes whose settings did not read come back with id 0: fresh ids go
  // above every id of every tab's panes, wherever the pane sits.
  std::vector<domain::Pane*> trees;
  auto add_dashboard = [&](domain::Dashboard& board) {
    for (auto& popped : board.popout) trees.push_back(&popped.first);
    for (domain::Pane& parked : board.parked) trees.push_back(&parked);
  };
  for (auto& tab : workspace.tabs) {
    trees.push_back(&tab.root);
    add_dashboard(tab.record.dashboard);
    if (tab.record.maximized_dashboard) {
      trees.push_back(&tab.record.maximized_dashboard->pane);
      add_dashboard(*tab.record.maximized_dashboard);
    }
  }
  workspace.next_pane_id = std::max(workspace.next_pane_id, domain::assign_restored_pane_ids(trees));
  return workspace;
}

void arrange_fixture_workspace(Workspace& workspace, FixtureScenario scenario, const Clock& clock) {
  bool replaced = true;
  switch (scenario) {
    case FixtureScenario::OrderBookChangesDemo: {
      domain::PaneLeaf leaf;
      leaf.kind = domain::PaneKind::OrderBookChanges;
      const market::Ticker ticker("BTCUSDT", market::Exchange::BinanceLinear);
      leaf.stream_type.push_back(market::PersistStreamKind{market::PersistDepthAndTrades{market::PersistDepth{
          ticker, market::StreamTicksize::client(), market::PushFrequency::server_default()}}});
      if (auto* root = workspace.active_root()) *root = domain::Pane::leaf(std::move(leaf));
      break;
    }
    case FixtureScenario::HeatmapDemo:
      if (auto* root = workspace.active_root()) *root = build_demo_heatmap_workspace();
      break;
    case FixtureScenario::FootprintDemo: {
      Workspace ws;
      ws.tabs.push_back(new_default_tab(clock));
      ws.tabs.front().root = footprint_demo_dashboard().pane;
      workspace = std::move(ws);
      break;
    }
    default:
      replaced = false;
      break;
  }
  if (replaced) {
    if (auto* root = workspace.active_root()) domain::assign_pane_ids(*root, workspace.next_pane_id);
  }
}

bool apply_pane_view_output(Workspace& workspace, WorkspaceTab& tab, PaneViewOutput& out) {
  for (const PaneRatioChange& change : out.ratio_changes) domain::pane_tree_apply_ratio_change(tab.root, change.path, change.change);
  if (out.actions.empty()) return false;
  // The edits work on the tab's dashboard: its tree and its parked panes.
  domain::Dashboard dashboard;
  dashboard.pane = std::move(tab.root);
  dashboard.parked = std::move(tab.record.dashboard.parked);
  bool changed = false;
  for (const renderer::PaneAction& action : out.actions) {
    changed |= apply_pane_action(dashboard, *tab.contents, tab.focused, workspace.next_pane_id, action,
                                 domain::FootprintSettings{});
  }
  tab.root = std::move(dashboard.pane);
  tab.record.dashboard.parked = std::move(dashboard.parked);
  return changed;
}

bool show_workspace(Workspace& workspace, bool /*maximized*/, const WorkspaceFrame& frame) {
  if (workspace.active_tab >= workspace.tabs.size()) return false;
  WorkspaceTab& tab = workspace.tabs[workspace.active_tab];
  if (!tab.contents) tab.contents = std::make_shared<PaneContentStore>();
  domain::assign_pane_ids(tab.root, tab.record.dashboard.parked, workspace.next_pane_id);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const renderer::PaneRect area{origin.x, origin.y, origin.x + std::max(avail.x, 0.0f), origin.y + std::max(avail.y, 0.0f)};
  if (area.empty()) return false;

  PaneViewColors colors;
  if (frame.visuals != nullptr) {
    colors.accent = frame.visuals->hyperlink;
    colors.neutral = pane_neutral_color(frame.visuals->window_stroke.color, frame.visuals->dark);
    colors.background = frame.visuals->extreme_bg;
  } else {
    colors = {IM_COL32(90, 160, 255, 255), IM_COL32(60, 60, 60, 255), IM_COL32(10, 10, 10, 255)};
  }
  PaneContext context{tab.focused, false};
  PaneFrameInput input{frame.market, std::nullopt, {}};
  PaneContentStore& store = *tab.contents;
  PaneViewOutput out;
  draw_pane_tree(
      tab.root, context, colors, area,
      [&](const PaneLeafView& view, PaneViewOutput& o) { pane_frame_step(store, view, input, o); }, out);
  // The pass reserved nothing itself: the workspace fills the panel.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(area.width(), area.height()));
  return apply_pane_view_output(workspace, tab, out);
}

}  // namespace qv::app
