#include "app/study_defaults/study_defaults.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "domain/chart/chart_config_json.hpp"
#include "domain/chart/plot_state_test_support.hpp"

namespace qv::app {
namespace {

using domain::PresentationIndicatorKind;
using domain::PresentationSubplotKind;
using nlohmann::json;

domain::PresentationIndicator study(PresentationIndicatorKind kind, std::uint64_t period) {
  return domain::testing::indicator_entry(kind, period, false, {10, 20, 30, 255});
}

std::vector<std::string> entry_keys(const json& o) {
  std::vector<std::string> out;
  for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(IndicatorDefaults, EntriesByKind) {
  domain::PlotAppearanceState chart = domain::chart_settings_default();
  chart.indicators = {study(PresentationIndicatorKind::Sma, 3), study(PresentationIndicatorKind::Tpo, 1),
                      study(PresentationIndicatorKind::Delta, 5), study(PresentationIndicatorKind::Vp, 1),
                      study(PresentationIndicatorKind::Tpo, 2)};
  chart.tpo_settings.resize(2);
  chart.tpo_settings[1].ticks_per_row = 77;
  json defaults;  // null at first

  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Ema, false, 0);
  ASSERT_TRUE(defaults.is_object());
  EXPECT_EQ(defaults["EMA"]["color"], json::array({200, 200, 200, 255}));
  EXPECT_EQ(defaults["EMA"]["period"], 0);
  EXPECT_EQ(defaults["EMA"]["visible"], true);
  EXPECT_EQ(defaults["EMA"]["ema"], domain::chart_config_to_json(chart)["ema"]);

  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Tpo, true, 4);
  EXPECT_EQ(defaults["TPO"]["tpo"]["ticks_per_row"], 77);
  EXPECT_EQ(defaults["TPO"]["period"], 2);
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Tpo, true, 1);
  EXPECT_EQ(defaults["TPO"]["tpo"]["ticks_per_row"], 4);
  // An index of another kind, or past the end: the first study and record.
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Tpo, true, 9);
  EXPECT_EQ(defaults["TPO"]["period"], 1);
  EXPECT_EQ(defaults["TPO"]["tpo"]["ticks_per_row"], 4);

  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Delta, true, 2);
  EXPECT_EQ(entry_keys(defaults["Delta"]), (std::vector<std::string>{"color", "period", "visible"}));
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Frvp, false, 0);
  EXPECT_EQ(entry_keys(defaults["FRVP"]), (std::vector<std::string>{"color", "period", "visible"}));
  // A VP study without its record yet: the three keys only.
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Vp, true, 3);
  EXPECT_EQ(entry_keys(defaults["VP"]), (std::vector<std::string>{"color", "period", "visible"}));
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Absorption, false, 0);
  EXPECT_TRUE(defaults["吸收检测泡泡"].contains("absorption"));
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Bb, false, 0);
  EXPECT_TRUE(defaults["BB"].contains("boll"));
  EXPECT_EQ(entry_keys(defaults),
            (std::vector<std::string>{"BB", "Delta", "EMA", "FRVP", "TPO", "VP", "吸收检测泡泡"}));

  // The same kind again replaces the entry whole.
  chart.tpo_settings.clear();
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Tpo, false, 0);
  EXPECT_EQ(entry_keys(defaults["TPO"]), (std::vector<std::string>{"color", "period", "visible"}));

  for (json wrong : {json(nullptr), json::array({1, 2}), json(5)}) {
    remember_indicator_defaults(wrong, chart, PresentationIndicatorKind::Sma, false, 0);
    EXPECT_EQ(entry_keys(wrong), std::vector<std::string>{"SMA"});
  }
}

TEST(IndicatorDefaults, RememberedEntryAppliesBackOntoAChart) {
  domain::PlotAppearanceState chart = domain::chart_settings_default();
  chart.study_settings.vpvr.ticks_per_row = 12;
  chart.range_tpo_settings.resize(1);
  chart.range_tpo_settings[0].from_ms = 5;
  json defaults;
  remember_indicator_defaults(defaults, chart, PresentationIndicatorKind::Vpvr, false, 0);
  domain::PlotAppearanceState other = domain::chart_settings_default();
  other.range_tpo_settings = chart.range_tpo_settings;
  domain::apply_chart_config_json(other, *defaults_entry(defaults, "VPVR"));
  EXPECT_EQ(other.study_settings.vpvr.ticks_per_row, 12u);
  // Applying a remembered entry keeps the chart's range TPO studies.
  EXPECT_EQ(other.range_tpo_settings, chart.range_tpo_settings);
}

