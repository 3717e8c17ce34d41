// The stand-in body: its kind's name centred in its area, settings of its own
// kind only, drawings kept, and the interface's defaults for the rest.
#include "renderer/pane/placeholder_pane.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include "platform/headless_imgui.hpp"

namespace qv::renderer {
namespace {

TEST(PlaceholderPane, DrawsItsNameCentredInItsArea) {
  platform::HeadlessImGui imgui(800, 600);
  PlaceholderPane pane(ContentKind::Ladder, "DOM 梯子", "BTCUSDT");
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 600));
  ImGui::Begin("host");
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const int before = draw->VtxBuffer.Size;
  const PaneRect area{100, 100, 500, 300};
  pane.show(area);
  ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
  for (int i = before; i < draw->VtxBuffer.Size; ++i) {
    const ImVec2 p = draw->VtxBuffer[i].pos;
    lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
    hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
  }
  ImGui::End();
  ASSERT_GT(draw->VtxBuffer.Size, before) << "the name and title are drawn";
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 300.0f, 2.0f);
  EXPECT_NEAR((lo.y + hi.y) * 0.5f, 200.0f, 2.0f);
  EXPECT_GT(lo.x, area.x0);
  EXPECT_LT(hi.y, area.y1);
  pane.update(PaneFeed{});
  EXPECT_EQ(pane.frames_fed(), 1u);
}

TEST(PlaceholderPane, KeepsOnlyItsOwnSettingsAndDefaultsTheRest) {
  PlaceholderPane ladder(ContentKind::Ladder, "", "");
  ladder.apply_settings(PaneKindSettings{TapePaneSettings{}});
  EXPECT_EQ(pane_kind_settings_tag(ladder.settings_snapshot()), 0);
  ladder.apply_settings(PaneKindSettings{LadderPaneSettings{2.5}});
  EXPECT_EQ(std::get<LadderPaneSettings>(*ladder.settings_snapshot()).order_qty, 2.5);

  PlaceholderPane chart(ContentKind::CandlestickChart, "K线", "BTCUSDT");
  EXPECT_EQ(pane_kind_settings_tag(chart.settings_snapshot()), kNoPaneKindSettings);
  chart.apply_settings(PaneKindSettings{LadderPaneSettings{}});
  EXPECT_FALSE(chart.settings_snapshot());
  EXPECT_FALSE(chart.take_pending_action());
  EXPECT_FALSE(chart.take_clicked());
  EXPECT_FALSE(chart.viewport_report().price_pick);
  chart.set_drawings(DrawingsSnapshot{nlohmann::json::array({1}), 2});
  EXPECT_TRUE(chart.has_drawings());
  EXPECT_EQ(chart.drawings().next_id, 2u);
  chart.clear_drawings();
  EXPECT_FALSE(chart.has_drawings());
}

}  // namespace
}  // namespace qv::renderer
