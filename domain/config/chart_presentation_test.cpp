#include "domain/config/chart_presentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <random>

#include "base/json/equal.hpp"
#include "testing/record_sources.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;
using testing::error_from;
using testing::kBothSources;
using testing::read_from;

constexpr const char* kRsiSubplotText = R"({"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": 0.25})";

// Every field away from its default, one subplot of every kind, every
// enumeration variant somewhere.
ChartPresentation full_presentation() {
  ChartPresentation p;
  p.mode = ChartPresentationMode::HeikinAshi;
  p.show_volume = true;
  p.show_candles = false;
  p.show_order_components = false;
  p.candle_up = {1, 2, 3, 4};
  p.candle_down = {5, 6, 7, 8};
  p.hollow_candles = true;
  p.indicators_hidden = true;
  for (std::uint8_t k = 0; k < 14; ++k) {
    p.indicators.push_back({static_cast<PresentationIndicatorKind>(k), k * 10u, {k, 20, 30, 255}, k % 2 == 0});
  }
  for (std::uint8_t k = 0; k < 12; ++k) {
    PresentationSubplot s;
    s.kind = static_cast<PresentationSubplotKind>(k);
    s.placement = static_cast<PresentationSubplotPlacement>(k % 2);
    s.view_interaction_version = 1;
    if (s.kind == PresentationSubplotKind::Script) s.script_instance_id = "inst-7";
    s.visible = k % 3 != 0;
    s.minimized = k == 4;
    s.maximized = k == 5;
    s.height_ratio = 0.3f;
    s.y_scale = 1.5f;
    s.y_offset = -12.0f;
    s.period = s.kind == PresentationSubplotKind::Depth ? 250 : 21;
    s.up_color = {k, 1, 1, 255};
    s.down_color = {1, k, 1, 255};
    s.line_color = {1, 1, k, 128};
    s.title = k == 0 ? "成交量 \"vol\"" : "";
    s.metric_display = static_cast<PresentationMetricDisplay>(k % 3);
    s.unit = static_cast<PresentationValueUnit>(k % 2);
    s.rate_settings = {static_cast<PresentationRateMetric>(k % 3), static_cast<PresentationPxRateMetric>(k % 2),
                       static_cast<PresentationRateNormalization>(k % 3), 50u + k, k % 2 == 0, 3.0};
    s.depth_settings = {static_cast<PresentationDepthMarket>(k % 3), k % 2 == 1,
                        {{k % 2 == 0, true, false, true, false, k == 11}}};
    p.subplots.push_back(s);
  }
  p.active_main_subplot = 3;
  p.script_instances = Json::parse(R"({"version": 1, "instances": [{"id": "inst-7", "inputs": [["len", 14.0]]}]})");
  p.subplots_overlay_collapsed = true;
  p.ohlc_overlay_collapsed = true;
  p.main_solo = true;
  p.indicator_settings = Json::parse(R"({"sma": [{"period": 20, "color": [1, 2, 3, 255]}], "cvd": {"on": true}})");
  p.overlay_drawings = Json::parse(R"({"items": [], "next_id": 4, "version": 1})");
  p.panel_ui = Json::parse(R"({"b": [1, [2, 3]], "a": null})");
  p.appearance.show_grid = false;
  p.appearance.crosshair_style = 2;
  p.hide_weekly_session_gap = true;
  p.weekly_close_weekday = 9;
  p.weekly_close_hour = 99;
  p.weekly_close_minute = 59;
  p.weekly_open_weekday = 6;
  p.weekly_open_hour = 4294967295u;
  p.weekly_open_minute = 1;
  return p;
}

