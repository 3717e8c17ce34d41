#include "domain/drawing_tools.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::domain {
namespace {

TEST(DrawingToolNames, EveryToolReadsBackFromItsText) {
  for (int i = 1; i <= 20; ++i) {
    const auto tool = static_cast<DrawingTool>(i);
    const std::string_view text = drawing_tool_text(tool);
    ASSERT_FALSE(text.empty()) << i;
    EXPECT_EQ(drawing_tool_from_name(text), tool) << text;
  }
  EXPECT_EQ(drawing_tool_text(DrawingTool::Brush), "brush");
  EXPECT_EQ(drawing_tool_text(DrawingTool::Circle), "circle");
  EXPECT_EQ(drawing_tool_from_name("position"), DrawingTool::PositionLong);
  for (const char* other : {"", "Brush", "select", "position_longer", "none"}) {
    EXPECT_EQ(drawing_tool_from_name(other), DrawingTool::None) << other;
  }
  EXPECT_EQ(drawing_tool_text(DrawingTool::Select), "");
  EXPECT_EQ(drawing_tool_text(DrawingTool::None), "");
}

TEST(TpoPeriods, MinuteCountsGiveTheFixedSizesOrACustomOne) {
  using K = TpoPeriodKind;
  struct Case {
    std::uint32_t minutes;
    TpoPeriod want;
  } cases[] = {{0, {K::Custom, 1}}, {1, {K::Custom, 1}},  {5, {K::M5, 0}},   {15, {K::M15, 0}},
               {30, {K::M30, 0}},   {60, {K::H1, 0}},     {240, {K::H4, 0}}, {90, {K::Custom, 90}}};
  for (const auto& c : cases) EXPECT_EQ(session_period_from_minutes(c.minutes), c.want) << c.minutes;
}

TEST(FrvpPalette, DarkColoursAreJudgedWithTheAlphaUndone) {
  // (40, 40, 40) at alpha 100 is 102 once the alpha is undone: not dark.
  FrvpToolSettings s;
  s.vp_up_color = {40, 40, 40, 100};
  s.vp_down_color = {40, 40, 40, 100};
  repair_dark_frvp_palette(s);
  EXPECT_EQ(s.vp_up_color, (Rgba{40, 40, 40, 100}));
  // (34, 34, 34) at 100 undoes to 86.7 -> 87: dark, and two of them reset.
  s.vp_up_color = {34, 34, 34, 100};
  s.vp_down_color = {0, 0, 0, 0};
  s.volume_color = {1, 1, 1, 255};
  repair_dark_frvp_palette(s);
  EXPECT_EQ(s, FrvpToolSettings{});
}

TEST(DrawingStyles, InstallRefreshesTheCurrentToolsStyle) {
  DrawingToolState s;
  DrawingStyle thick;
  thick.stroke_width = 4;
  install_drawing_styles(s, {{DrawingTool::Ray, thick}});
  EXPECT_EQ(s.current_style, DrawingStyle{});  // no current tool: left alone
  s.current = DrawingTool::Ray;
  install_drawing_styles(s, {{DrawingTool::Ray, thick}});
  EXPECT_EQ(s.current_style, thick);
  s.current = DrawingTool::Brush;
  install_drawing_styles(s, {});
  EXPECT_TRUE(s.current_style.arrow_end);
}

}  // namespace
}  // namespace qv::domain
