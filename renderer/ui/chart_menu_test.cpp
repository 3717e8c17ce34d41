// The chart command submenu on a headless ImGui context.
#include "renderer/ui/chart_menu.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"
#include "renderer/ui/menu_entries.hpp"

namespace qv::renderer {
namespace {

using testing::FrameDriver;
namespace cc = chart_command;

// Drives the submenu in a window at the origin; rows are 30 points apart.
class ChartMenuTest : public ::testing::Test {
 protected:
  FrameDriver ui_{1000, 700};
  ChartMenuSection open_ = ChartMenuSection::None;
  ChartQuickEntries entries_;
  SubmenuResult last_;
  float top_ = 0;
  float left_ = 0;

  void frame(ImVec2 mouse, bool down) {
    ui_.in_window(
        mouse, down,
        [&] {
          top_ = ImGui::GetCursorScreenPos().y;
          left_ = ImGui::GetCursorScreenPos().x;
          last_ = chart_command_submenu(1.5, 8, KlineStyle::Candles, false, true, true, entries_, open_);
        },
        ImVec2(300, 400));
  }
  ImVec2 row(int i) const {
    const float step = kMenuItemHeight + ImGui::GetStyle().ItemSpacing.y;
    return ImVec2(left_ + 50, top_ + step * static_cast<float>(i) + kMenuItemHeight * 0.5f);
  }
};

TEST_F(ChartMenuTest, HoverOpensAndSwitchesClickTogglesTheOpenSection) {
  frame(ImVec2(-1, -1), false);
  EXPECT_FALSE(last_.popup_shown);
  frame(row(2), false);
  EXPECT_EQ(open_, ChartMenuSection::ChartMode);
  EXPECT_TRUE(last_.popup_shown);
  frame(row(5), false);
  EXPECT_EQ(open_, ChartMenuSection::PanesTemplates);
  frame(row(5), true);
  frame(row(5), false);  // the click closes the open section for this frame
  EXPECT_EQ(open_, ChartMenuSection::None);
  EXPECT_FALSE(last_.popup_shown);
  frame(row(5), false);  // still resting on the row: open again
  EXPECT_EQ(open_, ChartMenuSection::PanesTemplates);
}

TEST_F(ChartMenuTest, SystemSettingsWinsOverAnOpenSection) {
  frame(ImVec2(-1, -1), false);
  frame(row(1), false);
  ASSERT_EQ(open_, ChartMenuSection::SymbolTimeframe);
  frame(row(7), true);
  frame(row(7), false);
  ASSERT_TRUE(last_.command);
  EXPECT_EQ(*last_.command, ChartCommand(cc::OpenSystemSettings{}));
  EXPECT_FALSE(last_.popup_shown);
}

TEST_F(ChartMenuTest, ChoosingAnEntryInThePopupYieldsItsCommand) {
  frame(ImVec2(-1, -1), false);
  frame(row(5), false);  // panes and templates
  ImGuiWindow* popup = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("chart_command_submenu") != std::string_view::npos) popup = w;
  }
  ASSERT_NE(popup, nullptr);
  frame(row(5), false);  // the auto-sized popup has its size now
  // Below the title row: "最大化 / 还原窗格", "同类图表拆到右侧", …
  const float first_entry = popup->DC.CursorStartPos.y + ImGui::GetFrameHeight() + 3 + 1;
  const ImVec2 second(popup->Pos.x + 60, first_entry + kMenuItemHeight * 1.5f + 1);
  frame(second, true);
  frame(second, false);
  ASSERT_TRUE(last_.command);
  EXPECT_EQ(*last_.command, ChartCommand(cc::SplitSameKind{1}));
}

TEST(ChartMenu, PopupGoesLeftNearTheRightScreenEdge) {
  EXPECT_FLOAT_EQ(section_popup_x(100, 400, 1000), 406);
  EXPECT_FLOAT_EQ(section_popup_x(100, 766, 1000), 772) << "766 + 234 = 1000 still fits";
  EXPECT_FLOAT_EQ(section_popup_x(500, 800, 1000), 500 - 234);
}

