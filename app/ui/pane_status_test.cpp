// The pane status card's layout and its button.
#include "app/ui/pane_status.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"

namespace qv::app {
namespace {

TEST(PaneStatus, MessagesAndWrapWidths) {
  EXPECT_EQ(pane_status_message({PaneStatusKind::Loading, "正在加载行情数据"}), "正在加载行情数据");
  EXPECT_EQ(pane_status_message({PaneStatusKind::Paused, "实时行情已暂停"}), "Ⅱ  实时行情已暂停");
  EXPECT_EQ(pane_status_message({PaneStatusKind::Unavailable, "x"}), "×  x");
  EXPECT_FLOAT_EQ(pane_status_wrap_width(2000), 420);
  EXPECT_FLOAT_EQ(pane_status_wrap_width(300), 252);
  EXPECT_FLOAT_EQ(pane_status_wrap_width(40), 1);
}

TEST(PaneStatus, CardPlacementAndSize) {
  const ImVec2 pane_min(0, 0), pane_max(800, 600);
  const ImVec2 text(200, 16);
  struct Case {
    PaneStatusKind kind;
    float width;
    float top;
  };
  const Case cases[] = {
      {PaneStatusKind::Loading, 240, 288},     {PaneStatusKind::NoData, 296, 288},
      {PaneStatusKind::Notice, 216, 12},       {PaneStatusKind::Paused, 216, 12},
      {PaneStatusKind::FeedDegraded, 296, 12}, {PaneStatusKind::Unavailable, 296, 288},
  };
  for (const Case& c : cases) {
    const PaneStatusCard card = pane_status_card(c.kind, text, pane_min, pane_max);
    EXPECT_FLOAT_EQ(card.max.x - card.min.x, c.width) << static_cast<int>(c.kind);
    EXPECT_FLOAT_EQ(card.max.y - card.min.y, 24);
    EXPECT_FLOAT_EQ(card.min.y, c.top);
    EXPECT_FLOAT_EQ(card.min.x, (800 - c.width) / 2);
  }
}

TEST(PaneStatus, OnlyKindsWithAButtonReportClicks) {
  for (int k = 0; k <= 6; ++k) {
    renderer::testing::FrameDriver ui;
    const PaneStatus status{static_cast<PaneStatusKind>(k), "行情数据暂不可用"};
    const ImVec2 pane_min(0, 0), pane_max(400, 300);
    bool clicked = false;
    int vertices = 0;
    auto draw = [&] {
      const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      clicked = pane_status_overlay(pane_min, pane_max, status) || clicked;
      vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
    };
    ui.in_window(ImVec2(-1, -1), false, draw, ImVec2(400, 300));
    const ImVec2 text = renderer::text_size(pane_status_message(status), 12, nullptr, pane_status_wrap_width(400));
    const PaneStatusCard card = pane_status_card(status.kind, text, pane_min, pane_max);
    const ImVec2 button(card.max.x - 44, (card.min.y + card.max.y) / 2);
    ui.click_in_window(button, draw, ImVec2(400, 300));
    const bool has_button = !pane_status_style(status.kind).button.empty();
    EXPECT_EQ(clicked, has_button) << k;
    if (k == 0) EXPECT_EQ(vertices, 0) << "kind 0 draws nothing";
  }
}

}  // namespace
}  // namespace qv::app
