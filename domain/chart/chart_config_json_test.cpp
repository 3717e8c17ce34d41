#include "domain/chart/chart_config_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/chart/plot_state_test_support.hpp"
#include "domain/config/json_lookup.hpp"

namespace qv::domain {
namespace {

using nlohmann::json;
using testing::indicator_entry;

std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(ChartConfigDocument, DefaultDocumentKeysValuesAndWidenedFloats) {
  const json doc = chart_config_to_json(chart_settings_default());
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"absorption", "boll", "cvd", "delta", "ema", "ob_heatmap",
                                                    "ob_profile", "range_tpo", "range_tpos", "rvwap", "sma", "tpo",
                                                    "tpos", "version", "vp", "vps", "vpvr", "vwap"}));
  EXPECT_EQ(doc["version"], 1);
  ASSERT_EQ(doc["sma"]["levels"].size(), 3u);
  EXPECT_EQ(doc["sma"]["levels"][2]["period"], 200);
  EXPECT_EQ(doc["sma"]["levels"][0]["color"], json::array({41, 98, 255, 255}));
  EXPECT_EQ(doc["ema"]["levels"][1]["period"], 21);
  EXPECT_EQ(doc["boll"]["period"], 20);
  EXPECT_EQ(doc["vwap"]["render_count"], 30);
  EXPECT_EQ(doc["vwap"]["source"], "hlc3");
  EXPECT_EQ(doc["vwap"]["core"]["va_extension"]["extend_mode"], "session_close");
  EXPECT_EQ(doc["delta"]["smooth_period"], 5);
  EXPECT_EQ(doc["delta"]["venues"], json::array());
  EXPECT_EQ(doc["absorption"]["bubble_size"], 28.0);
  EXPECT_EQ(doc["ob_heatmap"]["retention"], "7d");
  EXPECT_EQ(doc["ob_heatmap"]["bucket"], "500ms");
  EXPECT_EQ(doc["ob_heatmap"]["theme"], "viridis");
  EXPECT_EQ(doc["ob_heatmap"]["liquidity_v1"]["mode"], "Levels");
  EXPECT_EQ(doc["ob_profile"]["legacy_venues"], json::array({true, true, true, true, false, false}));
  EXPECT_EQ(doc["ob_profile"]["spot_venues"], json::array({false, false, false, false, false, false}));
  EXPECT_EQ(doc["ob_profile"]["width"].get<double>(), 0.1599999964237213);
  EXPECT_EQ(doc["boll"]["bands"][0]["fill_opacity"].get<double>(), 0.07999999821186066);
  // No instances still writes the default single objects and empty lists.
  EXPECT_EQ(doc["tpo"], tpo_settings_to_json(TpoSettings{}));
  EXPECT_EQ(doc["tpos"], json::array());
  EXPECT_EQ(doc["range_tpos"], json::array());
  EXPECT_EQ(doc["vp"].size(), 30u);
  EXPECT_EQ(doc["tpo"].size(), 58u);
  EXPECT_EQ(doc["range_tpo"].size(), 52u);
}

TEST(ChartConfigDocument, NonFiniteFloatsAreWrittenAsNull) {
  PlotAppearanceState s = chart_settings_default();
  s.study_settings.vpvr.value_area_pct = std::numeric_limits<float>::quiet_NaN();
  s.study_settings.ob_heatmap.ceiling = std::numeric_limits<double>::infinity();
  TpoSettings t;
  t.vah_line_width = std::numeric_limits<float>::infinity();
  s.tpo_settings = {t};
  const json doc = chart_config_to_json(s);
  EXPECT_TRUE(doc["vpvr"]["value_area_pct"].is_null());
  EXPECT_TRUE(doc["ob_heatmap"]["ceiling"].is_null());
  EXPECT_TRUE(doc["tpos"][0]["vah_line_width"].is_null());
  // Reading the null keeps the current value.
  TpoSettings back;
  apply_tpo_settings_json(back, doc["tpos"][0]);
  EXPECT_EQ(back.vah_line_width, 1.5f);
}

