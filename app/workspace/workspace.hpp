// The workspace the application starts with (its tabs, each with a pane
// tree, and the active tab) and the drawing toolbar's start state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/drawing_tools.hpp"
#include "domain/pane_tree.hpp"

namespace qv::app {

struct State;

struct WorkspaceTab {
  std::string tab_id;
  domain::Pane root;
  // The tab's record as it was saved (JSON text), written back unchanged;
  // empty for a tab made in this run.
  std::string saved_record;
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

// "tab-{pid}-{unix nanoseconds, 0 before 1970}-{n}" with n taken from a
// process-wide counter that starts at 0.
std::string new_tab_id();
// The same with the parts given (the counter is taken and moved on).
std::string make_tab_id(std::int64_t pid, std::int64_t unix_nanos, std::atomic<std::uint64_t>& counter);

// A kline chart of BTCUSDT on BinanceLinear in a fresh tab.
WorkspaceTab new_default_tab();

// The saved tabs (each kept as saved; their pane trees are read by the
// workspace views) with the saved active index, or the first-run workspace:
// one default tab, active.
Workspace restore_workspace(const State* saved);

// Completes the workspace: one default tab when there is none, and the
// active index limited to the last tab.
Workspace assemble_workspace_state(Workspace workspace);

// The drawing toolbar: favourite tools (in order, without repeats), its
// offset and docked flag, and the remembered drawing settings.
struct DrawingToolbar {
  std::vector<domain::DrawingTool> favorites{domain::DrawingTool::TrendLine, domain::DrawingTool::HorizontalLine,
                                             domain::DrawingTool::Fibonacci, domain::DrawingTool::Ray};
  std::array<float, 2> offset{0.0f, 0.0f};
  bool docked = false;
  domain::DrawingToolState tools;
};

DrawingToolbar drawing_toolbar_default();
DrawingToolbar restore_drawing_toolbar(const State* saved);

}  // namespace qv::app
