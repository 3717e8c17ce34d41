#include "domain/chart/plot_restore.hpp"

#include <gtest/gtest.h>

#include "base/json/value.hpp"
#include "domain/chart/chart_config_json.hpp"
#include "domain/chart/plot_state_test_support.hpp"

namespace qv::domain {
namespace {

using nlohmann::json;

using testing::indicator_entry;

PresentationSubplot subplot_of(PresentationSubplotKind kind, bool visible = true) {
  PresentationSubplot s;
  s.kind = kind;
  s.visible = visible;
  s.height_ratio = 0.2f;
  s.view_interaction_version = 1;
  return s;
}

PlotAppearanceState restore_saved(ChartPresentation p) {
  NoScriptInstances none;
  return plot_appearance_from_saved(std::move(p), none);
}

// Places every instance it is given, recording what it saw.
class PlaceAll final : public ScriptInstanceRestorer {
 public:
  std::vector<std::string> restore(std::span<const PersistedScriptInstance> saved) override {
    std::vector<std::string> ids;
    for (const auto& s : saved) ids.push_back(s.instance_id);
    return ids;
  }
};

TEST(PlotRestore, CandleModeSessionAndAppearance) {
  ChartPresentation p;
  p.hollow_candles = true;
  p.weekly_open_hour = 30;
  p.weekly_close_weekday = 9;
  p.weekly_open_minute = 75;
  p.candle_up = {128, 0, 0, 128};  // straight alpha, kept as it is
  p.appearance.background_image_opacity = 1.7f;
  p.appearance.watermark_opacity = -0.2f;
  p.appearance.watermark_size = 500.0f;
  p.appearance.crosshair_color = {40, 246, 246, 140};
  p.appearance.crosshair_style = 7;
  p.appearance.order_line_extent = 2;
  const PlotAppearanceState s = restore_saved(p);
  EXPECT_EQ(s.mode, ChartPresentationMode::HollowCandles);
  EXPECT_EQ(s.weekly_session.open_hour, 23u);
  EXPECT_EQ(s.weekly_session.close_weekday, 6);
  EXPECT_EQ(s.weekly_session.open_minute, 59u);
  EXPECT_EQ(s.candle_up, (Rgba{128, 0, 0, 128}));
  EXPECT_EQ(s.appearance.background_image_opacity, 1.0f);
  EXPECT_EQ(s.appearance.watermark_opacity, 0.0f);
  EXPECT_EQ(s.appearance.watermark_size, 500.0f);
  EXPECT_EQ(s.appearance.crosshair_color, ChartPlotAppearance{}.crosshair_color);
  EXPECT_EQ(s.appearance.crosshair_style, 0);
  EXPECT_EQ(s.appearance.order_line_extent, 0);

  p.mode = ChartPresentationMode::Line;
  p.appearance.crosshair_color = {40, 246, 246, 141};
  const PlotAppearanceState line = restore_saved(p);
  EXPECT_EQ(line.mode, ChartPresentationMode::Line);
  EXPECT_EQ(line.appearance.crosshair_color, (Rgba{40, 246, 246, 141}));
}

TEST(PlotRestore, StoredAndRestoredChartIsEqual) {
  PlotAppearanceState s = chart_settings_default();
  s.indicators = {indicator_entry(PresentationIndicatorKind::Tpo, 0, true),
                  indicator_entry(PresentationIndicatorKind::RangeTpo, 0, true),
                  indicator_entry(PresentationIndicatorKind::Vp, 0, false),
                  indicator_entry(PresentationIndicatorKind::Sma, 20, true)};
  s.tpo_settings.resize(1);
  s.tpo_settings[0].block_size = {TpoPeriodKind::H1, 0};
  s.range_tpo_settings.resize(1);
  s.range_tpo_settings[0].from_ms = 1000;
  s.range_tpo_settings[0].to_ms = 2000;
  s.vp_settings.resize(1);
  s.study_settings.boll.period = 31;
  s.subplots = {subplot_of(PresentationSubplotKind::Rsi), subplot_of(PresentationSubplotKind::Volume)};
  s.candle_down = {100, 50, 25, 200};
  ChartPresentation p = chart_plot_appearance_from_settings(s);
  p.indicator_settings = chart_config_to_json(s);
  // Through the file's text form.
  p = qv::json::read_value<ChartPresentation>(json::parse(qv::json::write(p))).value();
  const PlotAppearanceState back = restore_saved(p);
  EXPECT_EQ(back, s);
  // Saved again, the colours do not drift.
  EXPECT_EQ(chart_plot_appearance_from_settings(back).candle_down, (Rgba{100, 50, 25, 200}));
}

TEST(PlotRestore, LegacyForms) {
  ChartPresentation p;
  p.indicators = {indicator_entry(PresentationIndicatorKind::Sma, 20, false, {9, 9, 9, 255}),
                  indicator_entry(PresentationIndicatorKind::Vwap, 0, true),
                  indicator_entry(PresentationIndicatorKind::Sma, 50, true, {8, 8, 8, 255})};
  p.show_volume = true;
  p.subplots = {subplot_of(PresentationSubplotKind::Rsi)};
  const PlotAppearanceState s = restore_saved(p);
  ASSERT_EQ(s.indicators.size(), 2u);
  EXPECT_EQ(s.indicators[1], indicator_entry(PresentationIndicatorKind::Sma, 20, true, {9, 9, 9, 255}));
  ASSERT_EQ(s.subplots.size(), 2u);
  EXPECT_EQ(s.subplots[0].kind, PresentationSubplotKind::Volume);
  EXPECT_TRUE(s.subplots[0].visible);
  EXPECT_FALSE(s.pending_volume_subplot);
  // The null document derived the SMA levels from the entries (one merged
  // later, but derived from both first).
  EXPECT_EQ(s.study_settings.sma.size(), 2u);

  p.subplots = {subplot_of(PresentationSubplotKind::Rsi), subplot_of(PresentationSubplotKind::Volume, false)};
  const PlotAppearanceState hidden = restore_saved(p);
  ASSERT_EQ(hidden.subplots.size(), 2u);
  EXPECT_TRUE(hidden.subplots[1].visible);

  // Older subplots: ratio and offset normalised; depth periods; windows.
  PresentationSubplot old = subplot_of(PresentationSubplotKind::Depth);
  old.view_interaction_version = 0;
  old.height_ratio = 0.9f;
  old.y_offset = 3.0f;
  old.period = 14;
  old.rate_settings.rolling_window = 5;
  const auto restored = restore_subplot_entries({old});
  EXPECT_EQ(restored[0].height_ratio, 0.28f);
  EXPECT_EQ(restored[0].y_offset, 0.0f);
  EXPECT_EQ(restored[0].period, 100u);
  EXPECT_EQ(restored[0].rate_settings.rolling_window, 10u);
}

TEST(PlotRestore, ScriptInstancesAndOrphanSubplots) {
  PresentationSubplot script_a = subplot_of(PresentationSubplotKind::Script);
  script_a.script_instance_id = "a";
  PresentationSubplot script_b = subplot_of(PresentationSubplotKind::Script);
  script_b.script_instance_id = "b";
  PresentationSubplot script_none = subplot_of(PresentationSubplotKind::Script);
  ChartPresentation p;
  p.subplots = {script_a, subplot_of(PresentationSubplotKind::Rsi), script_b, script_none};
  PersistedScriptInstance a;
  a.instance_id = "a";
  a.source = "ignored";
  for (const json& saved : {json(nullptr), script_instances_to_json_value(std::span(&a, 1))}) {
    ChartPresentation q = p;
    q.script_instances = saved;
    const PlotAppearanceState none = restore_saved(q);
    ASSERT_EQ(none.subplots.size(), 1u) << saved.dump();  // the stub places nothing
    PlaceAll all;
    const PlotAppearanceState placed = plot_appearance_from_saved(q, all);
    EXPECT_EQ(placed.script_instance_ids.size(), saved.is_null() ? 0u : 1u);
    EXPECT_EQ(placed.subplots.size(), saved.is_null() ? 1u : 2u);
  }
  ChartPresentation old = p;
  old.script_instances = json{{"version", 1}, {"instances", json::array()}};
  PlaceAll all;
  EXPECT_TRUE(plot_appearance_from_saved(old, all).script_instance_ids.empty());
}

TEST(PlotRestore, OrderBookProfileFromPanelUi) {
  ChartPresentation p;
  p.panel_ui =
      json::parse(R"({"ob_profile": {"enabled": true, "venues": {"okx": false}, "ticks_per_row": 0, "width": 2}})");
  const PlotAppearanceState s = restore_saved(p);
  ASSERT_EQ(s.indicators.size(), 1u);
  EXPECT_EQ(s.indicators[0], indicator_entry(PresentationIndicatorKind::ObProfile, 0, true, {55, 255, 30, 255}));
  EXPECT_EQ(s.study_settings.ob_profile.legacy_venues, (VenueFlags{true, true, true, false, false, false}));
  EXPECT_EQ(s.study_settings.ob_profile.ticks_per_row, 1u);
  EXPECT_EQ(s.study_settings.ob_profile.width, 0.35f);

  p.panel_ui = json::parse(R"({"ob_profile": {"enabled": true, "venues": {"bybit": false, "binance": false,
      "hyperliquid": false, "okx": false, "mexc": true}}})");
  EXPECT_EQ(restore_saved(p).study_settings.ob_profile.legacy_venues,
            (VenueFlags{false, false, false, false, true, false}));
  p.panel_ui = json::parse(R"({"ob_profile": {"enabled": true, "venues": {"bybit": false, "binance": false,
      "hyperliquid": false, "okx": false}}})");
  EXPECT_EQ(restore_saved(p).study_settings.ob_profile.legacy_venues,
            (VenueFlags{false, true, false, false, false, false}));
  p.panel_ui = json::parse(R"({"ob_profile": {"enabled": false, "venues": {"okx": false}}})");
  EXPECT_EQ(restore_saved(p), restore_saved(ChartPresentation{}));
}

}  // namespace
}  // namespace qv::domain
