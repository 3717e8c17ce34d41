#include "domain/config/drawing_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace qv::domain {
namespace {

using Json = nlohmann::json;
namespace d = qv::domain;

Json J(std::string_view text) { return Json::parse(text); }

d::DrawingToolState edited_state() {
  d::DrawingToolState s;
  s.current = d::DrawingTool::Ray;
  s.keep_tool = true;
  d::DrawingStyle ray;
  ray.color = {1, 2, 3, 255};
  ray.stroke_width = 3;
  ray.line_style = d::LineStyle::Dotted;
  s.styles[d::DrawingTool::Ray] = ray;
  s.current_style = ray;
  s.fib.reverse = true;
  s.fib.levels.resize(2);
  s.fib_ext.fill = false;
  s.frvp.ticks_per_row = 9;
  s.frvp.placement = d::FrvpPlacement::Right;
  s.range_tpo.block_size = {d::TpoPeriodKind::FollowChart, 0};
  s.range_tpo.expanded = true;
  s.range_tpo.block_shape = d::TpoBlockShape::Letter;
  s.avwap.bands.push_back(d::VwapBand{false, 2.5f, {9, 9, 9, 255}, d::LineStyle::Solid, 3, false, {1, 1, 1, 255}, 0.5f});
  s.avwap.va_extension.first_touch = true;
  s.avwap.va_extension.va_line.width = 4;
  s.position.show_labels = false;
  s.circle.radius_px = 25;
  return s;
}

TEST(DrawingSettingsApply, NonObjectValuesChangeNothing) {
  for (const char* text : {"null", "3", "[1, 2]", "\"x\""}) {
    d::DrawingToolState s = edited_state();
    apply_drawing_settings_json(s, J(text));
    EXPECT_EQ(s, edited_state()) << text;
  }
}

TEST(DrawingSettingsApply, MissingRootKeysKeepTheStatePresentOnesReplaceWhole) {
  d::DrawingToolState s = edited_state();
  apply_drawing_settings_json(s, J(R"({"version": 7, "unknown": 1, "circle": {"filled": false}})"));
  d::DrawingToolState want = edited_state();
  want.circle = d::CircleToolSettings{};  // radius back to its default, not the state's 25
  want.circle.filled = false;
  EXPECT_EQ(s, want);

  // A present key with a value of another type reads as the defaults.
  apply_drawing_settings_json(s, J(R"({"frvp": 5, "keep_tool": "yes"})"));
  EXPECT_EQ(s.frvp, d::FrvpToolSettings{});
  EXPECT_TRUE(s.keep_tool);
}

TEST(DrawingSettingsApply, StylesReplaceTheMapAndRefreshTheCurrentStyle) {
  d::DrawingToolState s = edited_state();
  s.current = d::DrawingTool::Brush;
  apply_drawing_settings_json(s, J(R"({"styles": {}})"));
  EXPECT_TRUE(s.styles.empty());
  EXPECT_TRUE(s.current_style.arrow_end);  // the brush's own default

  s.current = d::DrawingTool::PositionLong;
  apply_drawing_settings_json(s, J(R"({"styles": {
      "position": {"stroke_width": 2},
      "nonsense": {"stroke_width": 4},
      "ray": {"stroke_width": 5, "arrow_end": true}}})"));
  ASSERT_EQ(s.styles.size(), 2u);
  EXPECT_EQ(s.styles.at(d::DrawingTool::PositionLong).stroke_width, 2.0f);
  EXPECT_EQ(s.current_style.stroke_width, 2.0f);
  EXPECT_TRUE(s.styles.at(d::DrawingTool::Ray).arrow_end);

  // Keys are visited in sorted order: "position_long" comes after "position".
  apply_drawing_settings_json(s, J(R"({"styles": {"position_long": {"stroke_width": 7}, "position": {"stroke_width": 6}}})"));
  EXPECT_EQ(s.styles.at(d::DrawingTool::PositionLong).stroke_width, 7.0f);
}

