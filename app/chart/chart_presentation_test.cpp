#include "app/chart/chart_presentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value.hpp"

namespace qv::app {
namespace {

using nlohmann::json;

template <class T>
std::expected<T, qv::json::ReadError> from_value(std::string_view text) {
  return qv::json::read_value<T>(json::parse(text));
}

constexpr const char* kRsi = R"({"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": 0.25})";

TEST(ChartPresentation, EmptyObjectAndEmptyArrayGiveTheDefaults) {
  for (const char* text : {"{}", "[]"}) {
    auto p = from_value<ChartPresentation>(text);
    ASSERT_TRUE(p.has_value()) << p.error().to_string();
    EXPECT_EQ(*p, ChartPresentation{});
  }
  const ChartPresentation d;
  EXPECT_EQ(d.mode, ChartPresentationMode::Candles);
  EXPECT_TRUE(d.show_candles && d.show_order_components);
  EXPECT_FALSE(d.show_volume || d.hollow_candles || d.indicators_hidden || d.hide_weekly_session_gap);
  EXPECT_EQ(d.candle_up, (Rgba{46, 230, 166, 255}));
  EXPECT_EQ(d.candle_down, (Rgba{255, 79, 122, 255}));
  EXPECT_TRUE(d.script_instances.is_null() && d.indicator_settings.is_null() && d.overlay_drawings.is_null() &&
              d.panel_ui.is_null());
  EXPECT_EQ(d.appearance, ChartPlotAppearance{});
  EXPECT_EQ(std::tuple(d.weekly_close_weekday, d.weekly_close_hour, d.weekly_close_minute),
            std::tuple(std::uint8_t{5}, 5u, 0u));
  EXPECT_EQ(std::tuple(d.weekly_open_weekday, d.weekly_open_hour, d.weekly_open_minute),
            std::tuple(std::uint8_t{0}, 6u, 0u));
}

TEST(ChartPresentation, AcceptedForms) {
  auto p = from_value<ChartPresentation>(R"({"mode": "HeikinAshi"})");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->mode, ChartPresentationMode::HeikinAshi);
  EXPECT_EQ(from_value<ChartPresentation>(R"({"mode": {"HeikinAshi": null}})"), *p);

  p = from_value<ChartPresentation>(R"({"active_main_subplot": 2, "panel_ui": {"a": [1, [2]]},
      "weekly_close_weekday": 9, "indicators": [], "show_volume": true, "other": {"x": 1},
      "appearance": {}, "script_instances": {}})");
  ASSERT_TRUE(p.has_value()) << p.error().to_string();
  EXPECT_EQ(p->active_main_subplot, 2u);
  EXPECT_EQ(p->panel_ui, json::parse(R"({"a": [1, [2]]})"));
  EXPECT_EQ(p->weekly_close_weekday, 9);
  EXPECT_TRUE(p->show_volume);
  EXPECT_EQ(p->appearance, ChartPlotAppearance{});
  EXPECT_EQ(p->script_instances, json::object());

  p = from_value<ChartPresentation>(R"({"active_main_subplot": null, "panel_ui": 3})");
  ASSERT_TRUE(p.has_value());
  EXPECT_FALSE(p->active_main_subplot.has_value());
  EXPECT_EQ(p->panel_ui, json(3));

  p = from_value<ChartPresentation>(R"(["Line", true, false])");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->mode, ChartPresentationMode::Line);
  EXPECT_TRUE(p->show_volume);
  EXPECT_FALSE(p->show_candles);
  EXPECT_TRUE(p->show_order_components);
}

