#include "app/workspace/workspace.hpp"

#include <gtest/gtest.h>

#include "app/state/state.hpp"

namespace qv::app {
namespace {

TEST(Workspace, FirstRunIsOneBtcChartTab) {
  Workspace ws = assemble_workspace_state(restore_workspace(nullptr));
  ASSERT_EQ(ws.tabs.size(), 1u);
  EXPECT_EQ(ws.active_tab, 0u);
  const auto* leaf = ws.tabs[0].root.as_leaf();
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->kind, domain::PaneKind::KlineChart);
  ASSERT_EQ(leaf->stream_type.size(), 1u);
  EXPECT_EQ(leaf->stream_type[0].ticker().as_str(), "BTCUSDT");
  EXPECT_NE(leaf->settings.pane_id, 0u);
  EXPECT_EQ(ws.tabs[0].tab_id.rfind("tab-", 0), 0u);
}

TEST(Workspace, SavedTabsAndActiveIndex) {
  struct Case {
    const char* open_tabs;
    std::uint64_t active;
    std::size_t tabs;
    std::size_t expected_active;
  };
  const Case cases[] = {
      {"[]", 0, 1, 0},                                                   // a default tab is added
      {R"([{"tab_id":"a"},{"tab_id":"b"},{"tab_id":"c"}])", 7, 3, 2},    // limited to the last tab
      {R"([{"tab_id":"a"},{"tab_id":"b"}])", 1, 2, 1},
  };
  for (const auto& c : cases) {
    State state;
    state.open_tabs = nlohmann::json::parse(c.open_tabs);
    state.active_tab = c.active;
    Workspace ws = assemble_workspace_state(restore_workspace(&state));
    EXPECT_EQ(ws.tabs.size(), c.tabs) << c.open_tabs;
    EXPECT_EQ(ws.active_tab, c.expected_active) << c.open_tabs;
  }
}

TEST(Workspace, TabIdsDifferWhenTheClockStands) {
  std::atomic<std::uint64_t> counter{0};
  EXPECT_EQ(make_tab_id(42, 1000, counter), "tab-42-1000-0");
  EXPECT_EQ(make_tab_id(42, 1000, counter), "tab-42-1000-1");
  EXPECT_EQ(make_tab_id(42, -5, counter), "tab-42-0-2");
  EXPECT_NE(new_tab_id(), new_tab_id());
}

TEST(DrawingToolbar, RestoresFavouritesOffsetAndDocking) {
  State state;
  state.favorite_drawing_tools = {"trend_line", "ray", "no_such_tool", "ray"};
  state.favorite_drawing_bar_offset = {12.5f, -3.0f};
  state.favorite_drawing_bar_docked = true;
  const DrawingToolbar toolbar = restore_drawing_toolbar(&state);
  EXPECT_EQ(toolbar.favorites, (std::vector{domain::DrawingTool::TrendLine, domain::DrawingTool::Ray}));
  EXPECT_EQ(toolbar.offset, (std::array<float, 2>{12.5f, -3.0f}));
  EXPECT_TRUE(toolbar.docked);

  const DrawingToolbar fresh = restore_drawing_toolbar(nullptr);
  EXPECT_EQ(fresh.favorites.size(), 4u);
  EXPECT_FALSE(fresh.docked);
}

}  // namespace
}  // namespace qv::app
