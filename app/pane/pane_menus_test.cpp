// The split placements of the pane menus and the actions they push; the
// header menu's items on a headless context.
#include "app/pane/pane_menus.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include "platform/headless_imgui.hpp"

namespace qv::app {
namespace {

TEST(PaneMenus, SplitPlacementsPushSplitsOfTheirSide) {
  struct Case {
    std::string_view label;
    domain::Axis axis;
    bool new_first;
  };
  const Case cases[] = {{"右侧", domain::Axis::Vertical, false},
                        {"左侧", domain::Axis::Vertical, true},
                        {"下方", domain::Axis::Horizontal, false},
                        {"上方", domain::Axis::Horizontal, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    const SplitPlacement& p = pane_split_placements()[i];
    EXPECT_EQ(p.label, cases[i].label);
    EXPECT_EQ(add_pane_placements()[i].axis, p.axis);
    const auto action = std::get<renderer::SplitPane>(split_action({1, 0}, p, domain::ContentKind::Ladder));
    EXPECT_EQ(action.path, (domain::PanePath{1, 0}));
    EXPECT_EQ(action.axis, cases[i].axis);
    EXPECT_EQ(action.new_first, cases[i].new_first);
    EXPECT_EQ(action.kind, domain::ContentKind::Ladder);
  }
}

TEST(PaneMenus, HeaderMenuDrawsWithoutPushingUntilClicked) {
  platform::HeadlessImGui imgui(800, 600);
  std::vector<renderer::PaneAction> actions;
  ImGui::OpenPopup("pane-menu");
  ASSERT_TRUE(ImGui::BeginPopup("pane-menu"));
  pane_header_menu({0}, domain::ContentKind::Ladder, true, false, actions);
  ImGui::EndPopup();
  EXPECT_TRUE(actions.empty());
}

}  // namespace
}  // namespace qv::app