TEST(SubplotDefaults, LastSubplotOfTheKindWins) {
  domain::PlotAppearanceState chart = domain::chart_settings_default();
  domain::PresentationSubplot rsi14, rsi21, delta, oi;
  rsi14.kind = rsi21.kind = PresentationSubplotKind::Rsi;
  rsi14.period = 14;
  rsi21.period = 21;
  rsi21.height_ratio = std::numeric_limits<float>::quiet_NaN();
  delta.kind = PresentationSubplotKind::Delta;
  oi.kind = PresentationSubplotKind::OpenInterest;
  oi.metric_display = domain::PresentationMetricDisplay::Candlestick;
  oi.unit = domain::PresentationValueUnit::Coin;
  chart.subplots = {rsi14, delta, rsi21, oi};

  json defaults;
  remember_subplot_defaults(defaults, chart, PresentationSubplotKind::Funding);
  EXPECT_TRUE(defaults.is_null());  // not even turned into an object

  remember_subplot_defaults(defaults, chart, PresentationSubplotKind::Rsi);
  EXPECT_EQ(defaults["RSI"]["period"], 21);
  EXPECT_TRUE(defaults["RSI"]["height_ratio"].is_null());
  EXPECT_EQ(defaults["RSI"].size(), 15u);
  EXPECT_EQ(defaults["RSI"]["depth_venues"], json::array({true, true, true, true, false, false}));
  EXPECT_EQ(defaults["RSI"]["rate_normalization"], "raw");

  remember_subplot_defaults(defaults, chart, PresentationSubplotKind::Delta);
  EXPECT_EQ(defaults["Delta"].size(), 16u);
  EXPECT_EQ(defaults["Delta"]["delta"], domain::chart_config_to_json(chart)["delta"]);

  remember_subplot_defaults(defaults, chart, PresentationSubplotKind::OpenInterest);
  EXPECT_EQ(defaults["OI"]["metric_display"], "candlestick");
  EXPECT_EQ(defaults["OI"]["unit"], "coin");
}

TEST(StudyDefaultsState, RestoreAndStoreKeepTheValues) {
  StoredStudyDefaults stored{json{{"SMA", {{"period", 3}}}}, json(nullptr), json::array(), json{{"kind", "ladder"}}};
  const StudyDefaults d = restore_study_defaults(stored);
  EXPECT_EQ(d.indicators, stored.last_indicator_settings);
  EXPECT_EQ(store_study_defaults(d), stored);
  EXPECT_EQ(defaults_entry(d.indicators, "SMA")->at("period"), 3);
  EXPECT_EQ(defaults_entry(d.indicators, "EMA"), nullptr);
  EXPECT_EQ(defaults_entry(d.subplots, "RSI"), nullptr);
  EXPECT_EQ(indicator_defaults_name(PresentationIndicatorKind::RangeTpo), "Range TPO");
  EXPECT_EQ(subplot_defaults_name(PresentationSubplotKind::OpenInterest), "OI");
}

TEST(StudyDefaultsState, DrawingDefaultsRoundTrip) {
  domain::DrawingToolState tools;
  tools.keep_tool = true;
  tools.circle.radius_px = 24.0f;
  tools.circle.filled = false;
  tools.styles[domain::DrawingTool::Ray] = domain::default_drawing_style(domain::DrawingTool::Ray);
  StudyDefaults d;
  remember_drawing_defaults(d, tools);
  const StudyDefaults back = restore_study_defaults(store_study_defaults(d));
  domain::DrawingToolState restored;
  restore_drawing_defaults(restored, back);
  EXPECT_EQ(restored.keep_tool, true);
  EXPECT_EQ(restored.circle, tools.circle);
  EXPECT_EQ(restored.styles, tools.styles);
  // Nothing remembered yet: the toolbar keeps its state.
  domain::DrawingToolState untouched;
  restore_drawing_defaults(untouched, StudyDefaults{});
  EXPECT_EQ(untouched, domain::DrawingToolState{});
}

}  // namespace
}  // namespace qv::app
