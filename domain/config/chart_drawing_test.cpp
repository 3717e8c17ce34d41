#include "domain/config/chart_drawing.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <random>
#include <string>

#include "domain/config/drawing_settings.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;

std::optional<ChartDrawing> drawing(std::string_view text) { return ChartDrawing::from_value(Json::parse(text)); }

TEST(ChartDrawing, PositionWithOnePointTakesEveryDefault) {
  auto d = drawing(R"({"kind": "position", "points": [[1, 2]]})");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->kind, DrawingTool::PositionLong);
  EXPECT_EQ(d->points, (std::vector<DrawingPoint>{{1.0, 2.0}}));
  EXPECT_EQ(d->id, 0u);
  EXPECT_FALSE(d->target || d->is_long || d->text);
  EXPECT_FALSE(d->hidden || d->locked);
  EXPECT_EQ(d->style, DrawingStyle{});
  EXPECT_EQ(d->label, DrawingLabel{});
  EXPECT_EQ(d->label.font_size, 12.0f);
  EXPECT_EQ(d->label.color, (Rgba{244, 240, 250, 255}));
  EXPECT_FALSE(d->label.visible);
  EXPECT_EQ(d->label.placement, LabelPlacement::TopCenter);
  EXPECT_FALSE(d->fib || d->frvp || d->range_tpo || d->avwap || d->position || d->circle);
}

TEST(ChartDrawing, KindDecidesWhetherThereIsADrawing) {
  struct Case {
    const char* text;
    std::optional<DrawingTool> kind;
  };
  const Case cases[] = {
      {R"({"kind": "trend_line"})", DrawingTool::TrendLine},
      {R"({"kind": "circle"})", DrawingTool::Circle},
      {R"({"kind": "position_short"})", DrawingTool::PositionShort},
      {R"({"kind": "Trend_Line"})", std::nullopt},
      {R"({"kind": ""})", std::nullopt},
      {R"({"kind": 3})", std::nullopt},
      {R"({"kind": null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([{"kind": "ray"}])", std::nullopt},
      {R"("ray")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    auto d = drawing(c.text);
    EXPECT_EQ(d.has_value(), c.kind.has_value()) << c.text;
    if (d && c.kind) EXPECT_EQ(d->kind, *c.kind) << c.text;
  }
}

// A key of another JSON type (null included) leaves its default.
TEST(ChartDrawing, EachKeyTakesOnlyItsForm) {
  struct Case {
    const char* fields;
    std::function<void(ChartDrawing&)> want;
  };
  const Case cases[] = {
      {R"("points": [[1], [3, "x"], 5, [3, 4, 5], [-1.5, 2], {"t": 1}])",
       [](ChartDrawing& d) { d.points = {{3, 4}, {-1.5, 2}}; }},
      {R"("points": {"a": [1, 2]})", [](ChartDrawing&) {}},
      {R"("id": -3)", [](ChartDrawing&) {}},
      {R"("id": 2.5)", [](ChartDrawing&) {}},
      {R"("id": 2.0)", [](ChartDrawing&) {}},
      {R"("id": 18446744073709551615)", [](ChartDrawing& d) { d.id = 18446744073709551615u; }},
      {R"("target": -2)", [](ChartDrawing& d) { d.target = -2.0; }},
      {R"("target": "5")", [](ChartDrawing&) {}},
      {R"("long": null)", [](ChartDrawing&) {}},
      {R"("long": false)", [](ChartDrawing& d) { d.is_long = false; }},
      {R"("text": "注释")", [](ChartDrawing& d) { d.text = "注释"; }},
      {R"("text": 1)", [](ChartDrawing&) {}},
      {R"("hidden": true, "locked": 1)", [](ChartDrawing& d) { d.hidden = true; }},
      {R"("label": {"color": [1, 2, 3]})", [](ChartDrawing&) {}},
      {R"("label": {"color": [256, 0, 0, 255]})", [](ChartDrawing& d) { d.label.color = {255, 0, 0, 255}; }},
      {R"("label": {"color": [255.0, 0, 0, 255]})", [](ChartDrawing&) {}},
      {R"("label": {"color": [255, -1, 0, 255]})", [](ChartDrawing&) {}},
      {R"("label": {"placement": "middle"})", [](ChartDrawing&) {}},
      {R"("label": {"placement": "right_center", "visible": true, "text": "a", "font_size": 14})",
       [](ChartDrawing& d) {
         d.label.placement = LabelPlacement::RightCenter;
         d.label.visible = true;
         d.label.text = "a";
         d.label.font_size = 14.0f;
       }},
      {R"("label": {"font_size": 1e39})", [](ChartDrawing&) {}},
      {R"("label": "big")", [](ChartDrawing&) {}},
      {R"("style": 5)", [](ChartDrawing&) {}},
      {R"("style": {"stroke_width": 3, "line_style": "dotted"})",
       [](ChartDrawing& d) {
         d.style.stroke_width = 3.0f;
         d.style.line_style = LineStyle::Dotted;
       }},
      {R"("fib": [1])", [](ChartDrawing&) {}},
      {R"("fib": {})", [](ChartDrawing& d) { d.fib = default_fib_levels(); }},
      {R"("circle": {"radius_px": 4}, "position": null)",
       [](ChartDrawing& d) {
         d.circle = CircleToolSettings{};
         d.circle->radius_px = 4.0f;
       }},
      {R"("range_tpo": {}, "avwap": {}, "frvp": {}, "position": {})",
       [](ChartDrawing& d) {
         d.range_tpo = RangeTpoToolSettings{};
         d.avwap = AnchoredVwapSettings{};
         d.frvp = frvp_settings_from_json(Json::object());
         d.position = PositionToolSettings{};
       }},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"kind": "ray", )") + c.fields + "}";
    auto d = drawing(text);
    ASSERT_TRUE(d.has_value()) << text;
    ChartDrawing want;
    want.kind = DrawingTool::Ray;
    c.want(want);
    EXPECT_TRUE(*d == want) << text;
  }
}