TEST(ChartPresentation, EmptyObjectAndEmptyArrayGiveTheDefaults) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto p = read_from<ChartPresentation>(from, text);
      ASSERT_TRUE(p.has_value()) << p.error().to_string();
      EXPECT_EQ(*p, ChartPresentation{});
    }
  }
  const ChartPresentation d;
  EXPECT_EQ(d.mode, ChartPresentationMode::Candles);
  EXPECT_TRUE(d.show_candles && d.show_order_components);
  EXPECT_FALSE(d.show_volume || d.hollow_candles || d.indicators_hidden || d.hide_weekly_session_gap);
  EXPECT_FALSE(d.subplots_overlay_collapsed || d.ohlc_overlay_collapsed || d.main_solo);
  EXPECT_TRUE(d.indicators.empty() && d.subplots.empty() && !d.active_main_subplot);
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
  for (auto from : kBothSources) {
    SCOPED_TRACE(testing::source_name(from));
    auto p = read_from<ChartPresentation>(from, R"({"mode": "HeikinAshi"})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->mode, ChartPresentationMode::HeikinAshi);
    EXPECT_EQ(read_from<ChartPresentation>(from, R"({"mode": {"Line": null}})")->mode, ChartPresentationMode::Line);

    p = read_from<ChartPresentation>(from, R"({"active_main_subplot": 2, "panel_ui": {"a": [1, [2]]},
        "weekly_close_weekday": 9, "weekly_open_hour": 24, "indicators": [], "show_volume": true,
        "other": {"x": 1}, "appearance": {}, "script_instances": {}, "mode": "HollowCandles",
        "hollow_candles": false})");
    ASSERT_TRUE(p.has_value()) << p.error().to_string();
    EXPECT_EQ(p->active_main_subplot, 2u);
    EXPECT_TRUE(qv::json::value_equal(p->panel_ui, Json::parse(R"({"a": [1, [2]]})")));
    EXPECT_EQ(p->weekly_close_weekday, 9);
    EXPECT_EQ(p->weekly_open_hour, 24u);
    EXPECT_TRUE(p->show_volume);
    EXPECT_EQ(p->mode, ChartPresentationMode::HollowCandles);
    EXPECT_FALSE(p->hollow_candles);
    EXPECT_EQ(p->script_instances, Json::object());

    p = read_from<ChartPresentation>(from, R"({"active_main_subplot": null, "panel_ui": null})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, ChartPresentation{});

    // The array form: element i is field i; missing trailing elements default.
    p = read_from<ChartPresentation>(from, R"(["Line", true, false])");
    ASSERT_TRUE(p.has_value());
    ChartPresentation want;
    want.mode = ChartPresentationMode::Line;
    want.show_volume = true;
    want.show_candles = false;
    EXPECT_EQ(*p, want);

    // The older indicator name reads as RangeTpo.
    p = read_from<ChartPresentation>(
        from, R"({"indicators": [{"kind": "SessionVp", "period": 1, "color": [1, 2, 3, 4], "visible": true}]})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->indicators.at(0).kind, PresentationIndicatorKind::RangeTpo);
  }
}

TEST(ChartPresentation, FieldValuesAndTheirErrors) {
  // The full record as an array of its 26 values, then with a 27th.
  std::string as_array = "[";
  {
    const Json obj = qv::json::to_value(full_presentation());
    bool first = true;
    for (const auto& f : {"mode", "show_volume", "show_candles", "show_order_components", "candle_up", "candle_down",
                          "hollow_candles", "indicators_hidden", "indicators", "subplots", "active_main_subplot",
                          "script_instances", "subplots_overlay_collapsed", "ohlc_overlay_collapsed", "main_solo",
                          "indicator_settings", "overlay_drawings", "panel_ui", "appearance",
                          "hide_weekly_session_gap", "weekly_close_weekday", "weekly_close_hour",
                          "weekly_close_minute", "weekly_open_weekday", "weekly_open_hour", "weekly_open_minute"}) {
      as_array += (first ? "" : ",") + obj.at(f).dump();
      first = false;
    }
  }
  const std::string array26 = as_array + "]";
  const std::string array27 = as_array + ",0]";
  for (auto from : kBothSources) {
    auto p = read_from<ChartPresentation>(from, array26);
    ASSERT_TRUE(p.has_value()) << p.error().to_string();
    EXPECT_EQ(*p, full_presentation());
  }
  const std::string bad_subplot = std::string(R"({"subplots": [)") + kRsiSubplotText +
                                  R"(, {"visible": true, "minimized": false, "height_ratio": 1}]})";
  const testing::ErrorCase cases[] = {
      {R"({"mode": "candles"})",
       "unknown variant `candles`, expected one of `Candles`, `HollowCandles`, `HeikinAshi`, `Line`, `Area`"},
      {R"({"mode": {"Line": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"mode": {}})", "invalid value: map, expected map with a single key"},
      {R"({"mode": 0})", "invalid type: integer `0`, expected string or map"},
      {R"({"active_main_subplot": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"active_main_subplot": 2.5})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"weekly_close_weekday": 300})", "invalid value: integer `300`, expected u8"},
      {R"({"weekly_open_hour": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"weekly_open_hour": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"weekly_open_minute": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"indicators": null})", "invalid type: null, expected a sequence"},
      {R"({"indicators": {}})", "invalid type: map, expected a sequence"},
      {R"({"subplots": [3]})", "invalid type: integer `3`, expected struct PresentationSubplot"},
      {bad_subplot, "missing field `kind`"},
      {R"({"show_candles": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"show_candles": null})", "invalid type: null, expected a boolean"},
      {R"({"candle_up": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      {R"({"appearance": null})", "invalid type: null, expected struct ChartPlotAppearance"},
      {R"({"appearance": {"crosshair_style": 256}})", "invalid value: integer `256`, expected u8"},
      {R"([0])", "invalid type: integer `0`, expected string or map"},
      {R"(["Line", true, true, true, [1, 2, 3, 4], [1, 2, 3, 4], false, false, [], [], null, null, false, false,
          false, null, null, null, 7])",
       "invalid type: integer `7`, expected struct ChartPlotAppearance"},
      {array27, "invalid length 27, expected fewer elements in array"},
      {"3", "invalid type: integer `3`, expected struct ChartPresentation"},
      {"null", "invalid type: null, expected struct ChartPresentation"},
  };
  testing::expect_read_errors<ChartPresentation>(cases);
}

