#include "domain/config/chart_appearance.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "testing/record_sources.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;
using testing::error_from;
using testing::kBothSources;
using testing::read_from;

std::expected<ChartPlotAppearance, qv::json::ReadError> from_value(std::string_view text) {
  return qv::json::read_value<ChartPlotAppearance>(Json::parse(text));
}

// Every field away from its default.
ChartPlotAppearance full_appearance() {
  ChartPlotAppearance a;
  a.show_grid = false;
  a.custom_background = true;
  a.background_color = {1, 2, 3, 4};
  a.background_image_path = "/home/u/\"bg\".png";
  a.background_image_opacity = 0.5f;
  a.show_watermark = false;
  a.watermark_opacity = 0.3f;
  a.watermark_size = 40.0f;
  a.crosshair_color = {10, 20, 30, 40};
  a.crosshair_width = 2.0f;
  a.crosshair_style = 9;
  a.crosshair_horizontal_extent = 1;
  a.show_live_price_line = false;
  a.live_price_color = {50, 60, 70, 80};
  a.live_price_width = 0.1f;
  a.live_price_style = 2;
  a.order_lines.entry = {{1, 1, 1, 1}, 3.0f, 1};
  a.order_lines.target = {{2, 2, 2, 2}, 0.0f, 2};
  a.order_lines.stop = {{3, 3, 3, 3}, -1.0f, 255};
  a.order_line_extent = 2;
  a.replay_stop_line = {{4, 5, 6, 7}, 1.5f, 0};
  return a;
}

TEST(ChartPlotAppearance, EmptyObjectAndArrayGiveEveryDefault) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto r = read_from<ChartPlotAppearance>(from, text);
      ASSERT_TRUE(r.has_value()) << text << " " << testing::source_name(from);
      EXPECT_EQ(*r, ChartPlotAppearance{});
    }
  }
  const ChartPlotAppearance def;
  const ChartPlotAppearance* a = &def;
  EXPECT_TRUE(a->show_grid);
  EXPECT_FALSE(a->custom_background);
  EXPECT_EQ(a->background_color, (Rgba{12, 12, 16, 255}));
  EXPECT_EQ(a->background_image_path, "");
  EXPECT_FLOAT_EQ(a->background_image_opacity, 0.18f);
  EXPECT_TRUE(a->show_watermark);
  EXPECT_FLOAT_EQ(a->watermark_opacity, 0.14f);
  EXPECT_FLOAT_EQ(a->watermark_size, 22.0f);
  EXPECT_EQ(a->crosshair_color, (Rgba{255, 255, 255, 140}));
  EXPECT_EQ(a->crosshair_width, 1.0f);
  EXPECT_EQ(a->crosshair_style, 1);
  EXPECT_EQ(a->crosshair_horizontal_extent, 0);
  EXPECT_TRUE(a->show_live_price_line);
  EXPECT_EQ(a->live_price_color, (Rgba{255, 193, 7, 255}));
  EXPECT_EQ(a->live_price_width, 1.0f);
  EXPECT_EQ(a->live_price_style, 0);
  EXPECT_EQ(a->order_lines.entry, (OrderLinePlotStyle{{45, 125, 255, 255}, 1.25f, 0}));
  EXPECT_EQ(a->order_lines.target, (OrderLinePlotStyle{{46, 176, 108, 255}, 1.25f, 1}));
  EXPECT_EQ(a->order_lines.stop, (OrderLinePlotStyle{{232, 133, 48, 255}, 1.25f, 0}));
  EXPECT_EQ(a->order_line_extent, 0);
  EXPECT_EQ(a->replay_stop_line, (OrderLinePlotStyle{{96, 164, 255, 190}, 1.0f, 2}));
  EXPECT_EQ(OrderLinePlotStyle{}, (OrderLinePlotStyle{{45, 125, 255, 255}, 1.25f, 0}));
}