TEST(ChartDrawing, BandsAndLevelsNeedEveryKey) {
  const Json band = Json::parse(R"({"visible": true, "multiplier": 2, "line_color": [1, 2, 3, 4],
      "line_style": "dashed", "line_width": 2, "fill_enabled": false, "fill_color": [5, 6, 7, 8],
      "fill_opacity": 0.2})");
  ASSERT_TRUE(vwap_band_from_json(band).has_value());
  for (auto [key, value] : {std::pair<const char*, Json>{"line_style", "Dashed"},
                            {"line_width", 2.0},
                            {"line_width", -1},
                            {"fill_opacity", nullptr}}) {
    Json b = band;
    b[key] = value;
    EXPECT_FALSE(vwap_band_from_json(b).has_value()) << key << " " << value;
  }
  Json no_opacity = band;
  no_opacity.erase("fill_opacity");
  EXPECT_FALSE(vwap_band_from_json(no_opacity).has_value());
  Json wide = band;
  wide["line_width"] = 4294967296u;
  EXPECT_EQ(vwap_band_from_json(wide)->line_width, 4294967295u);

  EXPECT_TRUE(fib_level_from_json(Json::parse(R"({"ratio": 0.5, "enabled": true, "color": [1, 2, 3, 4]})")));
  EXPECT_FALSE(fib_level_from_json(Json::parse(R"({"ratio": 0.5, "enabled": 1, "color": [1, 2, 3, 4]})")));

  // A drawing keeps the bands and levels that read, in order.
  Json avwap = Json::object();
  avwap["bands"] = Json::array({band, no_opacity, band});
  Json d = Json::parse(R"({"kind": "anchored_vwap"})");
  d["avwap"] = avwap;
  auto read = ChartDrawing::from_value(d);
  ASSERT_TRUE(read && read->avwap);
  EXPECT_EQ(read->avwap->bands.size(), 2u);
}

TEST(ChartDrawings, ListKeepsReadableDrawingsAndRaisesTheLastId) {
  auto list = ChartDrawings::from_value(Json::parse(R"({"version": 1, "next_id": 4, "items": [
      {"id": 2, "kind": "ray"}, {"id": 9, "kind": "nope"}, 7, {"id": 7, "kind": "text", "text": "t"}, null]})"));
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].kind, DrawingTool::Ray);
  EXPECT_EQ(list.items[1].id, 7u);
  EXPECT_EQ(list.next_id, 7u);
  for (const char* text : {"null", "[]", R"({"items": {}})", R"({"items": null, "next_id": -1})"}) {
    EXPECT_EQ(ChartDrawings::from_value(Json::parse(text)), ChartDrawings{}) << text;
  }
}

// A corpus of drawings, then fixed-seed mutations of it: the reader never
// fails, and every drawing it keeps has a tool of its own.
TEST(ChartDrawings, MalformedDrawingsNeverStopTheRead) {
  const std::string corpus = R"({"version": 1, "next_id": 12, "items": [
    {"id": 1, "kind": "trend_line", "points": [[1700000000000, 100.5], [1700000060000, 101]], "style":
      {"color": [168, 85, 247, 255], "stroke_width": 2, "line_style": "dashed", "arrow_size": 99}},
    {"id": 2, "kind": "fibonacci", "points": [[1, 2], [3, 4]], "fib": {"levels": [{"ratio": 0.5, "enabled": true,
      "color": [1, 2, 3, 4]}, {"ratio": "x"}], "reverse": true}},
    {"id": 3, "kind": "anchored_vwap", "avwap": {"bands": [{"visible": true}], "va_extension": {"extend_mode":
      "first_touch", "vwap_line": {"width": 4294967297}}}},
    {"id": 4, "kind": "range_tpo", "range_tpo": {"block_size": "15m", "ticks_per_row": 0}},
    {"id": 5, "kind": "position_short", "target": 99.5, "long": false, "position": {"risk_reward": 3}},
    {"id": 6, "kind": "anchored_vp", "frvp": {"fill_mode": "delta", "width_pct": 500}},
    {"id": 7, "kind": "circle", "circle": {"radius_px": 1e39}, "label": {"text": "c", "visible": true}},
    {"id": 8, "kind": "text", "text": "标注", "label": {"placement": "bottom_right", "color": [300, 0, 0, 255]}}
  ]})";
  auto whole = ChartDrawings::from_value(Json::parse(corpus));
  EXPECT_EQ(whole.items.size(), 8u);
  EXPECT_EQ(whole.items[0].style.arrow_size, kMaxArrowSize);
  EXPECT_EQ(whole.items[6].circle->radius_px, CircleToolSettings{}.radius_px);
  EXPECT_EQ(whole.items[7].label.color, (Rgba{255, 0, 0, 255}));

  std::mt19937 rng(31);
  int parsed = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string input = qv::testing::mutate_json_text(corpus, rng);
    const Json value = Json::parse(input, nullptr, false);
    if (value.is_discarded()) continue;
    ++parsed;
    const ChartDrawings list = ChartDrawings::from_value(value);
    for (const ChartDrawing& d : list.items) {
      EXPECT_NE(d.kind, DrawingTool::Select) << input;
      EXPECT_NE(d.kind, DrawingTool::None) << input;
      EXPECT_LE(d.id, list.next_id) << input;
    }
  }
  EXPECT_GT(parsed, 100);
}

}  // namespace
}  // namespace qv::domain