TEST(DrawingSettingsValues, StyleFieldsFollowTheValueRules) {
  const d::DrawingStyle def;
  struct Case {
    const char* json;
    d::DrawingStyle want;
  };
  auto with = [&](auto edit) {
    d::DrawingStyle s = def;
    edit(s);
    return s;
  };
  const Case cases[] = {
      {R"({"arrow_size": 3})", with([](auto& s) { s.arrow_size = 10; })},
      {R"({"arrow_size": 99})", with([](auto& s) { s.arrow_size = 40; })},
      {R"({"arrow_size": 25.5})", with([](auto& s) { s.arrow_size = 25.5f; })},
      {R"({"color": [300, 0, 0, 255]})", with([](auto& s) { s.color = {255, 0, 0, 255}; })},
      {R"({"color": [256, 0, 0, 255]})", with([](auto& s) { s.color = {255, 0, 0, 255}; })},
      {R"({"color": [255, 0, 0]})", def},
      {R"({"color": [255, -1, 0, 255]})", def},
      {R"({"color": [255, 1.5, 0, 255]})", def},
      {R"({"color": [1, 2, 3, 4, 5]})", def},
      {R"({"stroke_width": 2})", with([](auto& s) { s.stroke_width = 2; })},
      {R"({"stroke_width": -3})", with([](auto& s) { s.stroke_width = -3; })},
      {R"({"stroke_width": "2"})", def},
      {R"({"locked": 1})", def},
      {R"({"locked": true})", with([](auto& s) { s.locked = true; })},
      {R"({"line_style": "Dashed"})", def},
      {R"({"line_style": "dashed"})", with([](auto& s) { s.line_style = d::LineStyle::Dashed; })},
      {R"([1, 2])", def},
  };
  for (const auto& c : cases) EXPECT_EQ(drawing_style_from_json(J(c.json)), c.want) << c.json;
}

TEST(DrawingSettingsValues, UnsignedFieldsClampOrSaturate) {
  struct Case {
    const char* json;
    std::uint32_t ticks;
    std::uint32_t ib;
  } cases[] = {
      {R"({"ticks_per_row": 0})", 1, 2},
      {R"({"ticks_per_row": 50000})", 10000, 2},
      {R"({"ticks_per_row": 18446744073709551615})", 10000, 2},
      {R"({"ticks_per_row": -5})", 4, 2},
      {R"({"ticks_per_row": 4.5})", 4, 2},
      {R"({"ib_range": 4294967299})", 4, 4294967295u},
      {R"({"ib_range": -1})", 4, 2},
  };
  for (const auto& c : cases) {
    auto tpo = range_tpo_settings_from_json(J(c.json));
    EXPECT_EQ(tpo.ticks_per_row, c.ticks) << c.json;
    EXPECT_EQ(tpo.ib_range, c.ib) << c.json;
  }
  EXPECT_EQ(frvp_settings_from_json(J(R"({"ticks_per_row": 0})")).ticks_per_row, 1u);
}