// A repeated key fails from text; a parsed value keeps the last of them.
TEST(ChartPresentation, RepeatedKeys) {
  const char* text = R"({"mode": "Line", "mode": "Area"})";
  EXPECT_EQ(error_from<ChartPresentation>(testing::Source::Text, text), "duplicate field `mode`");
  auto p = read_from<ChartPresentation>(testing::Source::Value, text);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->mode, ChartPresentationMode::Area);
}

TEST(ChartPresentation, WrittenFormLeavesOutAbsentValuesAndReadsBackEqual) {
  const Json def = Json::parse(qv::json::write(ChartPresentation{}));
  EXPECT_EQ(def.size(), 22u);
  for (const char* key : {"active_main_subplot", "script_instances", "overlay_drawings", "panel_ui"}) {
    EXPECT_FALSE(def.contains(key)) << key;
  }
  EXPECT_TRUE(def.at("indicator_settings").is_null());

  // {} is kept and written back; SessionVp is written as RangeTpo.
  auto p = read_from<ChartPresentation>(testing::Source::Text,
      R"({"script_instances": {}, "active_main_subplot": 3,
          "indicators": [{"kind": "SessionVp", "period": 1, "color": [1, 2, 3, 4], "visible": true}]})");
  ASSERT_TRUE(p.has_value());
  const Json written = Json::parse(qv::json::write(*p));
  EXPECT_EQ(written.at("script_instances"), Json::object());
  EXPECT_EQ(written.at("active_main_subplot"), 3);
  EXPECT_EQ(written.at("indicators").at(0).at("kind"), "RangeTpo");
}

