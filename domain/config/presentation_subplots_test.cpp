#include "domain/config/presentation_subplots.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;
using testing::error_from;
using testing::kBothSources;
using testing::read_from;

constexpr const char* kRsi = R"({"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": 0.25})";
constexpr const char* kSubplotExpected = "struct PresentationSubplot with 19 elements";

TEST(PresentationSubplot, DefaultsOfAMinimalSubplot) {
  for (auto from : kBothSources) {
    auto s = read_from<PresentationSubplot>(from, kRsi);
    ASSERT_TRUE(s.has_value()) << s.error().to_string();
    EXPECT_EQ(s->kind, PresentationSubplotKind::Rsi);
    EXPECT_EQ(s->placement, PresentationSubplotPlacement::Subplot);
    EXPECT_EQ(s->view_interaction_version, 0);
    EXPECT_FALSE(s->script_instance_id.has_value());
    EXPECT_TRUE(s->visible);
    EXPECT_FALSE(s->minimized || s->maximized);
    EXPECT_EQ(s->height_ratio, 0.25f);
    EXPECT_EQ(s->y_scale, 1.0f);
    EXPECT_EQ(s->y_offset, 0.0f);
    EXPECT_EQ(s->period, 14u);
    EXPECT_EQ(s->up_color, (Rgba{46, 230, 166, 255}));
    EXPECT_EQ(s->down_color, (Rgba{255, 79, 122, 255}));
    EXPECT_EQ(s->line_color, (Rgba{90, 170, 255, 255}));
    EXPECT_EQ(s->title, "");
    EXPECT_EQ(s->metric_display, PresentationMetricDisplay::Line);
    EXPECT_EQ(s->unit, PresentationValueUnit::Usdt);
    EXPECT_EQ(s->rate_settings, PresentationRateSettings{});
    EXPECT_EQ(s->depth_settings, PresentationDepthSettings{});
  }
  const PresentationRateSettings rate;
  EXPECT_EQ(std::tuple(rate.rate_metric, rate.px_rate_metric, rate.normalization, rate.rolling_window,
                       rate.compare_same_bar_type, rate.outlier_threshold),
            std::tuple(PresentationRateMetric::VolumePerSecond, PresentationPxRateMetric::PathTicksPerSecond,
                       PresentationRateNormalization::Raw, std::uint64_t{100}, true, 2.0));
  const PresentationDepthSettings depth;
  EXPECT_EQ(depth.market, PresentationDepthMarket::FollowChart);
  EXPECT_TRUE(depth.current_venue_only);
  EXPECT_EQ(depth.selected_venues.on, (std::array<bool, 6>{true, true, true, true, false, false}));

  // Written back: 18 keys, no instance id, 1 as 1.0.
  auto one = read_from<PresentationSubplot>(testing::Source::Value,
                                            R"({"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": 1})");
  ASSERT_TRUE(one.has_value());
  const Json written = Json::parse(qv::json::write(*one));
  EXPECT_EQ(written.size(), 18u);
  EXPECT_FALSE(written.contains("script_instance_id"));
  EXPECT_NE(qv::json::write(*one).find(R"("height_ratio":1.0)"), std::string::npos);
  one->height_ratio = 0.3f;
  EXPECT_NE(qv::json::write(*one).find(R"("height_ratio":0.3,)"), std::string::npos);
}

// The required keys, in the object form and in the array form.
TEST(PresentationSubplot, RequiredFields) {
  const std::string len = std::string(", expected ") + kSubplotExpected;
  const testing::ErrorCase cases[] = {
      {R"({"kind": "Rsi", "visible": true, "height_ratio": 0.25})", "missing field `minimized`"},
      {R"({"minimized": true, "height_ratio": 0.25})", "missing field `kind`"},
      {R"({"kind": "Rsi", "visible": true, "minimized": false})", "missing field `height_ratio`"},
      {R"({"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": null})",
       "invalid type: null, expected f32"},
      {"[]", "invalid length 0" + len},
      {R"(["Volume"])", "invalid length 4" + len},
      {R"(["Volume", "main", 3, null])", "invalid length 4" + len},
      {R"(["Volume", "main", 3, null, true])", "invalid length 5" + len},
      {R"(["Volume", "main", 3, null, true, true])", "invalid length 7" + len},
      {R"(["Volume", "main", 3, null, true, true, false])", "invalid length 7" + len},
      {R"(["Volume", "main", 3, null, true, true, false, 1])", "<ok>"},
      {R"(["Volume", "main", 3, null, true, true, false, 1, 1, 0, 14, [1,2,3,4], [1,2,3,4], [1,2,3,4], "",
          "line", "usdt", {}, {}, 0])",
       "invalid length 20, expected fewer elements in array"},
      {R"({"kind": "CVD", "visible": true, "minimized": false, "height_ratio": 1})",
       "unknown variant `CVD`, expected one of `Volume`, `Rate`, `PxRate`, `Delta`, `Cvd`, `Rsi`, `Macd`, "
       "`Script`, `OpenInterest`, `Funding`, `Liquidations`, `Depth`"},
      {"null", "invalid type: null, expected struct PresentationSubplot"},
  };
  testing::expect_read_errors<PresentationSubplot>(cases);
}