// A chart with every study away from its defaults, inside every clamp.
PlotAppearanceState busy_chart() {
  PlotAppearanceState s = chart_settings_default();
  ChartStudySettings& st = s.study_settings;
  st.sma = {LevelLine{7, {10, 20, 30, 128}, 3, LineStyle::Dotted, false}};
  st.ema = {LevelLine{12, {1, 2, 3, 4}, 1, LineStyle::Dashed, true},
            LevelLine{99, {5, 6, 7, 8}, 4, LineStyle::Solid, true}};
  st.boll.period = 33;
  st.boll.source = PriceSource::Ohlc4;
  st.boll.basis_type = MaBasis::Ema;
  st.boll.middle = BollMiddle{false, {9, 9, 9, 9}, LineStyle::Dotted, 5};
  st.boll.bands.push_back(BandLine{false, 3.5f, {1, 1, 1, 1}, LineStyle::Solid, 0, false, {2, 2, 2, 2}, 7.5f});
  st.boll.show_labels = false;
  st.vwap.period = VwapPeriod::Quarter;
  st.vwap.source = PriceSource::Hl2;
  st.vwap.session_open_hour = 30;  // no range check
  st.vwap.render_count = 0;
  st.vwap.core.vwap_line_style = LineStyle::Dotted;
  st.vwap.core.va_extension.first_touch = true;
  st.vwap.core.va_extension.va_line = LineSpec{{4, 3, 2, 1}, LineStyle::Dotted, 6};
  st.rvwap.levels = {RvwapLevel{7, {3, 3, 3, 255}, 4, LineStyle::Dashed, false}, RvwapLevel{}};
  st.delta.mode = DeltaDisplayMode::Histogram;
  st.delta.unit = VolumeUnit::Coin;
  st.delta.source = FlowSource::Kline;
  st.delta.venues = {FlowVenue::OkexSpot, FlowVenue::BybitLinear};
  st.delta.smooth_kind = MaBasis::Ema;
  st.delta.smooth_period = 50;
  st.cvd.mode = CvdDisplayMode::Line;
  st.cvd.venues = {FlowVenue::BinanceSpot};
  st.vpvr.mode = ProfileVolumeMode::Delta;
  st.vpvr.display_mode = VpvrDisplayMode::OutlineDelta;
  st.vpvr.placement = ProfilePlacement::Left;
  st.vpvr.ticks_per_row = 10000;
  st.absorption = AbsorptionSettings{8, 80, {1, 2, 3, 4}, {5, 6, 7, 8}, 5, 48.0f};
  TpoSettings tpo;
  tpo.block_size = TpoBlockSize{TpoPeriodKind::Custom, 7};
  tpo.profile_period = ProfilePeriod::Quarter;
  tpo.session_template = TpoSessionTemplate::NewYork;
  tpo.merge_forward_from = {1, 2, 3};
  tpo.expanded_profile_starts = {9};
  TpoSettings follow;
  follow.block_size = TpoBlockSize{TpoPeriodKind::FollowChart, 0};
  follow.letter_layout = TpoLetterLayout::Expanded;
  s.tpo_settings = {tpo, follow};
  RangeTpoSettings range;
  range.from_ms = 1'700'000'000'000;
  range.to_ms = 1'700'000'900'000;
  range.show_delta_text = true;
  range.block_shape = TpoBlockShape::Letter;
  s.range_tpo_settings = {range};
  VolumeProfileSettings vp;
  vp.data_mode = VolumeProfileDataMode::Kline;
  vp.volume_mode = ProfileVolumeMode::Volume;
  vp.va_percentage = 70.25f;
  s.vp_settings = {vp, VolumeProfileSettings{}};
  return s;
}