TEST(ChartPresentation, MalformedValuesFailTheWholeRecord) {
  const std::string cases[] = {
      R"({"mode": "heikinashi"})",
      R"({"mode": {"Line": 1}})",
      R"({"mode": {}})",
      R"({"active_main_subplot": -1})",
      R"({"active_main_subplot": 2.5})",
      R"({"weekly_close_weekday": 300})",
      R"({"weekly_open_hour": 2.0})",
      R"({"weekly_open_minute": 4294967296})",
      R"({"indicators": null})",
      R"({"show_candles": 1})",
      R"({"show_candles": null})",
      R"({"candle_up": [1, 2, 3]})",
      R"({"appearance": {"crosshair_style": 256}})",
      std::string(R"({"subplots": [)") + kRsi + R"(, {"visible": true, "minimized": false, "height_ratio": 1}]})",
      "3",
  };
  // 27 elements in the array form.
  std::string too_long = "[\"Candles\"";
  for (int i = 1; i < 27; ++i) too_long += ",null";
  too_long += "]";
  for (const std::string& text : cases) {
    EXPECT_FALSE(from_value<ChartPresentation>(text).has_value()) << text;
  }
  EXPECT_FALSE(from_value<ChartPresentation>(too_long).has_value());
}

TEST(PresentationIndicator, RequiredKeysKindNamesAndTheOlderName) {
  auto missing = from_value<PresentationIndicator>("{}");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().to_string().find("missing field `kind`"), std::string::npos);

  auto ema = from_value<PresentationIndicator>(
      R"({"kind": "Ema", "period": 21, "color": [255, 255, 255, 255], "visible": true})");
  ASSERT_TRUE(ema.has_value());
  EXPECT_EQ(*ema, (PresentationIndicator{PresentationIndicatorKind::Ema, 21, {255, 255, 255, 255}, true}));

  auto old = from_value<PresentationIndicator>(
      R"({"kind": "SessionVp", "period": 1, "color": [1, 2, 3, 4], "visible": false})");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->kind, PresentationIndicatorKind::RangeTpo);
  EXPECT_EQ(qv::json::write(*old), R"({"kind":"RangeTpo","period":1,"color":[1,2,3,4],"visible":false})");

  EXPECT_FALSE(from_value<PresentationIndicator>(
                   R"({"kind": "sma", "period": 1, "color": [1, 2, 3, 4], "visible": false})")
                   .has_value());
  EXPECT_FALSE(from_value<PresentationIndicator>(R"(["Sma", 1, [1, 2, 3, 4]])").has_value());
}

TEST(PresentationSubplot, DefaultsOfAMinimalSubplot) {
  auto s = from_value<PresentationSubplot>(kRsi);
  ASSERT_TRUE(s.has_value()) << s.error().to_string();
  EXPECT_EQ(s->kind, PresentationSubplotKind::Rsi);
  EXPECT_EQ(s->placement, PresentationSubplotPlacement::Subplot);
  EXPECT_EQ(s->view_interaction_version, 0);
  EXPECT_FALSE(s->script_instance_id.has_value());
  EXPECT_FALSE(s->maximized);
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

  auto rate = from_value<PresentationRateSettings>("{}");
  ASSERT_TRUE(rate.has_value());
  EXPECT_EQ(std::tuple(rate->rate_metric, rate->px_rate_metric, rate->normalization, rate->rolling_window,
                       rate->compare_same_bar_type, rate->outlier_threshold),
            std::tuple(PresentationRateMetric::VolumePerSecond, PresentationPxRateMetric::PathTicksPerSecond,
                       PresentationRateNormalization::Raw, std::uint64_t{100}, true, 2.0));
  auto depth = from_value<PresentationDepthSettings>("{}");
  ASSERT_TRUE(depth.has_value());
  EXPECT_EQ(depth->market, PresentationDepthMarket::FollowChart);
  EXPECT_TRUE(depth->current_venue_only);
  EXPECT_EQ(depth->selected_venues.on, (std::array<bool, 6>{true, true, true, true, false, false}));

  auto a = from_value<PresentationSubplot>(R"(["Volume", "main", 3, null, true, true, false, 1])");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->placement, PresentationSubplotPlacement::Main);
  EXPECT_EQ(a->height_ratio, 1.0f);
  EXPECT_FALSE(from_value<PresentationSubplot>(R"(["Volume", "main", 3, null, true, true, false])").has_value());
}