TEST(DrawingSettingsValues, TpoBlockSizeTexts) {
  using K = d::TpoPeriodKind;
  struct Case {
    const char* json;
    d::TpoPeriod want;
  } cases[] = {
      {R"({"block_size": "90m"})", {K::Custom, 90}},
      {R"({"block_size": "60m"})", {K::H1, 0}},
      {R"({"block_size": "0m"})", {K::Custom, 1}},
      {R"({"block_size": "+15m"})", {K::M15, 0}},
      {R"({"block_size": "5m"})", {K::M5, 0}},
      {R"({"block_size": "4h"})", {K::H4, 0}},
      {R"({"block_size": "ALL"})", {K::FollowChart, 0}},
      {R"({"block_size": "跟随图表"})", {K::FollowChart, 0}},
      {R"({"block_size": "abc"})", {K::M30, 0}},
      {R"({"block_size": "m"})", {K::M30, 0}},
      {R"({"block_size": "+m"})", {K::M30, 0}},
      {R"({"block_size": "-m"})", {K::M30, 0}},
      {R"({"block_size": "-5m"})", {K::M30, 0}},
      {R"({"block_size": "4294967296m"})", {K::M30, 0}},
      {R"({"block_size": "4294967295m"})", {K::Custom, 4294967295u}},
      {R"({"block_size": " 5m"})", {K::M30, 0}},
      {R"({"block_size": 5})", {K::M30, 0}},
      {R"({"block_size": "1h", "letter_layout": "expanded", "block_shape": "letter"})", {K::H1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(range_tpo_settings_from_json(J(c.json)).block_size, c.want) << c.json;

  // Layout and shape are always set: anything but their texts is the default.
  auto tpo = range_tpo_settings_from_json(J(R"({"letter_layout": "expanded", "block_shape": "square"})"));
  EXPECT_TRUE(tpo.expanded);
  EXPECT_EQ(tpo.block_shape, d::TpoBlockShape::Square);
  tpo = range_tpo_settings_from_json(J(R"({"letter_layout": "Expanded", "block_shape": 1})"));
  EXPECT_FALSE(tpo.expanded);
  EXPECT_EQ(tpo.block_shape, d::TpoBlockShape::Circle);
}

TEST(DrawingSettingsValues, VwapBandsAndTheValueAreaExtension) {
  const d::AnchoredVwapSettings def;
  constexpr const char* kBand =
      R"({"visible": false, "multiplier": 2, "line_color": [1,2,3,255], "line_style": "dotted",
          "line_width": 3, "fill_enabled": false, "fill_color": [4,5,6,255], "fill_opacity": 0.25})";
  EXPECT_EQ(avwap_settings_from_json(J(R"({"bands": []})")).bands, def.bands);
  EXPECT_EQ(avwap_settings_from_json(J(R"({"bands": [{"visible": true, "multiplier": 1, "line_color": [1,2,3,255],
      "line_style": "solid", "line_width": 1, "fill_enabled": true, "fill_color": [1,2,3,255]}]})")).bands,
            def.bands);

  Json bands = Json::array({J(kBand), J(kBand), J(kBand)});
  bands[1]["line_style"] = "wavy";
  bands[2]["line_width"] = -1;
  auto avwap = avwap_settings_from_json(Json{{"bands", bands}});
  ASSERT_EQ(avwap.bands.size(), 1u);
  EXPECT_EQ(avwap.bands[0], (d::VwapBand{false, 2, {1, 2, 3, 255}, d::LineStyle::Dotted, 3, false, {4, 5, 6, 255}, 0.25f}));

  // An empty extension object is the defaults.
  d::DrawingToolState s;
  s.avwap.va_extension.enabled = false;
  s.avwap.va_extension.first_touch = true;
  apply_drawing_settings_json(s, J(R"({"avwap": {"va_extension": {}}})"));
  EXPECT_EQ(s.avwap.va_extension, d::VaExtension{});

  // Without its own sub-object a line takes the shared border keys.
  auto ext = avwap_settings_from_json(J(R"({"va_extension": {"extend_mode": "first_touch",
      "border_color": [7,7,7,255], "border_width": 5,
      "vwap_line": {"style": "dotted"}}})")).va_extension;
  EXPECT_TRUE(ext.first_touch);
  EXPECT_EQ(ext.vwap_line, (d::LineSpec{{41, 98, 255, 255}, d::LineStyle::Dotted, 2}));
  EXPECT_EQ(ext.va_line, (d::LineSpec{{7, 7, 7, 255}, d::LineStyle::Dashed, 5}));
}

TEST(DrawingSettingsValues, FibLevelsAndDefaultsPerTool) {
  auto fib = fib_settings_from_json(J(R"({"levels": [{"ratio": 0.5}]})"), d::default_fib_levels());
  EXPECT_EQ(fib.levels.size(), 12u);
  fib = fib_settings_from_json(J(R"({"levels": [{"ratio": 0.5, "enabled": false, "color": [1,1,1,255]},
      {"ratio": "1", "enabled": true, "color": [1,1,1,255]}]})"), d::default_fib_levels());
  ASSERT_EQ(fib.levels.size(), 1u);
  EXPECT_EQ(fib.levels[0], (d::FibLevel{0.5f, false, {1, 1, 1, 255}}));

  // Keys missing inside "fib_ext" take the extension tool's own defaults.
  d::DrawingToolState s;
  apply_drawing_settings_json(s, J(R"({"fib_ext": {"reverse": true}})"));
  d::FibToolSettings want = d::default_fib_extension();
  want.reverse = true;
  EXPECT_EQ(s.fib_ext, want);
  EXPECT_EQ(s.fib_ext.levels.size(), 6u);
}