TEST(ChartConfigDocument, RoundTripThroughTextRestoresEveryStudyAndInstanceList) {
  const PlotAppearanceState written = busy_chart();
  const json doc = json::parse(chart_config_to_json(written).dump());
  PlotAppearanceState back = chart_settings_default();
  apply_chart_config_json(back, doc);
  EXPECT_EQ(back.study_settings.sma, written.study_settings.sma);
  EXPECT_EQ(back.study_settings.ema, written.study_settings.ema);
  EXPECT_EQ(back.study_settings.boll, written.study_settings.boll);
  EXPECT_EQ(back.study_settings.vwap, written.study_settings.vwap);
  EXPECT_EQ(back.study_settings.rvwap, written.study_settings.rvwap);
  EXPECT_EQ(back.study_settings.delta, written.study_settings.delta);
  EXPECT_EQ(back.study_settings.cvd, written.study_settings.cvd);
  EXPECT_EQ(back.study_settings.vpvr, written.study_settings.vpvr);
  EXPECT_EQ(back.study_settings.absorption, written.study_settings.absorption);
  EXPECT_EQ(back.tpo_settings, written.tpo_settings);
  EXPECT_EQ(back.vp_settings, written.vp_settings);
  // Range TPO studies survive a restart.
  EXPECT_EQ(back.range_tpo_settings, written.range_tpo_settings);
  EXPECT_EQ(doc["tpos"][0]["block_size"], "7m");
  EXPECT_EQ(doc["tpos"][1]["block_size"], "ALL");
}

TEST(ChartConfigDocument, PartialDocuments) {
  PlotAppearanceState base = busy_chart();
  base.indicators = {indicator_entry(PresentationIndicatorKind::Vpvr, 0),
                     indicator_entry(PresentationIndicatorKind::Absorption, 0)};

  {  // {"delta": {}}: only delta's text fields reset, to their fallbacks
    PlotAppearanceState s = base;
    apply_chart_config_json(s, json::parse(R"({"delta": {}})"));
    DeltaSettings want = base.study_settings.delta;
    want.mode = DeltaDisplayMode::Candlestick;
    want.unit = VolumeUnit::Usdt;
    want.source = FlowSource::Kline;
    want.smooth_kind = MaBasis::Sma;
    EXPECT_EQ(s.study_settings.delta, want);
    ChartStudySettings rest = s.study_settings;
    rest.delta = base.study_settings.delta;
    EXPECT_EQ(rest, base.study_settings);
    EXPECT_EQ(s.tpo_settings, base.tpo_settings);
    EXPECT_EQ(s.vp_settings, base.vp_settings);
    // A partial document leaves the chart's range TPO studies alone.
    EXPECT_EQ(s.range_tpo_settings, base.range_tpo_settings);
  }
  {  // a study key that is not an object resets the text fields only
    PlotAppearanceState s = base;
    apply_chart_config_json(s, json::parse(R"({"boll": 5})"));
    BollSettings want = base.study_settings.boll;
    want.source = PriceSource::Close;
    want.basis_type = MaBasis::Sma;
    EXPECT_EQ(s.study_settings.boll, want);
  }
  {
    PlotAppearanceState s = base;
    apply_chart_config_json(s, json::parse(R"({"vwap": null})"));
    EXPECT_EQ(s.study_settings.vwap.period, VwapPeriod::Day);
    EXPECT_EQ(s.study_settings.vwap.source, PriceSource::Hlc3);
    EXPECT_EQ(s.study_settings.vwap.render_count, 30u);
    EXPECT_EQ(s.study_settings.vwap.core, base.study_settings.vwap.core);
  }
  {  // {} changes nothing at all
    PlotAppearanceState s = base;
    apply_chart_config_json(s, json::object());
    EXPECT_EQ(s, base);
  }
  {  // present VPVR and absorption objects recolour their indicator entries
    PlotAppearanceState s = base;
    apply_chart_config_json(s, json::parse(R"({"vpvr": {"volume_color": [9, 8, 7, 255]}, "absorption": {}})"));
    EXPECT_EQ(s.indicators[0].color, (Rgba{9, 8, 7, 255}));
    EXPECT_EQ(s.indicators[1].color, base.study_settings.absorption.buy_color);
  }
}