// An absent line takes the default of its place; a line given as an object
// takes the per-line defaults for the keys it lacks.
TEST(ChartPlotAppearance, NestedLineDefaultsDependOnPlace) {
  const OrderLinePlotStyle plain{{45, 125, 255, 255}, 1.25f, 0};
  const ChartPlotAppearance def;
  for (auto from : kBothSources) {
  auto from_value = [from](std::string_view text) { return read_from<ChartPlotAppearance>(from, text); };

  auto a = from_value(R"({"order_lines": {}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->order_lines, def.order_lines);

  a = from_value(R"({"order_lines": {"target": {}}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->order_lines.target, plain);
  EXPECT_EQ(a->order_lines.entry, def.order_lines.entry);
  EXPECT_EQ(a->order_lines.stop, def.order_lines.stop);

  a = from_value(R"({"replay_stop_line": {"width": 2}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->replay_stop_line, (OrderLinePlotStyle{{45, 125, 255, 255}, 2.0f, 0}));

  a = from_value(R"({"replay_stop_line": {}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->replay_stop_line, plain);

  a = from_value(R"({"order_lines": {"entry": {"style": 2}, "extra": 1}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->order_lines.entry.style, 2);
  EXPECT_EQ(a->order_lines.target, def.order_lines.target);

  // Styles in array form inside an appearance in object form, and the other way round.
  a = from_value(R"({"order_lines": [[[255, 0, 0, 255], 2], [], {"style": 1}]})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->order_lines.entry, (OrderLinePlotStyle{{255, 0, 0, 255}, 2.0f, 0}));
  EXPECT_EQ(a->order_lines.target, plain);
  EXPECT_EQ(a->order_lines.stop, (OrderLinePlotStyle{{45, 125, 255, 255}, 1.25f, 1}));
  }
}

TEST(ChartPlotAppearance, ValuesReadAsGivenAndUnknownOrMiscasedKeysIgnored) {
  for (auto from : kBothSources) {
  auto from_value = [from](std::string_view text) { return read_from<ChartPlotAppearance>(from, text); };
  auto a = from_value(R"({"crosshair_style": 7, "watermark_size": 30, "crosshair_width": 2,
                         "background_image_path": "", "Show_Grid": false, "x": {"y": [1]}, "x": 2})");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->crosshair_style, 7);
  EXPECT_EQ(a->watermark_size, 30.0f);
  EXPECT_EQ(a->crosshair_width, 2.0f);
  EXPECT_NE(qv::json::write(*a).find(R"("crosshair_width":2.0,)"), std::string::npos);
  EXPECT_TRUE(a->show_grid);

  a = from_value("[true, true]");
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->show_grid);
  EXPECT_TRUE(a->custom_background);
  a->custom_background = false;
  EXPECT_EQ(*a, ChartPlotAppearance{});

  a = from_value("[false]");
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->show_grid);

  a = from_value("[]");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, ChartPlotAppearance{});
  }
}

// Each value is read by its field's type, the same from text and from a
// parsed value; a failure anywhere fails the whole record.
TEST(ChartPlotAppearance, FieldValuesAndTheirErrors) {
  const std::string twenty =
      R"([true,false,[1,2,3,4],"",0.5,true,0.1,20,[1,2,3,4],1,1,0,true,[1,2,3,4],1,0,{},0,{},5])";
  const testing::ErrorCase cases[] = {
      {R"({"crosshair_style": 3})", "<ok>"},
      {R"({"crosshair_style": 1.0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"crosshair_style": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"crosshair_style": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"order_line_extent": 1.5})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"watermark_size": "30"})", "invalid type: string \"30\", expected f32"},
      {R"({"watermark_size": 1e39})", "invalid value: floating point `1e+39`, expected f32"},
      {R"({"background_image_path": null})", "invalid type: null, expected a string"},
      {R"({"background_image_path": ""})", "<ok>"},
      {R"({"live_price_color": [255, 193, 7]})", "invalid length 3, expected an array of length 4"},
      {R"({"live_price_color": [255, 193, 7, 255, 0]})", "invalid length 5, expected fewer elements in array"},
      {R"({"background_color": [12, 12, 16, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"background_color": [12, 12, 16.5, 255]})", "invalid type: floating point `16.5`, expected u8"},
      {R"({"background_color": "#0c0c10"})", "invalid type: string \"#0c0c10\", expected an array of length 4"},
      {R"({"show_grid": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"show_grid": null})", "invalid type: null, expected a boolean"},
      {R"({"order_lines": {"stop": {"width": "wide"}}})", "invalid type: string \"wide\", expected f32"},
      {R"({"order_lines": 3})", "invalid type: integer `3`, expected struct OrderLinePlotAppearance"},
      {R"({"replay_stop_line": null})", "invalid type: null, expected struct OrderLinePlotStyle"},
      {R"({"replay_stop_line": [[1, 2, 3, 4], 1, 0, 1]})", "invalid length 4, expected fewer elements in array"},
      {R"({"replay_stop_line": {"style": 256}})", "invalid value: integer `256`, expected u8"},
      {R"({"replay_stop_line": {"width": -1}})", "<ok>"},
      {twenty, "invalid length 20, expected fewer elements in array"},
      {"3", "invalid type: integer `3`, expected struct ChartPlotAppearance"},
      {"null", "invalid type: null, expected struct ChartPlotAppearance"},
      {R"("grid")", "invalid type: string \"grid\", expected struct ChartPlotAppearance"},
  };
  testing::expect_read_errors<ChartPlotAppearance>(cases);
}

// Earlier writers wrote a non-finite float as null: it reads as the field's
// default. A non-finite float is written as the default, never as null.
TEST(ChartPlotAppearance, NonFiniteFloatsNeverReachTheText) {
  for (auto from : kBothSources) {
    auto a = read_from<ChartPlotAppearance>(
        from, R"({"watermark_size": null, "order_lines": {"target": {"width": null}}, "crosshair_width": 3})");
    ASSERT_TRUE(a.has_value()) << testing::source_name(from);
    EXPECT_EQ(a->watermark_size, 22.0f);
    EXPECT_EQ(a->order_lines.target.width, 1.25f);
    EXPECT_EQ(a->crosshair_width, 3.0f);
  }
  ChartPlotAppearance a;
  a.crosshair_width = std::numeric_limits<float>::quiet_NaN();
  a.replay_stop_line.width = std::numeric_limits<float>::infinity();
  EXPECT_EQ(a, a);  // NaN equals NaN in records
  const std::string text = qv::json::write(a);
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  auto back = qv::json::read<ChartPlotAppearance>(text);
  ASSERT_TRUE(back.has_value());
  // Each float takes the default of its own field: the line style's width.
  ChartPlotAppearance want;
  want.replay_stop_line.width = OrderLinePlotStyle{}.width;
  EXPECT_EQ(*back, want);
}

TEST(ChartPlotAppearance, RepeatedKeyFailsInTextAndTheLastWinsInAParsedValue) {
  // Even when both values are equal, and inside a nested record.
  EXPECT_EQ(error_from<ChartPlotAppearance>(testing::Source::Text, R"({"show_watermark": true, "show_watermark": true})"),
            "duplicate field `show_watermark`");
  EXPECT_EQ(error_from<ChartPlotAppearance>(testing::Source::Text, R"({"order_lines": {"stop": {}, "stop": []}})"),
            "duplicate field `stop`");

  auto value = from_value(R"({"show_grid": true, "show_grid": false})");
  ASSERT_TRUE(value.has_value());
  EXPECT_FALSE(value->show_grid);
}

TEST(ChartPlotAppearance, WritesEveryKeyInOrderAndReadsBackEqual) {
  ChartPlotAppearance a;
  EXPECT_EQ(qv::json::write(a),
            R"({"show_grid":true,"custom_background":false,"background_color":[12,12,16,255],)"
            R"("background_image_path":"","background_image_opacity":0.18,"show_watermark":true,)"
            R"("watermark_opacity":0.14,"watermark_size":22.0,"crosshair_color":[255,255,255,140],)"
            R"("crosshair_width":1.0,"crosshair_style":1,"crosshair_horizontal_extent":0,)"
            R"("show_live_price_line":true,"live_price_color":[255,193,7,255],"live_price_width":1.0,)"
            R"("live_price_style":0,"order_lines":{"entry":{"color":[45,125,255,255],"width":1.25,"style":0},)"
            R"("target":{"color":[46,176,108,255],"width":1.25,"style":1},)"
            R"("stop":{"color":[232,133,48,255],"width":1.25,"style":0}},"order_line_extent":0,)"
            R"("replay_stop_line":{"color":[96,164,255,190],"width":1.0,"style":2}})");

  a.custom_background = true;
  a.background_color = {1, 2, 3, 4};
  a.background_image_path = "/tmp/\"bg\".png";
  a.watermark_size = 0.1f;
  a.crosshair_style = 9;
  a.order_line_extent = 1;
  a.order_lines.target = {{7, 8, 9, 10}, 0.0f, 2};
  a.replay_stop_line.width = 3.5f;
  for (auto style : {qv::json::Style::Compact, qv::json::Style::Pretty}) {
    auto back = qv::json::read<ChartPlotAppearance>(qv::json::write(a, style));
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, a);
  }
}

TEST(ChartPlotAppearance, GoldenTextsAndMutatedInputs) {
  qv::testing::expect_golden(ChartPlotAppearance{}, "domain/config/testdata/chart_appearance_default");
  qv::testing::expect_golden(full_appearance(), "domain/config/testdata/chart_appearance_full");
  const std::string full =
      qv::testing::file_text(qv::testing::source_path("domain/config/testdata/chart_appearance_full.pretty.json"));
  qv::testing::expect_mutations_safe<ChartPlotAppearance>(full, 17, 1500);
}

}  // namespace
}  // namespace qv::domain
