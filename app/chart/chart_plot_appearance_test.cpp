#include "app/chart/chart_plot_appearance.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value.hpp"

namespace qv::app {
namespace {

using nlohmann::json;

std::expected<ChartPlotAppearance, qv::json::ReadError> from_value(std::string_view text) {
  return qv::json::read_value<ChartPlotAppearance>(json::parse(text));
}

TEST(ChartPlotAppearance, EmptyObjectGivesEveryDefault) {
  auto a = qv::json::read<ChartPlotAppearance>("{}");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(*a, order_line_plot_appearance_default());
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
}

// An absent line takes the default of its place; a line given as an object
// takes the per-line defaults for the keys it lacks.
TEST(ChartPlotAppearance, NestedLineDefaultsDependOnPlace) {
  const OrderLinePlotStyle plain{{45, 125, 255, 255}, 1.25f, 0};
  const ChartPlotAppearance def;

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
}

TEST(ChartPlotAppearance, ValuesReadAsGivenAndUnknownOrMiscasedKeysIgnored) {
  auto a = from_value(R"({"crosshair_style": 7, "watermark_size": 30, "crosshair_width": 2,
                         "background_image_path": "", "Show_Grid": false, "x": {"y": [1]}})");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->crosshair_style, 7);
  EXPECT_EQ(a->watermark_size, 30.0f);
  EXPECT_EQ(a->crosshair_width, 2.0f);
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

TEST(ChartPlotAppearance, MalformedValuesFailTheWholeRecord) {
  const char* cases[] = {
      R"({"crosshair_style": 1.0})",
      R"({"crosshair_style": 256})",
      R"({"crosshair_style": -1})",
      R"({"order_line_extent": 1.5})",
      R"({"watermark_size": "30"})",
      R"({"watermark_size": null})",
      R"({"background_image_path": null})",
      R"({"live_price_color": [255, 193, 7]})",
      R"({"live_price_color": [255, 193, 7, 255, 0]})",
      R"({"background_color": [12, 12, 16, 256]})",
      R"({"background_color": "#0c0c10"})",
      R"({"show_grid": 1})",
      R"({"order_lines": {"stop": {"width": "wide"}}})",
      R"({"order_lines": 3})",
      "[true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, "
      "true, true, true]",
      "3",
      "null",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(from_value(text).has_value()) << text;
  }
  auto too_long = from_value(
      "[true,false,[1,2,3,4],\"\",0.5,true,0.1,20,[1,2,3,4],1,1,0,true,[1,2,3,4],1,0,{},0,{},5]");
  ASSERT_FALSE(too_long.has_value());
  EXPECT_NE(too_long.error().to_string().find("invalid length 20"), std::string::npos)
      << too_long.error().to_string();
}

TEST(ChartPlotAppearance, RepeatedKeyFailsInTextAndTheLastWinsInAParsedValue) {
  auto text = qv::json::read<ChartPlotAppearance>(R"({"show_grid": true, "show_grid": false})");
  ASSERT_FALSE(text.has_value());
  EXPECT_NE(text.error().to_string().find("duplicate field `show_grid`"), std::string::npos);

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

}  // namespace
}  // namespace qv::app