TEST(ChartConfigDocument, VwapRenderCountFollowsThePeriodRead) {
  struct Case {
    const char* vwap;
    VwapPeriod period;
    std::uint64_t render_count;
  };
  const Case cases[] = {
      {R"({"period": "week"})", VwapPeriod::Week, 16},
      {R"({"period": "month"})", VwapPeriod::Month, 12},
      {R"({"period": "quarter"})", VwapPeriod::Quarter, 8},
      {R"({"period": "year", "render_count": -1})", VwapPeriod::Year, 6},
      {R"({})", VwapPeriod::Day, 30},
      {R"({"render_count": 100})", VwapPeriod::Day, 100},
      {R"({"period": "Week", "render_count": 2.5})", VwapPeriod::Day, 30},
  };
  for (const Case& c : cases) {
    PlotAppearanceState s = busy_chart();
    apply_chart_config_json(s, json{{"vwap", json::parse(c.vwap)}});
    EXPECT_EQ(s.study_settings.vwap.period, c.period) << c.vwap;
    EXPECT_EQ(s.study_settings.vwap.render_count, c.render_count) << c.vwap;
  }
  // An unknown source resets to each study's own fallback.
  PlotAppearanceState s = busy_chart();
  apply_chart_config_json(s, json::parse(R"({"vwap": {"source": "open"}, "boll": {"source": "open"}})"));
  EXPECT_EQ(s.study_settings.vwap.source, PriceSource::Hlc3);
  EXPECT_EQ(s.study_settings.boll.source, PriceSource::Close);
}

TEST(ChartConfigDocument, CountsClampAndSaturate) {
  struct Case {
    const char* doc;
    std::uint32_t smooth_period, extreme_rows, min_share_pct, opacity_pct, vpvr_ticks;
  };
  const Case cases[] = {
      {R"({"delta": {"smooth_period": 1}, "absorption": {"extreme_rows": 0, "min_share_pct": 1, "opacity_pct": 0}, "vpvr": {"ticks_per_row": 0}})",
       2, 1, 5, 5, 1},
      {R"({"delta": {"smooth_period": 500}, "absorption": {"extreme_rows": 9, "min_share_pct": 90, "opacity_pct": 101}, "vpvr": {"ticks_per_row": 20000}})",
       50, 8, 80, 100, 10000},
      // Values beyond a field's width saturate, never wrap: 300 is not 44
      // and 256 is not 0.
      {R"({"delta": {"smooth_period": 4294967298}, "absorption": {"extreme_rows": 4294967297, "min_share_pct": 300, "opacity_pct": 256}, "vpvr": {"ticks_per_row": 4294967297}})",
       50, 8, 80, 100, 10000},
  };
  for (const Case& c : cases) {
    PlotAppearanceState s = chart_settings_default();
    apply_chart_config_json(s, json::parse(c.doc));
    EXPECT_EQ(s.study_settings.delta.smooth_period, c.smooth_period) << c.doc;
    EXPECT_EQ(s.study_settings.absorption.extreme_rows, c.extreme_rows) << c.doc;
    EXPECT_EQ(s.study_settings.absorption.min_share_pct, c.min_share_pct) << c.doc;
    EXPECT_EQ(s.study_settings.absorption.opacity_pct, c.opacity_pct) << c.doc;
    EXPECT_EQ(s.study_settings.vpvr.ticks_per_row, c.vpvr_ticks) << c.doc;
  }
  PlotAppearanceState s = chart_settings_default();
  apply_chart_config_json(
      s, json::parse(R"({"absorption": {"bubble_size": 100}, "vpvr": {"mode": "both", "unit": "usd"}})"));
  EXPECT_EQ(s.study_settings.absorption.bubble_size, 48.0f);
  EXPECT_EQ(s.study_settings.vpvr.mode, ProfileVolumeMode::Combined);  // kept
  EXPECT_EQ(s.study_settings.vpvr.unit, VolumeUnit::Usdt);
}