// Free-form values compare type-strictly, so a presentation whose documents
// hold 1 is not the one holding 1.0.
TEST(ChartPresentation, EqualityOfFreeFormValuesIsTypeStrict) {
  ChartPresentation a;
  ChartPresentation b;
  a.indicator_settings = Json::parse(R"({"w": 1})");
  b.indicator_settings = Json::parse(R"({"w": 1.0})");
  EXPECT_FALSE(a == b);
  b.indicator_settings = Json::parse(R"({"w": 1})");
  EXPECT_TRUE(a == b);
}

// Random presentations from a fixed seed: the counting writer gives the
// compact length, and what is written reads back equal once the floats that
// cannot be written are replaced by their defaults.
TEST(ChartPresentation, RandomRecordsCountAndReadBack) {
  std::mt19937_64 rng(5);
  auto pick = [&rng](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
  auto color = [&] { return Rgba{std::uint8_t(pick(256)), std::uint8_t(pick(256)), std::uint8_t(pick(256)),
                                 std::uint8_t(pick(256))}; };
  const float specials[] = {0.0f, -0.0f, 1e-40f, 3.4028235e38f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
  auto f32 = [&] {
    if (pick(4) == 0) return specials[pick(std::size(specials))];
    return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
  };
  const std::string texts[] = {"", "RSI", "成交量", "a\"b\\c\n", std::string("\x01\xff", 2)};
  for (int round = 0; round < 200; ++round) {
    ChartPresentation p;
    p.mode = static_cast<ChartPresentationMode>(pick(5));
    p.candle_up = color();
    for (std::uint64_t i = pick(4); i > 0; --i) {
      p.indicators.push_back({static_cast<PresentationIndicatorKind>(pick(14)), rng(), color(), pick(2) == 1});
    }
    for (std::uint64_t i = pick(4); i > 0; --i) {
      PresentationSubplot s;
      s.kind = static_cast<PresentationSubplotKind>(pick(12));
      if (pick(2)) s.script_instance_id = texts[pick(std::size(texts))];
      s.height_ratio = f32();
      s.y_scale = f32();
      s.y_offset = f32();
      s.period = rng();
      s.title = texts[pick(std::size(texts))];
      s.rate_settings.outlier_threshold = pick(3) ? std::uniform_real_distribution<double>(-1e300, 1e300)(rng)
                                                  : std::numeric_limits<double>::quiet_NaN();
      s.depth_settings.selected_venues.on[pick(6)] = pick(2) == 1;
      p.subplots.push_back(s);
    }
    if (pick(2)) p.active_main_subplot = rng();
    if (pick(2)) p.panel_ui = Json::parse(R"({"w": [1, -2, 2.5, "x", null, {"k": true}]})");
    p.appearance.watermark_size = f32();
    p.appearance.replay_stop_line.width = f32();
    p.weekly_open_hour = static_cast<std::uint32_t>(rng());

    const std::string compact = qv::json::write(p);
    ASSERT_EQ(qv::json::written_length(p), compact.size()) << compact;
    auto back = qv::json::read<ChartPresentation>(compact);
    ASSERT_TRUE(back.has_value()) << back.error().to_string() << "\n" << compact;
    EXPECT_EQ(qv::json::write(*back), compact);
    auto pretty = qv::json::read<ChartPresentation>(qv::json::write(p, qv::json::Style::Pretty));
    ASSERT_TRUE(pretty.has_value());
    EXPECT_EQ(*pretty, *back);
  }
}

TEST(ChartPresentation, GoldenTextsAndMutatedInputs) {
  qv::testing::expect_golden(ChartPresentation{}, "domain/config/testdata/chart_presentation_default");
  qv::testing::expect_golden(full_presentation(), "domain/config/testdata/chart_presentation_full");
  const std::string full = qv::testing::file_text(
      qv::testing::source_path("domain/config/testdata/chart_presentation_full.compact.json"));
  qv::testing::expect_mutations_safe<ChartPresentation>(full, 23, 600);
}

}  // namespace
}  // namespace qv::domain