TEST(ChartMenu, Labels) {
  ChartQuickEntries e;
  EXPECT_EQ(chart_menu_section_label(ChartMenuSection::FavoriteIndicators, e), "收藏指标 · 0");
  e.quick_timeframes = {5, 8, 10};
  EXPECT_EQ(chart_menu_section_label(ChartMenuSection::SymbolTimeframe, e), "标的与周期 · 3");
  EXPECT_EQ(chart_menu_section_label(ChartMenuSection::DataExport, e), "数据与导出");
  EXPECT_EQ(paper_order_label(0, 1.5), "模拟买入限价  1.5000");
  EXPECT_EQ(paper_order_label(1, 64123.456789), "模拟卖出限价  64123.4568");
  struct Case {
    QuickIndicator item;
    const char* label;
  };
  const Case cases[] = {
      {QuickIndicatorStudy{0, 20}, "添加 SMA 20"},
      {QuickIndicatorStudy{5, 20}, "添加 BB 20"},
      {QuickIndicatorStudy{1, 0}, "添加 EMA"},
      {QuickIndicatorStudy{2, 50}, "添加 VWAP"},
      {QuickIndicatorStudy{4, 9}, "添加 Delta"},
      {QuickIndicatorSubplot{5}, "添加 RSI 副图"},
      {QuickIndicatorScript{"我的脚本", "s-1"}, "运行 我的脚本"},
  };
  for (const Case& c : cases) EXPECT_EQ(quick_indicator_label(c.item), c.label);
}

// The section lists drawn directly in a window, first entry at row 0.
class SectionTest : public ::testing::Test {
 protected:
  FrameDriver ui_;
  template <class Section>
  std::optional<ChartCommand> click_row(int row, Section section) {
    std::optional<ChartCommand> out;
    float top = 0;
    auto draw = [&] {
      top = ImGui::GetCursorScreenPos().y;
      if (auto c = section()) out = std::move(c);
    };
    ui_.in_window(ImVec2(-1, -1), false, draw);
    const ImVec2 at(60, top + kMenuItemHeight * (static_cast<float>(row) + 0.5f) +
                            ImGui::GetStyle().ItemSpacing.y * static_cast<float>(row));
    ui_.click_in_window(at, draw);
    return out;
  }
};

TEST_F(SectionTest, EmptyFavouritesOfferOnlyADisabledExplanation) {
  const ChartQuickEntries none;
  EXPECT_EQ(click_row(0, [&] { return chart_menu_favorite_indicators(none); }), std::nullopt);
  EXPECT_EQ(click_row(1, [&] { return chart_menu_symbol_timeframe(8, none); }), std::nullopt);
  EXPECT_EQ(click_row(1, [&] { return chart_menu_favorite_drawings(none); }), std::nullopt);
}

TEST_F(SectionTest, DrawingCodeZeroListsNothing) {
  ChartQuickEntries e;
  e.favorite_drawing_tools = {0, 3, 20};
  EXPECT_EQ(click_row(0, [&] { return chart_menu_favorite_drawings(e); }),
            ChartCommand(cc::SelectDrawingTool{kNoDrawingTool}));
  EXPECT_EQ(click_row(1, [&] { return chart_menu_favorite_drawings(e); }), ChartCommand(cc::SelectDrawingTool{3}));
  EXPECT_EQ(click_row(2, [&] { return chart_menu_favorite_drawings(e); }), ChartCommand(cc::SelectDrawingTool{20}));
}

TEST_F(SectionTest, FootprintChoiceIsCheckedAndStillProducesItsStyle) {
  EXPECT_EQ(click_row(5, [] { return chart_menu_chart_mode(KlineStyle::Line, true); }),
            ChartCommand(cc::SetChartStyle{kFootprintStyle}));
  EXPECT_EQ(click_row(6, [] { return chart_menu_chart_mode(KlineStyle::Line, true); }),
            ChartCommand(cc::OpenChartSettings{}));
}

TEST_F(SectionTest, EntriesCarryTheirPayloads) {
  ChartQuickEntries e;
  e.quick_timeframes = {8, 10};
  e.favorite_indicators = {QuickIndicatorScript{"脚本", "script-7"}};
  EXPECT_EQ(click_row(2, [&] { return chart_menu_symbol_timeframe(8, e); }), ChartCommand(cc::SetTimeframe{10}));
  EXPECT_EQ(click_row(0, [&] { return chart_menu_favorite_indicators(e); }), ChartCommand(cc::RunScript{"script-7"}));
  EXPECT_EQ(click_row(2, [] { return chart_menu_quick_trade(2.25, false); }),
            ChartCommand(cc::PaperLimitOrder{1, 2.25}));
  EXPECT_EQ(click_row(3, [] { return chart_menu_quick_trade(2.25, false); }), ChartCommand(cc::AddPriceAlert{2.25}));
  EXPECT_EQ(click_row(4, [] { return chart_menu_panes_templates(); }),
            ChartCommand(cc::PlacePaneKind{kTimeAndSalesKind, 0}));
  EXPECT_EQ(click_row(2, [] { return chart_menu_data_export(false); }), ChartCommand(cc::ExportScreenshot{}))
      << "without the tick fill entry the screenshot is third";
  EXPECT_EQ(click_row(2, [] { return chart_menu_data_export(true); }), ChartCommand(cc::FillDataGaps{1}));
}

}  // namespace
}  // namespace qv::renderer