TEST(ChartConfigDocument, ColoursAndLineStyles) {
  struct Case {
    json value;
    std::optional<Rgba> want;
  };
  const Case cases[] = {
      {json::array({255, 0, 0, 255}), Rgba{255, 0, 0, 255}},
      {json::array({128, 0, 0, 128}), Rgba{128, 0, 0, 128}},  // stored bytes, unchanged
      {json::array({300, 0, 0, 255}), Rgba{255, 0, 0, 255}},  // saturates
      {json::array({255, 0, 0}), std::nullopt},
      {json::array({255, 0, 0, 255, 0}), std::nullopt},
      {json::array({255, 0, 0, 255.0}), std::nullopt},
      {json::array({255, 0, 0, -1}), std::nullopt},
      {json::array({1.5, 0, 0, 255}), std::nullopt},
      {json("red"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(color_from_json_array(&c.value), c.want) << c.value.dump();
    PlotAppearanceState s = chart_settings_default();
    apply_chart_config_json(s, json{{"cvd", {{"line_color", c.value}}}});
    EXPECT_EQ(s.study_settings.cvd.line_color, c.want.value_or(Rgba{41, 182, 246, 255})) << c.value.dump();
  }
  for (const char* bad : {"Solid", "dash", ""}) {
    const json v = bad;
    EXPECT_EQ(parse_line_style(&v), std::nullopt) << bad;
  }
  const json dotted = "dotted";
  EXPECT_EQ(parse_line_style(&dotted), LineStyle::Dotted);
  EXPECT_EQ(parse_line_style(nullptr), std::nullopt);
}

TEST(ChartConfigDocument, LineStyleObjectAndFlatBorderKeys) {
  const LineSpec current{{41, 98, 255, 255}, LineStyle::Solid, 2};
  struct Case {
    const char* parent;
    LineSpec want;
  };
  const Case cases[] = {
      {R"({"border_color": [1, 2, 3, 255], "border_style": "dotted", "border_width": 3})",
       {{1, 2, 3, 255}, LineStyle::Dotted, 3}},
      {R"({"vwap_line": {}, "border_color": [1, 2, 3, 255]})", current},
      {R"({"vwap_line": 7})", current},
      {R"({"vwap_line": {"width": 2.0, "style": "dashed"}})", {{41, 98, 255, 255}, LineStyle::Dashed, 2}},
      {R"({"vwap_line": {"width": 4294967298}})", {{41, 98, 255, 255}, LineStyle::Solid, 4294967295u}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_line_style_object(json::parse(c.parent), "vwap_line", current), c.want) << c.parent;
  }
}

TEST(ChartConfigDocument, LevelLinesAllOrNothing) {
  const char* valid =
      R"({"visible": true, "period": 10, "color": [1, 2, 3, 4], "line_style": "dashed", "line_width": 1})";
  const json two = json::parse(std::string(R"({"levels": [)") + valid + "," + valid + "]}");
  auto read = read_level_lines(&two);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0], (LevelLine{10, {1, 2, 3, 4}, 1, LineStyle::Dashed, true}));
  for (
      const char* bad :
      {R"({"levels": []})", R"({"levels": 3})", R"({})",
       R"({"levels": [{"period": 10, "color": [1, 2, 3, 4], "line_style": "dashed", "line_width": 1}]})",
       R"({"levels": [{"visible": true, "period": 10, "color": [1, 2, 3, 4], "line_style": "dashed", "line_width": 1.5}]})"}) {
    const json v = json::parse(bad);
    EXPECT_EQ(read_level_lines(&v), std::nullopt) << bad;
    PlotAppearanceState s = chart_settings_default();
    apply_chart_config_json(s, json{{"sma", v}});
    EXPECT_EQ(s.study_settings.sma, chart_study_settings_default().sma) << bad;
  }
}