TEST(PresentationSubplot, FieldValuesAndTheirErrors) {
  const std::string base = R"({"kind": "Depth", "visible": true, "minimized": false, "height_ratio": 1, )";
  struct Case {
    const char* extra;
    std::string error;
  };
  const Case cases[] = {
      {R"("placement": {"main": null})", "<ok>"},
      {R"("placement": "Main")", "unknown variant `Main`, expected `subplot` or `main`"},
      {R"("script_instance_id": null)", "<ok>"},
      {R"("script_instance_id": 7)", "invalid type: integer `7`, expected a string"},
      {R"("view_interaction_version": 256)", "invalid value: integer `256`, expected u8"},
      {R"("period": -1)", "invalid value: integer `-1`, expected usize"},
      {R"("period": 14.0)", "invalid type: floating point `14.0`, expected usize"},
      {R"("y_scale": null)", "<ok>"},
      {R"("y_offset": "0")", "invalid type: string \"0\", expected f32"},
      {R"("rate_settings": {"rolling_window": 0, "outlier_threshold": 3})", "<ok>"},
      {R"("rate_settings": {"rolling_window": -5})", "invalid value: integer `-5`, expected usize"},
      {R"("rate_settings": {"normalization": "zscore"})",
       "unknown variant `zscore`, expected one of `raw`, `z_score`, `percentile`"},
      {R"("rate_settings": {"outlier_threshold": null})", "<ok>"},
      {R"("rate_settings": [0])", "invalid type: integer `0`, expected string or map"},
      {R"("rate_settings": ["raw"])",
       "unknown variant `raw`, expected one of `volume_per_second`, `delta_per_second`, `trades_per_second`"},
      {R"("rate_settings": [{"trades_per_second": null}, "net_ticks_per_second", "percentile", 5, false, 1, 9])",
       "invalid length 7, expected fewer elements in array"},
      {R"("rate_settings": null)", "invalid type: null, expected struct PresentationRateSettings"},
      {R"("depth_settings": {"selected_venues": [1, 0]})", "invalid type: integer `1`, expected a boolean"},
      {R"("depth_settings": {"selected_venues": ["on"]})", "invalid type: string \"on\", expected a boolean"},
      {R"("depth_settings": {"selected_venues": null})", "invalid type: null, expected a sequence"},
      {R"("depth_settings": {"market": "Spot"})",
       "unknown variant `Spot`, expected one of `follow_chart`, `perpetual`, `spot`"},
      {R"("depth_settings": ["spot", false, [true], 1])", "invalid length 4, expected fewer elements in array"},
      {R"("title": null)", "invalid type: null, expected a string"},
      {R"("unit": "coin")", "<ok>"},
      {R"("unit": "USDT")", "unknown variant `USDT`, expected `usdt` or `coin`"},
      {R"("metric_display": "bars")", "unknown variant `bars`, expected one of `line`, `histogram`, `candlestick`"},
      {R"("up_color": [1, 2, 3, -4])", "invalid value: integer `-4`, expected u8"},
  };
  for (auto from : kBothSources) {
    for (const Case& c : cases) {
      EXPECT_EQ(error_from<PresentationSubplot>(from, base + c.extra + "}"), c.error)
          << c.extra << " " << testing::source_name(from);
    }
  }
  // Values are kept as read: a depth band of 200 and a window of 0 stay.
  auto r = read_from<PresentationSubplot>(testing::Source::Text,
                                          base + R"("period": 200, "rate_settings": {"rolling_window": 0}})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->period, 200u);
  EXPECT_EQ(r->rate_settings.rolling_window, 0u);
  EXPECT_NE(qv::json::write(*r).find(R"("period":200)"), std::string::npos);
}

TEST(PresentationDepthSettings, VenueSwitchArraysOfAnyLength) {
  struct Case {
    const char* venues;
    std::array<bool, 6> want;
  };
  const Case cases[] = {
      {"[false]", {false, false, false, false, false, false}},
      {"[]", {false, false, false, false, false, false}},
      {"[true]", {true, false, false, false, false, false}},
      {"[true, false, true, false, true, false, true, true]", {true, false, true, false, true, false}},
  };
  for (auto from : kBothSources) {
    for (const Case& c : cases) {
      auto d = read_from<PresentationDepthSettings>(from, std::string(R"({"selected_venues": )") + c.venues + "}");
      ASSERT_TRUE(d.has_value()) << c.venues;
      EXPECT_EQ(d->selected_venues.on, c.want) << c.venues;
    }
    auto empty = read_from<PresentationDepthSettings>(from, "[]");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, PresentationDepthSettings{});
    // Extra flags are checked, then dropped.
    EXPECT_EQ(error_from<PresentationDepthSettings>(from, R"({"selected_venues": [true, true, true, true, true, true, 1]})"),
              "invalid type: integer `1`, expected a boolean");
  }
  PresentationDepthSettings d;
  d.selected_venues.on = {false, true, false, true, false, true};
  EXPECT_EQ(qv::json::write(d),
            R"({"market":"follow_chart","current_venue_only":true,"selected_venues":[false,true,false,true,false,true]})");
}