TEST(PresentationSubplot, FieldReadingTable) {
  const std::string base = R"({"kind": "Depth", "visible": true, "minimized": false, "height_ratio": 1, )";
  struct Case {
    const char* extra;
    bool ok;
  };
  const Case cases[] = {
      {R"("placement": {"main": null})", true},
      {R"("placement": "Main")", false},
      {R"("script_instance_id": null)", true},
      {R"("script_instance_id": 7)", false},
      {R"("view_interaction_version": 256)", false},
      {R"("rate_settings": {"rolling_window": 0, "outlier_threshold": 3})", true},
      {R"("rate_settings": {"rolling_window": -5})", false},
      {R"("rate_settings": {"normalization": "zscore"})", false},
      {R"("depth_settings": {"selected_venues": [1, 0]})", false},
      {R"("depth_settings": {"selected_venues": null})", false},
      {R"("title": null)", false},
      {R"("unit": "coin")", true},
  };
  for (const Case& c : cases) {
    auto s = from_value<PresentationSubplot>(base + c.extra + "}");
    EXPECT_EQ(s.has_value(), c.ok) << c.extra;
  }
  auto r = from_value<PresentationSubplot>(base + R"("rate_settings": {"outlier_threshold": 3}})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->rate_settings.outlier_threshold, 3.0);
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
  for (const Case& c : cases) {
    auto d = from_value<PresentationDepthSettings>(std::string(R"({"selected_venues": )") + c.venues + "}");
    ASSERT_TRUE(d.has_value()) << c.venues;
    EXPECT_EQ(d->selected_venues.on, c.want) << c.venues;
  }
  PresentationDepthSettings d;
  d.selected_venues.on = {false, true, false, true, false, true};
  EXPECT_EQ(qv::json::write(d),
            R"({"market":"follow_chart","current_venue_only":true,"selected_venues":[false,true,false,true,false,true]})");
}

TEST(ChartPresentation, WrittenFormLeavesOutAbsentValuesAndReadsBackEqual) {
  const json def = json::parse(qv::json::write(ChartPresentation{}));
  EXPECT_EQ(def.size(), 22u);
  for (const char* key : {"active_main_subplot", "script_instances", "overlay_drawings", "panel_ui"}) {
    EXPECT_FALSE(def.contains(key)) << key;
  }
  EXPECT_TRUE(def.at("indicator_settings").is_null());

  ChartPresentation p;
  p.mode = ChartPresentationMode::Area;
  p.indicators = {{PresentationIndicatorKind::ObHeatmap, 3, {1, 2, 3, 4}, true}};
  auto sub = from_value<PresentationSubplot>(kRsi);
  ASSERT_TRUE(sub.has_value());
  sub->script_instance_id = "s-1";
  sub->title = "RSI \"14\"";
  p.subplots = {*sub, *sub};
  p.active_main_subplot = 0;
  p.script_instances = json::object();
  p.indicator_settings = json::parse(R"({"sma": [{"period": 20}]})");
  p.overlay_drawings = json::array({1, "x"});
  p.panel_ui = json::parse(R"({"b": 1, "a": null})");
  p.appearance.show_grid = false;
  p.weekly_close_weekday = 9;
  p.weekly_open_hour = 99;
  for (auto style : {qv::json::Style::Compact, qv::json::Style::Pretty}) {
    const std::string text = qv::json::write(p, style);
    auto back = qv::json::read<ChartPresentation>(text);
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, p);
    auto from_parsed = qv::json::read_value<ChartPresentation>(json::parse(text));
    ASSERT_TRUE(from_parsed.has_value());
    EXPECT_EQ(*from_parsed, p);
  }
  const json written = json::parse(qv::json::write(p));
  EXPECT_EQ(written.at("script_instances"), json::object());
  EXPECT_EQ(written.at("subplots").at(0).at("script_instance_id"), "s-1");
  EXPECT_FALSE(json::parse(qv::json::write(PresentationSubplot{})).contains("script_instance_id"));
}

}  // namespace
}  // namespace qv::app
