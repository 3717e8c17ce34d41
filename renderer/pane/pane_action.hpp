// What panes, menus and the pane view ask the main view to do. Actions are
// queued during a frame and applied after the whole workspace was drawn, one
// by one; the tree edits among them go through pane_tree_apply_edit.
//
//   actions.push_back(SplitPane{{1}, domain::Axis::Horizontal, false, ContentKind::Ladder});
//   actions.push_back(DockPane{dragged, target, domain::DockSide::Left});
#pragma once

#include "domain/content_kind.hpp"
#include "domain/pane_paths.hpp"
#include "domain/pane_settings.hpp"
#include "domain/pane_tree.hpp"
#include "domain/pane_tree_edit.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstdint>
#include <variant>

namespace qv::renderer {

using domain::ContentKind;
using domain::PanePath;

struct SplitPane {
  PanePath path;
  domain::Axis axis = domain::Axis::Vertical;
  bool new_first = false;
  ContentKind kind = ContentKind::CandlestickChart;
};
struct ReplacePane {
  PanePath path;
  ContentKind kind = ContentKind::CandlestickChart;
};
struct ClosePane {
  PanePath path;
};
// Rebuilds the tab for a layout mode; panes that find no slot are parked.
struct ApplyLayout {
  domain::LayoutMode mode = domain::LayoutMode::Single;
};
struct SetTabTicker {
  market::Ticker ticker;
};
struct SetPaneTicker {
  PanePath path;
  market::Ticker ticker;
};
struct SetFirstChartTimeframe {
  market::Timeframe timeframe = market::Timeframe::M15;
};
struct AddPane {
  ContentKind kind = ContentKind::CandlestickChart;
};
struct FocusPane {
  PanePath path;
};
struct ToggleMaximize {
  PanePath path;
};
struct SetPaneTimeframe {
  PanePath path;
  market::Timeframe timeframe = market::Timeframe::M15;
};
struct SetFirstKlineBasis {
  domain::Basis basis;
};
struct SetPaneBasis {
  PanePath path;
  domain::Basis basis;
};
struct RefreshPane {
  PanePath path;
};
// A chart-picked price offered to the trade tickets.
struct SyncTradePrice {
  market::Ticker ticker;
  double price = 0.0;
};
// The body's kind settings changed: store them with the pane.
struct SaveKindSettings {
  PanePath path;
};
struct ReleaseDrawingTool {};
struct SwapPanes {
  PanePath dragged;
  PanePath target;
};
struct DockPane {
  PanePath dragged;
  PanePath target;
  domain::DockSide side = domain::DockSide::Left;
};

using PaneAction = std::variant<SplitPane, ReplacePane, ClosePane, ApplyLayout, SetTabTicker, SetPaneTicker,
                                SetFirstChartTimeframe, AddPane, FocusPane, ToggleMaximize, SetPaneTimeframe,
                                SetFirstKlineBasis, SetPaneBasis, RefreshPane, SyncTradePrice, SaveKindSettings,
                                ReleaseDrawingTool, SwapPanes, DockPane>;

// True for the actions that change the tree's shape or content.
bool is_tree_edit(const PaneAction& action);

}  // namespace qv::renderer