TEST(PresentationRateSettings, EmptyFormsAndWrittenFloats) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto r = read_from<PresentationRateSettings>(from, text);
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, PresentationRateSettings{});
    }
  }
  PresentationRateSettings r;
  r.outlier_threshold = 3;
  EXPECT_EQ(qv::json::write(r),
            R"({"rate_metric":"volume_per_second","px_rate_metric":"path_ticks_per_second","normalization":"raw",)"
            R"("rolling_window":100,"compare_same_bar_type":true,"outlier_threshold":3.0})");
}

TEST(PresentationIndicator, RequiredKeysKindNamesAndTheOlderName) {
  const testing::ErrorCase cases[] = {
      {"{}", "missing field `kind`"},
      {R"({"kind": "Ema", "period": 21, "color": [255, 193, 7, 255]})", "missing field `visible`"},
      {R"({"kind": "Ema", "period": 21, "color": [255, 193, 7, 255], "visible": true, "x": 1})", "<ok>"},
      {R"(["Ema", 21, [255, 193, 7, 255], true])", "<ok>"},
      {R"(["Ema", 21, [255, 193, 7, 255]])", "invalid length 3, expected struct PresentationIndicator with 4 elements"},
      {R"(["Ema", 21, [255, 193, 7, 255], true, 0])", "invalid length 5, expected fewer elements in array"},
      {R"({"kind": "sma", "period": 1, "color": [1, 2, 3, 4], "visible": false})",
       "unknown variant `sma`, expected one of `Sma`, `Ema`, `Vwap`, `Rvwap`, `Delta`, `Bb`, `Vpvr`, `Frvp`, "
       "`Tpo`, `RangeTpo`, `SessionVp`, `Vp`, `Absorption`, `ObProfile`, `ObHeatmap`"},
      {R"({"kind": "Sma", "period": -1, "color": [1, 2, 3, 4], "visible": false})",
       "invalid value: integer `-1`, expected usize"},
      {"[]", "invalid length 0, expected struct PresentationIndicator with 4 elements"},
  };
  testing::expect_read_errors<PresentationIndicator>(cases);
  for (auto from : kBothSources) {
    auto ema = read_from<PresentationIndicator>(from, R"(["Ema", 21, [255, 193, 7, 255], true])");
    ASSERT_TRUE(ema.has_value());
    EXPECT_EQ(*ema, (PresentationIndicator{PresentationIndicatorKind::Ema, 21, {255, 193, 7, 255}, true}));
    auto old = read_from<PresentationIndicator>(
        from, R"({"kind": {"SessionVp": null}, "period": 1, "color": [1, 2, 3, 4], "visible": false})");
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->kind, PresentationIndicatorKind::RangeTpo);
    EXPECT_EQ(qv::json::write(*old), R"({"kind":"RangeTpo","period":1,"color":[1,2,3,4],"visible":false})");
  }
}

}  // namespace
}  // namespace qv::domain