TEST(ChartConfigDocument, NonObjectDocumentDerivesLevelsFromIndicators) {
  const std::vector<PresentationIndicator> entries = {
      indicator_entry(PresentationIndicatorKind::Sma, 0), indicator_entry(PresentationIndicatorKind::Ema, 34),
      indicator_entry(PresentationIndicatorKind::Sma, 100, false, {5, 5, 5, 5})};
  const auto sma = level_lines_from_indicators(PresentationIndicatorKind::Sma, entries);
  ASSERT_EQ(sma.size(), 2u);
  EXPECT_EQ(sma[0], (LevelLine{1, {1, 2, 3, 255}, 2, LineStyle::Solid, true}));
  EXPECT_EQ(sma[1], (LevelLine{100, {5, 5, 5, 5}, 2, LineStyle::Solid, false}));
  EXPECT_EQ(level_lines_from_indicators(PresentationIndicatorKind::Ema, entries).size(), 1u);
  EXPECT_EQ(level_lines_from_indicators(PresentationIndicatorKind::Ema, {}), chart_study_settings_default().ema);
  EXPECT_EQ(level_lines_from_indicators(PresentationIndicatorKind::Vwap, {}), chart_study_settings_default().sma);

  PlotAppearanceState s = busy_chart();
  s.indicators = {indicator_entry(PresentationIndicatorKind::Sma, 0),
                  indicator_entry(PresentationIndicatorKind::Sma, 100)};
  PlotAppearanceState want = s;
  want.study_settings.sma = level_lines_from_indicators(PresentationIndicatorKind::Sma, s.indicators);
  apply_chart_config_json(s, json(nullptr));
  EXPECT_EQ(s, want);  // EMA levels and everything else untouched
}

TEST(ChartConfigDocument, InstanceLists) {
  struct Case {
    const char* doc;
    std::size_t tpos, vps, ranges;
  };
  // The chart starts with 2 TPO, 2 VP and 1 range TPO instances.
  const Case cases[] = {
      {R"({"tpos": []})", 0, 2, 1},
      {R"({"tpo": 5})", 1, 2, 1},
      {R"({"tpos": [{}, {}], "tpo": {}})", 2, 2, 1},
      {R"({"tpos": 1, "tpo": {}})", 1, 2, 1},
      {R"({"vps": [1, "x", {}]})", 2, 3, 1},
      {R"({"vp": {}})", 2, 1, 1},
      {R"({"range_tpo": {}})", 2, 2, 1},
      {R"({"range_tpos": []})", 2, 2, 0},
      {R"({"range_tpos": [{}, 4]})", 2, 2, 2},
  };
  for (const Case& c : cases) {
    PlotAppearanceState s = busy_chart();
    apply_chart_config_json(s, json::parse(c.doc));
    EXPECT_EQ(s.tpo_settings.size(), c.tpos) << c.doc;
    EXPECT_EQ(s.vp_settings.size(), c.vps) << c.doc;
    EXPECT_EQ(s.range_tpo_settings.size(), c.ranges) << c.doc;
  }
  PlotAppearanceState s = busy_chart();
  apply_chart_config_json(s, json::parse(R"({"tpos": [{}, 7]})"));
  EXPECT_EQ(s.tpo_settings, (std::vector<TpoSettings>{TpoSettings{}, TpoSettings{}}));
}

