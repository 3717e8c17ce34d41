#include "domain/chart/chart_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value.hpp"

namespace qv::domain {
namespace {

using nlohmann::json;

PresentationSubplot subplot(PresentationSubplotKind kind, bool visible) {
  PresentationSubplot s;
  s.kind = kind;
  s.visible = visible;
  s.height_ratio = 0.2f;
  return s;
}

TEST(ChartSettingsDefault, EveryFieldAtItsDefault) {
  const PlotAppearanceState a = chart_settings_default();
  EXPECT_EQ(a, chart_settings_default());
  EXPECT_FALSE(a.active_main_subplot.has_value());
  EXPECT_EQ(a.appearance, ChartPlotAppearance{});
  EXPECT_TRUE(a.indicators.empty());
  EXPECT_TRUE(a.subplots.empty());
  EXPECT_TRUE(a.tpo_settings.empty());
  EXPECT_TRUE(a.range_tpo_settings.empty());
  EXPECT_TRUE(a.vp_settings.empty());
  EXPECT_EQ(a.study_settings, indicator_settings_default());
  EXPECT_EQ(a.candle_up, (Rgba{46, 230, 166, 255}));
  EXPECT_EQ(a.candle_down, (Rgba{255, 79, 122, 255}));
  EXPECT_EQ(a.weekly_session, (SessionHours{5, 0, 6, 0, 5, 0, false}));
  EXPECT_FALSE(a.pending_volume_subplot);
  EXPECT_TRUE(a.show_candles);
  EXPECT_TRUE(a.show_order_components);
  EXPECT_FALSE(a.indicators_hidden || a.subplots_overlay_collapsed || a.ohlc_overlay_collapsed || a.main_solo);
  EXPECT_EQ(a.mode, ChartPresentationMode::Candles);
}

TEST(ChartSettingsDefault, StoredFormOfTheDefault) {
  const json stored = json::parse(qv::json::write(chart_plot_appearance_from_settings(chart_settings_default())));
  EXPECT_FALSE(stored.contains("active_main_subplot"));
  EXPECT_EQ(stored.at("mode"), "Candles");
  for (const char* on : {"show_candles", "show_order_components"}) EXPECT_EQ(stored.at(on), true) << on;
  for (const char* off : {"show_volume", "hollow_candles", "indicators_hidden", "subplots_overlay_collapsed",
                          "ohlc_overlay_collapsed", "main_solo", "hide_weekly_session_gap"}) {
    EXPECT_EQ(stored.at(off), false) << off;
  }
  EXPECT_EQ(stored.at("indicators"), json::array());
  EXPECT_EQ(stored.at("subplots"), json::array());
  EXPECT_EQ(qv::json::read_value<ChartPresentation>(stored), ChartPresentation{});
}

TEST(ChartSettingsDefault, StudyDefaults) {
  const ChartStudySettings s = indicator_settings_default();
  auto periods = [](const std::vector<LevelLine>& levels) {
    std::vector<std::uint32_t> out;
    for (const LevelLine& l : levels) out.push_back(l.period);
    return out;
  };
  EXPECT_EQ(periods(s.sma), (std::vector<std::uint32_t>{20, 50, 200}));
  EXPECT_EQ(periods(s.ema), (std::vector<std::uint32_t>{9, 21}));
  EXPECT_EQ(s.boll.period, 20u);
  ASSERT_EQ(s.boll.bands.size(), 1u);
  EXPECT_EQ(s.boll.bands[0].multiplier, 2.0f);
  EXPECT_EQ(s.boll.bands[0].fill_opacity, 0.08f);
  ASSERT_EQ(s.vwap.core.bands.size(), 1u);
  EXPECT_EQ(s.vwap.core.bands[0].multiplier, 1.0f);
  EXPECT_EQ(s.vwap.render_count, 30u);
  EXPECT_EQ(s.vwap.source, PriceSource::Hlc3);
  EXPECT_FALSE(s.vwap.core.va_extension.first_touch);
  ASSERT_EQ(s.rvwap.levels.size(), 1u);
  EXPECT_EQ(s.rvwap.levels[0].days, 30u);
  EXPECT_EQ(s.delta.smooth_period, 5u);
  EXPECT_TRUE(s.delta.venues.empty() && s.cvd.venues.empty());
  EXPECT_EQ(s.absorption.bubble_size, 28.0f);
  EXPECT_EQ(s.ob_profile.legacy_venues, kDefaultVenueFlags);
  EXPECT_EQ(s.ob_profile.spot_venues, VenueFlags{});
  EXPECT_EQ(s.ob_profile.perpetual_venues, VenueFlags{});
  EXPECT_EQ(s.ob_heatmap.retention, HeatmapRetention::D7);
  EXPECT_EQ(s.ob_heatmap.bucket, HeatmapBucket::Ms500);
  EXPECT_EQ(s.ob_heatmap.theme, HeatmapTheme::Viridis);
  EXPECT_EQ(s.ob_heatmap.liquidity, (BookDisplaySettings{liquidity::DisplayMode::Levels, 5, 0.0, 2.0, 10000, 2}));
  EXPECT_EQ(TpoSettings{}.block_size.kind, domain::TpoPeriodKind::M30);
}

// show_volume and hollow_candles are derived on storing; the pending volume
// request is never stored.
TEST(ChartSettingsDefault, StoringDerivesVolumeAndHollowKeys) {
  struct Case {
    std::vector<PresentationSubplot> subplots;
    bool show_volume;
  };
  const Case cases[] = {
      {{}, false},
      {{subplot(PresentationSubplotKind::Volume, false)}, false},
      {{subplot(PresentationSubplotKind::Rsi, true)}, false},
      {{subplot(PresentationSubplotKind::Rsi, true), subplot(PresentationSubplotKind::Volume, true)}, true},
  };
  for (const Case& c : cases) {
    PlotAppearanceState s = chart_settings_default();
    s.subplots = c.subplots;
    s.pending_volume_subplot = true;
    const ChartPresentation p = chart_plot_appearance_from_settings(s);
    EXPECT_EQ(p.show_volume, c.show_volume) << c.subplots.size();
    EXPECT_EQ(p.subplots.size(), c.subplots.size());
  }

  // Stored subplots carry interaction version 1; a depth subplot keeps only
  // the periods 100, 250, 300 and 500.
  {
    PlotAppearanceState s = chart_settings_default();
    for (std::uint64_t period : {100, 250, 300, 500, 0, 14, 400}) {
      PresentationSubplot depth = subplot(PresentationSubplotKind::Depth, true);
      depth.period = period;
      s.subplots.push_back(depth);
    }
    PresentationSubplot rsi = subplot(PresentationSubplotKind::Rsi, true);
    rsi.period = 400;
    rsi.title = "RSI";
    s.subplots.push_back(rsi);
    const ChartPresentation p = chart_plot_appearance_from_settings(s);
    std::vector<std::uint64_t> periods;
    for (const PresentationSubplot& sp : p.subplots) {
      EXPECT_EQ(sp.view_interaction_version, 1);
      periods.push_back(sp.period);
    }
    EXPECT_EQ(periods, (std::vector<std::uint64_t>{100, 250, 300, 500, 100, 100, 100, 400}));
    EXPECT_EQ(p.subplots.back().title, "RSI");
  }

  for (auto mode : {ChartPresentationMode::Candles, ChartPresentationMode::HollowCandles,
                    ChartPresentationMode::HeikinAshi, ChartPresentationMode::Line, ChartPresentationMode::Area}) {
    PlotAppearanceState s = chart_settings_default();
    s.mode = mode;
    const ChartPresentation p = chart_plot_appearance_from_settings(s);
    EXPECT_EQ(p.mode, mode);
    EXPECT_EQ(p.hollow_candles, mode == ChartPresentationMode::HollowCandles);
  }

  PlotAppearanceState s = chart_settings_default();
  const PresentationIndicator sma{PresentationIndicatorKind::Sma, 20, {1, 2, 3, 255}, true};
  const PresentationIndicator range{PresentationIndicatorKind::RangeTpo, 0, {4, 5, 6, 255}, true};
  const PresentationIndicator vp{PresentationIndicatorKind::Vp, 0, {7, 8, 9, 255}, false};
  s.indicators = {sma, range, vp};
  s.active_main_subplot = 1;
  s.weekly_session = {22, 30, 23, 15, 4, 6, true};
  s.candle_up = {1, 1, 1, 255};
  s.main_solo = true;
  s.appearance.live_price_style = 2;
  const ChartPresentation p = chart_plot_appearance_from_settings(s);
  EXPECT_EQ(p.indicators, (std::vector<PresentationIndicator>{sma, range, vp}));
  EXPECT_EQ(p.active_main_subplot, 1u);
  EXPECT_EQ(std::tuple(p.weekly_close_weekday, p.weekly_close_hour, p.weekly_close_minute, p.weekly_open_weekday,
                       p.weekly_open_hour, p.weekly_open_minute, p.hide_weekly_session_gap),
            std::tuple(std::uint8_t{4}, 22u, 30u, std::uint8_t{6}, 23u, 15u, true));
  EXPECT_EQ(p.candle_up, s.candle_up);
  EXPECT_TRUE(p.main_solo);
  EXPECT_EQ(p.appearance, s.appearance);
  EXPECT_TRUE(p.overlay_drawings.is_null() && p.panel_ui.is_null());
  EXPECT_EQ(json::parse(qv::json::write(p)).at("active_main_subplot"), 1);
}

}  // namespace
}  // namespace qv::domain