TEST(DrawingSettingsValues, FrvpClampsAndPaletteRepairs) {
  const d::FrvpToolSettings def;
  auto f = frvp_settings_from_json(J(R"({"value_area_pct": 95, "width_pct": 1, "sd_threshold_pct": 41.5,
      "fill_mode": "delta", "display_mode": "outline", "placement": "right"})"));
  EXPECT_EQ(f.value_area_pct, 90.0f);
  EXPECT_EQ(f.width_pct, 5.0f);
  EXPECT_EQ(f.sd_threshold_pct, 40.0f);
  EXPECT_EQ(f.fill_mode, d::FrvpFillMode::Delta);
  EXPECT_EQ(f.display_mode, d::FrvpDisplayMode::Outline);
  EXPECT_EQ(f.placement, d::FrvpPlacement::Right);

  // All profile colours dark: every colour back to the defaults, switches stay.
  Json dark = {{"show_sd_zones", true}, {"ticks_per_row", 8}, {"volume_color", {1, 2, 3, 255}}};
  for (const char* k : {"vp_up_color", "vp_down_color", "va_up_color", "va_down_color", "sent_bull_color",
                        "sent_bear_color", "supply_color", "demand_color"}) {
    dark[k] = {10, 10, 10, 100};
  }
  f = frvp_settings_from_json(dark);
  EXPECT_EQ(f.vp_up_color, def.vp_up_color);
  EXPECT_EQ(f.demand_color, def.demand_color);
  EXPECT_EQ(f.volume_color, def.volume_color);
  EXPECT_TRUE(f.show_sd_zones);
  EXPECT_EQ(f.ticks_per_row, 8u);

  // One dark colour alone stays; so does a dark colour that is nearly opaque.
  f = frvp_settings_from_json(J(R"({"supply_color": [10,10,10,100], "demand_color": [10,10,10,240]})"));
  EXPECT_EQ(f.supply_color, (d::Rgba{10, 10, 10, 100}));
  EXPECT_EQ(f.demand_color, (d::Rgba{10, 10, 10, 240}));

  // The earlier default palette is migrated only in supply/demand filled mode.
  Json earlier = J(R"({"vp_up_color": [36,79,150,155], "vp_down_color": [149,96,7,155],
      "va_up_color": [29,178,201,215], "va_down_color": [212,123,51,215],
      "sent_bull_color": [11,127,89,175], "sent_bear_color": [167,43,65,175],
      "poc_color": [1,1,1,255], "va_line_style": "solid", "show_price_labels": true, "show_poc": false})");
  f = frvp_settings_from_json(earlier);
  EXPECT_EQ(f.vp_up_color, def.vp_up_color);
  EXPECT_EQ(f.poc_color, def.poc_color);
  EXPECT_EQ(f.va_line_style, d::LineStyle::Dotted);
  EXPECT_FALSE(f.show_price_labels);
  EXPECT_FALSE(f.show_poc);
  earlier["display_mode"] = "outline";
  f = frvp_settings_from_json(earlier);
  EXPECT_EQ(f.vp_up_color, (d::Rgba{36, 79, 150, 155}));
  EXPECT_TRUE(f.show_price_labels);
}

TEST(DrawingSettingsWrite, EveryKeySortedAndReadBackTheSame) {
  d::DrawingToolState s = edited_state();
  s.styles[d::DrawingTool::Select] = d::DrawingStyle{};  // has no text: not written
  const Json doc = drawing_settings_to_json(s);
  EXPECT_EQ(doc["version"], 2);
  EXPECT_EQ(doc["styles"].size(), 1u);
  EXPECT_EQ(doc["range_tpo"]["block_size"], "ALL");
  const std::string text = doc.dump();
  EXPECT_LT(text.find("\"avwap\""), text.find("\"circle\""));
  EXPECT_LT(text.find("\"styles\""), text.find("\"version\""));

  d::DrawingToolState back;
  back.current = s.current;
  apply_drawing_settings_json(back, Json::parse(text));
  s.styles.erase(d::DrawingTool::Select);
  EXPECT_EQ(back, s);

  // Defaults survive the round trip too, and the writer writes every key.
  const Json defaults = drawing_settings_to_json(d::DrawingToolState{});
  EXPECT_EQ(defaults.size(), 10u);
  EXPECT_FALSE(defaults["keep_tool"].get<bool>());
  d::DrawingToolState fresh;
  fresh.fib.reverse = true;
  apply_drawing_settings_json(fresh, defaults);
  EXPECT_EQ(fresh, d::DrawingToolState{});
}

TEST(DrawingSettingsWrite, FloatsAreWidenedAndNonFiniteBecomesNull) {
  d::DrawingToolState s;
  s.circle.fill_opacity = 0.15f;
  s.circle.radius_px = std::numeric_limits<float>::infinity();
  const Json doc = drawing_settings_to_json(s);
  EXPECT_EQ(doc["circle"]["fill_opacity"].dump(), "0.15000000596046448");
  EXPECT_TRUE(doc["circle"]["radius_px"].is_null());
  d::DrawingToolState back;
  apply_drawing_settings_json(back, doc);
  EXPECT_EQ(back.circle.radius_px, d::CircleToolSettings{}.radius_px);
}

}  // namespace
}  // namespace qv::domain