TEST(BandAndLevelReaders, ElementsAreTakenOnlyWhenWhole) {
  const json band = json::parse(R"({"visible": true, "multiplier": 2, "line_color": [300, 0, 0, 255],
      "line_style": "solid", "line_width": 0, "fill_enabled": false, "fill_color": [1, 2, 3, 4], "fill_opacity": 7.5})");
  auto b = read_band_line(band);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->multiplier, 2.0f);
  EXPECT_EQ(b->line_color, (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(b->line_width, 0u);
  EXPECT_EQ(b->fill_opacity, 7.5f);
  for (auto [key, value] : {std::pair{"multiplier", json(-1)}, {"multiplier", json(2.5)}}) {
    json v = band;
    v[key] = value;
    EXPECT_EQ(read_band_line(v)->multiplier, value.get<float>());
  }
  for (auto [key, value] : {std::pair{"fill_opacity", json()},
                            {"line_color", json::array({255, 0, 0})},
                            {"line_style", json("Dashed")},
                            {"visible", json(1)},
                            {"line_width", json(-1)}}) {
    json v = band;
    if (value.is_null())
      v.erase(key);
    else
      v[key] = value;
    EXPECT_EQ(read_band_line(v), std::nullopt) << key;
  }
  json missing = band;
  missing.erase("fill_opacity");
  json other = band;
  other["multiplier"] = 3;
  const auto bands = read_band_lines(json::array({band, missing, other}));
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[1].multiplier, 3.0f);

  const json level = json::parse(
      R"({"visible": false, "days": 30, "color": [1, 2, 3, 255], "line_style": "dotted", "line_width": 2})");
  struct Case {
    const char* key;
    json value;
    std::uint32_t days, width;
  };
  const Case cases[] = {{"days", 0, 1, 2},
                        {"days", 5000, 3650, 2},
                        {"days", 4294967298u, 3650, 2},
                        {"line_width", 0, 30, 1},
                        {"line_width", 9, 30, 4}};
  for (const Case& c : cases) {
    json v = level;
    v[c.key] = c.value;
    auto l = read_rvwap_level(v);
    ASSERT_TRUE(l) << c.key;
    EXPECT_EQ(l->days, c.days) << c.key << c.value;
    EXPECT_EQ(l->line_width, c.width) << c.key << c.value;
  }
  json dashed = level;
  dashed["line_style"] = "Dashed";
  EXPECT_EQ(read_rvwap_levels(json::array({dashed, level, 5})).size(), 1u);
  EXPECT_TRUE(read_rvwap_levels(json::array({dashed, 5})).empty());

  // An array with no readable band keeps the study's bands; venues empty.
  PlotAppearanceState s = busy_chart();
  const auto before = s.study_settings;
  apply_chart_config_json(
      s, json::parse(R"({"boll": {"bands": [1, 2]}, "rvwap": {"levels": []}, "delta": {"venues": []}})"));
  EXPECT_EQ(s.study_settings.boll.bands, before.boll.bands);
  EXPECT_EQ(s.study_settings.rvwap.levels, before.rvwap.levels);
  EXPECT_TRUE(s.study_settings.delta.venues.empty());
}

TEST(ChartConfigParsers, FlowVenuesHeatmapTextsAndLabels) {
  struct Venue {
    const char* text;
    std::optional<FlowVenue> want;
  };
  const Venue venues[] = {{"binance-spot", FlowVenue::BinanceSpot},
                          {"okx-spot", FlowVenue::OkexSpot},
                          {"okx", FlowVenue::OkexLinear},
                          {"okex", FlowVenue::OkexLinear},
                          {"binance", FlowVenue::BinanceLinear},
                          {"bybit", FlowVenue::BybitLinear},
                          {"OKX", std::nullopt},
                          {" okx", std::nullopt},
                          {"okx-linear", std::nullopt}};
  for (const Venue& v : venues) EXPECT_EQ(parse_flow_venue(v.text), v.want) << v.text;
  EXPECT_EQ(parse_heatmap_bucket("250ms"), HeatmapBucket::Ms250);
  EXPECT_EQ(parse_heatmap_bucket("250MS"), std::nullopt);
  EXPECT_EQ(parse_heatmap_bucket("0.5s"), std::nullopt);
  EXPECT_EQ(parse_heatmap_retention("24h"), HeatmapRetention::H24);
  EXPECT_EQ(parse_heatmap_retention("12h"), std::nullopt);
  EXPECT_EQ(parse_heatmap_theme("ice-fire"), HeatmapTheme::IceFire);
  EXPECT_EQ(tpo_period_label(TpoBlockSize{TpoPeriodKind::Custom, 0}), "1m");
  EXPECT_EQ(tpo_period_label(TpoBlockSize{TpoPeriodKind::Custom, 90}), "90m");
  EXPECT_EQ(tpo_period_label(TpoBlockSize{TpoPeriodKind::FollowChart, 0}), "跟随图表");
  EXPECT_EQ(tpo_period_label(TpoBlockSize{TpoPeriodKind::H4, 0}), "4h");

  SessionHours h;
  h.close_weekday = 9;
  h.open_hour = 24;
  h.open_minute = 75;
  h.hide_gap = true;
  h.clamp();
  EXPECT_EQ(h.close_weekday, 6);
  EXPECT_EQ(h.open_hour, 23u);
  EXPECT_EQ(h.open_minute, 59u);
  EXPECT_TRUE(h.hide_gap);
}

}  // namespace
}  // namespace qv::domain
