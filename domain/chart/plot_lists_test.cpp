#include "domain/chart/plot_lists.hpp"

#include <gtest/gtest.h>

#include "domain/chart/plot_state_test_support.hpp"

namespace qv::domain {
namespace {

PresentationSubplot subplot_kind(PresentationSubplotKind kind, bool visible = true,
                                 PresentationSubplotPlacement placement = PresentationSubplotPlacement::Subplot) {
  PresentationSubplot s;
  s.kind = kind;
  s.visible = visible;
  s.placement = placement;
  return s;
}

PlotAppearanceState three_subplots(std::optional<std::uint64_t> main) {
  PlotAppearanceState s;
  s.subplots = {subplot_kind(PresentationSubplotKind::Rsi), subplot_kind(PresentationSubplotKind::Volume),
                subplot_kind(PresentationSubplotKind::Cvd)};
  s.active_main_subplot = main;
  return s;
}

TEST(SubplotActions, RemoveAndMoveKeepTheMainSubplot) {
  using K = SubplotActionKind;
  struct Case {
    SubplotAction action;
    std::optional<std::uint64_t> main_before, main_after;
    std::size_t size_after;
  };
  const Case cases[] = {
      {{K::Remove, 1}, 2, 1, 2}, {{K::Remove, 2}, 2, std::nullopt, 2}, {{K::Remove, 0}, std::nullopt, std::nullopt, 2},
      {{K::Remove, 3}, 2, 2, 3}, {{K::MoveDown, 0}, 0, 1, 3},          {{K::MoveUp, 1}, 0, 1, 3},
      {{K::MoveUp, 0}, 0, 0, 3}, {{K::MoveDown, 2}, 2, 2, 3},          {{K::MoveDown, 0}, 2, 2, 3},
  };
  for (const Case& c : cases) {
    PlotAppearanceState s = three_subplots(c.main_before);
    apply_subplot_action(s, c.action);
    EXPECT_EQ(s.active_main_subplot, c.main_after) << static_cast<int>(c.action.kind) << " " << c.action.index;
    EXPECT_EQ(s.subplots.size(), c.size_after);
  }
  PlotAppearanceState s = three_subplots(std::nullopt);
  s.pending_volume_subplot = true;
  apply_subplot_action(s, {K::Remove, 0});
  EXPECT_TRUE(s.pending_volume_subplot);
  apply_subplot_action(s, {K::Remove, 0});  // now the Volume subplot
  EXPECT_FALSE(s.pending_volume_subplot);
}

TEST(SubplotActions, MaximiseHideSoloAndSetters) {
  using K = SubplotActionKind;
  PlotAppearanceState s = three_subplots(std::nullopt);
  apply_subplot_action(s, {K::ToggleMaximized, 0});
  s.subplots[2].minimized = true;
  s.main_solo = true;
  apply_subplot_action(s, {K::ToggleMaximized, 2});
  EXPECT_FALSE(s.subplots[0].maximized);
  EXPECT_TRUE(s.subplots[2].maximized);
  EXPECT_FALSE(s.subplots[2].minimized);
  EXPECT_FALSE(s.main_solo);
  apply_subplot_action(s, {K::ToggleMaximized, 2});
  EXPECT_FALSE(s.subplots[2].maximized);

  apply_subplot_action(s, {K::ToggleMaximized, 1});
  apply_subplot_action(s, {K::ToggleVisible, 1});
  EXPECT_FALSE(s.subplots[1].maximized);
  apply_subplot_action(s, {K::ToggleVisible, 1});
  EXPECT_FALSE(s.subplots[1].maximized);

  apply_subplot_action(s, {K::ToggleMaximized, 0});
  apply_subplot_action(s, {K::ToggleMaximized, 9});  // out of range: un-maximise all
  EXPECT_FALSE(s.subplots[0].maximized);
  apply_subplot_action(s, {K::ToggleMaximized, 0});
  apply_subplot_action(s, {K::ToggleMainSolo, 0});
  EXPECT_TRUE(s.main_solo);
  EXPECT_FALSE(s.subplots[0].maximized);
  s.subplots[1].maximized = true;
  apply_subplot_action(s, {K::ToggleMainSolo, 0});
  EXPECT_FALSE(s.main_solo);
  EXPECT_TRUE(s.subplots[1].maximized);

  struct Setter {
    SubplotActionKind kind;
    float value, want;
    float PresentationSubplot::*field;
  };
  for (const Setter& t : {Setter{K::SetHeight, 0.0f, 0.001f, &PresentationSubplot::height_ratio},
                          Setter{K::SetHeight, 5.0f, 1.0f, &PresentationSubplot::height_ratio},
                          Setter{K::SetVerticalScale, 20.0f, 8.0f, &PresentationSubplot::y_scale},
                          Setter{K::SetVerticalScale, 0.0f, 0.25f, &PresentationSubplot::y_scale},
                          Setter{K::SetVerticalOffset, -9.0f, -8.0f, &PresentationSubplot::y_offset}}) {
    apply_subplot_action(s, {t.kind, 0, t.value});
    EXPECT_EQ(s.subplots[0].*t.field, t.want) << t.value;
  }
  apply_subplot_action(s, {K::ResetView, 0});
  EXPECT_EQ(s.subplots[0].y_scale, 1.0f);
  EXPECT_EQ(s.subplots[0].y_offset, 0.0f);
}

TEST(SubplotActions, MakeMainAndStoreEdited) {
  using K = SubplotActionKind;
  using P = PresentationSubplotPlacement;
  PlotAppearanceState s;
  s.subplots = {subplot_kind(PresentationSubplotKind::Rsi, false, P::Main), subplot_kind(PresentationSubplotKind::Rsi),
                subplot_kind(PresentationSubplotKind::Macd, true, P::Main),
                subplot_kind(PresentationSubplotKind::Rsi, true, P::Main)};
  for (std::size_t i : {0u, 1u, 2u}) {
    apply_subplot_action(s, {K::MakeMain, i});
    EXPECT_FALSE(s.active_main_subplot) << i;
  }
  apply_subplot_action(s, {K::MakeMain, 3});
  EXPECT_EQ(s.active_main_subplot, 3u);

  store_edited_subplot(s, 3, subplot_kind(PresentationSubplotKind::Rsi));
  EXPECT_FALSE(s.active_main_subplot);
  store_edited_subplot(s, 1, subplot_kind(PresentationSubplotKind::Funding, false, P::Main));
  EXPECT_EQ(s.active_main_subplot, 1u);
  store_edited_subplot(s, 7, subplot_kind(PresentationSubplotKind::Cvd, true, P::Main));
  EXPECT_EQ(s.subplots.size(), 4u);
  EXPECT_EQ(s.active_main_subplot, 1u);
}

TEST(IndicatorLists, MergeDuplicates) {
  PlotAppearanceState s;
  s.indicators = {testing::indicator_entry(PresentationIndicatorKind::Sma, 20, false, {1, 1, 1, 255}),
                  testing::indicator_entry(PresentationIndicatorKind::Ema, 9, true, {2, 2, 2, 255}),
                  testing::indicator_entry(PresentationIndicatorKind::Sma, 50, true, {3, 3, 3, 255}),
                  testing::indicator_entry(PresentationIndicatorKind::Sma, 100, false, {4, 4, 4, 255})};
  merge_duplicate_indicators(s, PresentationIndicatorKind::Sma);
  ASSERT_EQ(s.indicators.size(), 2u);
  EXPECT_EQ(s.indicators[0].kind, PresentationIndicatorKind::Ema);
  EXPECT_EQ(s.indicators[1], testing::indicator_entry(PresentationIndicatorKind::Sma, 20, true, {1, 1, 1, 255}));
  const auto before = s.indicators;
  merge_duplicate_indicators(s, PresentationIndicatorKind::Sma);
  EXPECT_EQ(s.indicators, before);
}

TEST(IndicatorLists, NewPanePlotState) {
  ChartPlotAppearance look;
  look.show_grid = false;
  const Rgba up{1, 2, 3, 255}, down{4, 5, 6, 255};
  const PlotAppearanceState s = new_pane_plot_state(look, up, down, true, true);
  EXPECT_EQ(s.appearance, look);
  EXPECT_FALSE(s.show_candles);
  ASSERT_EQ(s.subplots.size(), 1u);
  EXPECT_EQ(s.subplots[0].kind, PresentationSubplotKind::Volume);
  EXPECT_EQ(s.subplots[0].up_color, up);
  EXPECT_EQ(s.subplots[0].down_color, down);
  EXPECT_EQ(s.candle_up, up);
  EXPECT_FALSE(s.pending_volume_subplot);
  EXPECT_TRUE(new_pane_plot_state(look, up, down, false, false).subplots.empty());
}

}  // namespace
}  // namespace qv::domain
