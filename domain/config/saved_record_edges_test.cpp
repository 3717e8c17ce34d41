// Edge cases of the chart and pane records, one table: each text is read from
// text and from its parsed value; a record that reads is written compact and
// must hold the expected fragment (so the case checks the value read and its
// written form together).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "domain/config/chart_appearance.hpp"
#include "domain/config/chart_presentation.hpp"
#include "domain/config/footprint_settings.hpp"
#include "domain/config/presentation_subplots.hpp"
#include "domain/config/visual_config.hpp"
#include "domain/pane_settings.hpp"
#include "domain/pane_tree.hpp"
#include "domain/theme.hpp"
#include "market/persist_stream.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using qv::testing::Source;

// Reads `text` as T from `from`; the compact text written back, or the error.
struct Outcome {
  bool ok = false;
  std::string text;  // written form, or error message
};

template <class T>
Outcome read_and_write(Source from, std::string_view text) {
  auto r = qv::testing::read_from<T>(from, text);
  if (!r) return {false, r.error().message};
  return {true, json::write(*r)};
}

using Reader = Outcome (*)(Source, std::string_view);

struct EdgeCase {
  Reader read;
  const char* text;
  bool ok;
  const char* fragment;  // in the written text (ok) or in the error message
};

void run(std::span<const EdgeCase> cases) {
  for (const EdgeCase& c : cases) {
    for (Source from : qv::testing::kBothSources) {
      SCOPED_TRACE(std::string(c.text) + " " + qv::testing::source_name(from));
      const Outcome out = c.read(from, c.text);
      EXPECT_EQ(out.ok, c.ok) << out.text;
      EXPECT_NE(out.text.find(c.fragment), std::string::npos) << out.text;
    }
  }
}

constexpr Reader kAppearance = &read_and_write<ChartPlotAppearance>;
constexpr Reader kPresentation = &read_and_write<ChartPresentation>;
constexpr Reader kSubplot = &read_and_write<PresentationSubplot>;
constexpr Reader kIndicator = &read_and_write<PresentationIndicator>;
constexpr Reader kRate = &read_and_write<PresentationRateSettings>;
constexpr Reader kDepth = &read_and_write<PresentationDepthSettings>;
constexpr Reader kVisual = &read_and_write<VisualConfig>;
constexpr Reader kStream = &read_and_write<market::PersistStreamKind>;
constexpr Reader kSettings = &read_and_write<PaneSettings>;
constexpr Reader kColor = &read_and_write<Color>;
constexpr Reader kFootprint = &read_and_write<FootprintSettings>;
constexpr Reader kPersistDepth = &read_and_write<market::PersistDepth>;
constexpr Reader kPopoutPair = &read_and_write<std::pair<Pane, market::Window>>;

constexpr std::string_view kRsiKeys = R"("kind": "Rsi", "visible": true, "minimized": false)";

TEST(SavedRecordEdges, PlotAppearance) {
  const EdgeCase cases[] = {
      {kAppearance, "{}",
       true,
       R"({"show_grid":true,"custom_background":false,"background_color":[12,12,16,255],"background_image_path":"",)"
       R"("background_image_opacity":0.18,"show_watermark":true,"watermark_opacity":0.14,"watermark_size":22.0,)"
       R"("crosshair_color":[255,255,255,140],"crosshair_width":1.0,"crosshair_style":1,)"
       R"("crosshair_horizontal_extent":0,"show_live_price_line":true,"live_price_color":[255,193,7,255],)"
       R"("live_price_width":1.0,"live_price_style":0,"order_lines":{"entry":{"color":[45,125,255,255],"width":1.25,)"
       R"("style":0},"target":{"color":[46,176,108,255],"width":1.25,"style":1},"stop":{"color":[232,133,48,255],)"
       R"("width":1.25,"style":0}},"order_line_extent":0,"replay_stop_line":{"color":[96,164,255,190],"width":1.0,)"
       R"("style":2}})"},
      {kAppearance, R"({"order_lines": {}})", true, R"("target":{"color":[46,176,108,255],"width":1.25,"style":1})"},
      {kAppearance, R"({"order_lines": {"entry": {"style": 2}, "extra": 1}})", true,
       R"("order_lines":{"entry":{"color":[45,125,255,255],"width":1.25,"style":2},"target":{"color":[46,176,108,255])"},
      {kAppearance, R"({"order_lines": {"target": {}}})", true,
       R"("target":{"color":[45,125,255,255],"width":1.25,"style":0},"stop":{"color":[232,133,48,255])"},
      {kAppearance, R"({"replay_stop_line": {"width": 2}})", true,
       R"("replay_stop_line":{"color":[45,125,255,255],"width":2.0,"style":0})"},
      {kAppearance, "[false]", true, R"({"show_grid":false,"custom_background":false,"background_color":[12,12,16,255])"},
      {kAppearance, "[true, true]", true, R"({"show_grid":true,"custom_background":true,"background_color":[12,12,16)"},
      {kAppearance, "[true,true,[1,1,1,1],\"\",0,true,0,0,[1,1,1,1],0,0,0,true,[1,1,1,1],0,0,{},0,{},1]", false,
       "invalid length 20, expected fewer elements in array"},
      {kAppearance, R"({"crosshair_width": 2})", true, R"("crosshair_width":2.0,)"},
      {kAppearance, R"({"watermark_size": 30})", true, R"("watermark_size":30.0,)"},
      {kAppearance, R"({"watermark_size": "30"})", false, "invalid type: string \"30\", expected f32"},
      {kAppearance, R"({"crosshair_style": 7})", true, R"("crosshair_style":7,)"},
      {kAppearance, R"({"crosshair_style": 256})", false, "invalid value: integer `256`, expected u8"},
      {kAppearance, R"({"crosshair_style": -1})", false, "invalid value: integer `-1`, expected u8"},
      {kAppearance, R"({"crosshair_style": 1.5})", false, "invalid type: floating point `1.5`, expected u8"},
      {kAppearance, R"({"crosshair_style": 1.0})", false, "invalid type: floating point `1.0`, expected u8"},
      {kAppearance, R"({"background_color": [1, 2, 3]})", false, "invalid length 3"},
      {kAppearance, R"({"live_price_color": [255, 193, 7, 255, 0]})", false, "invalid length"},
      {kAppearance, R"({"background_color": "#ffffff"})", false, "invalid type: string \"#ffffff\""},
      {kAppearance, R"({"background_image_path": null})", false, "invalid type: null, expected a string"},
      {kAppearance, R"({"background_image_path": ""})", true, R"("background_image_path":"",)"},
      {kAppearance, R"({"Show_Grid": false})", true, R"({"show_grid":true,)"},
  };
  run(cases);

  // A repeated key fails from text and takes the later value from a parsed value.
  const char* twice = R"({"show_grid": false, "show_grid": true})";
  EXPECT_EQ(kAppearance(Source::Text, twice).text.find("duplicate field `show_grid`"), 0u);
  EXPECT_EQ(json::read_value<ChartPlotAppearance>(nlohmann::json::parse(twice))->show_grid, true);
}

TEST(SavedRecordEdges, Presentation) {
  const EdgeCase cases[] = {
      {kPresentation, "{}", true,
       R"({"mode":"Candles","show_volume":false,"show_candles":true,"show_order_components":true,)"
       R"("candle_up":[46,230,166,255],"candle_down":[255,79,122,255],"hollow_candles":false,)"
       R"("indicators_hidden":false,"indicators":[],"subplots":[],"subplots_overlay_collapsed":false,)"
       R"("ohlc_overlay_collapsed":false,"main_solo":false,"indicator_settings":null,"appearance":{)"},
      {kPresentation, "[]", true, R"({"mode":"Candles","show_volume":false,"show_candles":true,)"},
      {kPresentation, R"(["Line", true, false])", true, R"({"mode":"Line","show_volume":true,"show_candles":false,)"},
      {kPresentation, R"({"mode": {"HeikinAshi": null}})", true, R"({"mode":"HeikinAshi",)"},
      {kPresentation, R"({"mode": "candles"})", false, "unknown variant `candles`"},
      {kPresentation, R"({"mode": {"Line": 1}})", false, "invalid type"},
      {kPresentation, R"({"mode": "HollowCandles", "hollow_candles": false})", true,
       R"({"mode":"HollowCandles",)"},
      {kPresentation, R"({"active_main_subplot": 3})", true, R"("subplots":[],"active_main_subplot":3,)"},
      {kPresentation, R"({"active_main_subplot": -1})", false, "invalid value: integer `-1`"},
      {kPresentation, R"({"active_main_subplot": 2.5})", false, "invalid type: floating point `2.5`"},
      {kPresentation, R"({"script_instances": {}})", true, R"("script_instances":{},)"},
      {kPresentation, R"({"script_instances": null, "active_main_subplot": null})", true,
       R"("subplots":[],"subplots_overlay_collapsed")"},
      {kPresentation, R"({"panel_ui": {"b": [[1, {"c": null}]], "a": 2}})", true,
       R"("panel_ui":{"a":2,"b":[[1,{"c":null}]]},)"},
      {kPresentation, R"({"panel_ui": 3})", true, R"("panel_ui":3,)"},
      {kPresentation, R"({"weekly_close_weekday": 9, "weekly_open_hour": 30})", true,
       R"("weekly_close_weekday":9,"weekly_close_hour":5,"weekly_close_minute":0,"weekly_open_weekday":0,)"
       R"("weekly_open_hour":30,)"},
      {kPresentation, R"({"weekly_close_weekday": 300})", false, "invalid value: integer `300`, expected u8"},
      {kPresentation, R"({"indicators": null})", false, "invalid type: null"},
      {kPresentation, R"({"indicators": [{"kind": "SessionVp", "period": 1, "color": [1, 2, 3, 4], "visible": true}]})",
       true, R"("indicators":[{"kind":"RangeTpo","period":1,"color":[1,2,3,4],"visible":true}])"},
      {kPresentation, R"({"indicators": [["Ema", 21, [255, 193, 7, 255], true]]})", true,
       R"("indicators":[{"kind":"Ema","period":21,"color":[255,193,7,255],"visible":true}])"},
      {kPresentation, R"({"subplots": [{"kind": "Rsi", "visible": true, "minimized": false, "height_ratio": 1},
                                       {"visible": true, "minimized": false, "height_ratio": 1}]})",
       false, "missing field `kind`"},
      {kPresentation, R"({"show_volume": true, "future": {"x": [1]}})", true, R"("show_volume":true,)"},
      {kPresentation, R"({"appearance": {}})", true, R"("appearance":{"show_grid":true,)"},
      {kPresentation, "[\"Candles\",false,true,true,[1,1,1,1],[1,1,1,1],false,false,[],[],null,null,false,false,"
                      "false,null,null,null,{},false,5,5,0,0,6,0,1]",
       false, "invalid length 27, expected fewer elements in array"},
  };
  run(cases);
}

TEST(SavedRecordEdges, IndicatorsAndSubplots) {
  const std::string rsi = fmt::format("{{{}, \"height_ratio\": 1}}", kRsiKeys);
  const std::string rsi_quarter = fmt::format("{{{}, \"height_ratio\": 0.3}}", kRsiKeys);
  auto with = [&](std::string_view extra) { return fmt::format("{{{}, \"height_ratio\": 1, {}}}", kRsiKeys, extra); };
  const std::string venues_one = with(R"("depth_settings": {"selected_venues": [true]})");
  const std::string venues_eight =
      with(R"("depth_settings": {"selected_venues": [true, false, true, false, true, false, true, true]})");
  const std::string venues_ints = with(R"("depth_settings": {"selected_venues": [1, 0]})");
  const std::string venues_null = with(R"("depth_settings": {"selected_venues": null})");
  const std::string instance_null = with(R"("script_instance_id": null)");
  const std::string instance_int = with(R"("script_instance_id": 7)");
  const std::string unit_upper = with(R"("unit": "USDT")");
  const std::string unit_coin = with(R"("unit": "coin")");
  const std::string placement_main = with(R"("placement": {"main": null})");
  const std::string placement_upper = with(R"("placement": "Main")");
  const std::string version_3 = with(R"("view_interaction_version": 3)");
  const std::string version_256 = with(R"("view_interaction_version": 256)");
  const std::string no_minimized = R"({"kind": "Rsi", "visible": true, "height_ratio": 1})";
  const std::string no_kind = R"({"minimized": false, "height_ratio": 1})";
  const std::string cvd = R"({"kind": "Cvd", "visible": true, "minimized": false, "height_ratio": 1})";
  const std::string cvd_upper = R"({"kind": "CVD", "visible": true, "minimized": false, "height_ratio": 1})";
  const std::string no_ratio = fmt::format("{{{}}}", kRsiKeys);
  const EdgeCase cases[] = {
      {kSubplot, rsi.c_str(), true,
       R"({"kind":"Rsi","placement":"subplot","view_interaction_version":0,"visible":true,"minimized":false,)"
       R"("maximized":false,"height_ratio":1.0,"y_scale":1.0,"y_offset":0.0,"period":14,"up_color":[46,230,166,255],)"
       R"("down_color":[255,79,122,255],"line_color":[90,170,255,255],"title":"","metric_display":"line",)"
       R"("unit":"usdt","rate_settings":{"rate_metric":"volume_per_second","px_rate_metric":"path_ticks_per_second",)"
       R"("normalization":"raw","rolling_window":100,"compare_same_bar_type":true,"outlier_threshold":2.0},)"
       R"("depth_settings":{"market":"follow_chart","current_venue_only":true,)"
       R"("selected_venues":[true,true,true,true,false,false]}})"},
      {kSubplot, rsi_quarter.c_str(), true, R"("height_ratio":0.3,)"},
      {kSubplot, no_ratio.c_str(), false, "missing field `height_ratio`"},
      {kSubplot, no_minimized.c_str(), false, "missing field `minimized`"},
      {kSubplot, no_kind.c_str(), false, "missing field `kind`"},
      {kSubplot, venues_one.c_str(), true, R"("selected_venues":[true,false,false,false,false,false])"},
      {kSubplot, venues_eight.c_str(), true, R"("selected_venues":[true,false,true,false,true,false])"},
      {kSubplot, venues_ints.c_str(), false, "invalid type: integer `1`, expected a boolean"},
      {kSubplot, venues_null.c_str(), false, "invalid type: null"},
      {kSubplot, instance_null.c_str(), true, R"("view_interaction_version":0,"visible":true,)"},
      {kSubplot, instance_int.c_str(), false, "invalid type: integer `7`"},
      {kSubplot, unit_upper.c_str(), false, "unknown variant `USDT`"},
      {kSubplot, unit_coin.c_str(), true, R"("unit":"coin",)"},
      {kSubplot, placement_main.c_str(), true, R"("placement":"main",)"},
      {kSubplot, placement_upper.c_str(), false, "unknown variant `Main`"},
      {kSubplot, version_3.c_str(), true, R"("view_interaction_version":3,)"},
      {kSubplot, version_256.c_str(), false, "invalid value: integer `256`, expected u8"},
      {kSubplot, cvd.c_str(), true, R"({"kind":"Cvd",)"},
      {kSubplot, cvd_upper.c_str(), false, "unknown variant `CVD`"},
      {kIndicator, "{}", false, "missing field `kind`"},
      {kIndicator, R"({"kind": "sma", "period": 1, "color": [1, 2, 3, 4], "visible": true})", false,
       "unknown variant `sma`"},
      {kIndicator, R"({"kind": "Ema", "period": 21, "color": [255, 255, 255, 255]})", false,
       "missing field `visible`"},
      {kIndicator, R"({"kind": "Ema", "period": 21, "color": [255, 255, 255, 255], "visible": true, "x": 1})", true,
       R"({"kind":"Ema","period":21,"color":[255,255,255,255],"visible":true})"},
      {kIndicator, R"(["Ema", 21, [255, 193, 7, 255]])", false,
       "invalid length 3, expected struct PresentationIndicator with 4 elements"},
      {kRate, "{}", true,
       R"({"rate_metric":"volume_per_second","px_rate_metric":"path_ticks_per_second","normalization":"raw",)"
       R"("rolling_window":100,"compare_same_bar_type":true,"outlier_threshold":2.0})"},
      {kRate, R"({"outlier_threshold": 3, "rolling_window": 0})", true, R"("rolling_window":0,"compare_same_bar_type":true,"outlier_threshold":3.0})"},
      {kRate, R"({"rolling_window": -5})", false, "invalid value: integer `-5`"},
      {kDepth, "{}", true,
       R"({"market":"follow_chart","current_venue_only":true,"selected_venues":[true,true,true,true,false,false]})"},
      {kDepth, R"({"selected_venues": [false]})", true, R"("selected_venues":[false,false,false,false,false,false])"},
  };
  run(cases);
}

TEST(SavedRecordEdges, VisualConfigsAndStreams) {
  const EdgeCase cases[] = {
      {kVisual, R"({"Kline": {}})", true, R"({"Kline":{)"},
      {kVisual, R"("Kline")", false, "invalid type"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 0, "order_size_filter": 0}})", true,
       R"("trade_size_scale":null,"coalescing":null)"},
      {kVisual, R"({"Heatmap": [0, 0]})", false, "invalid length 2"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 1, "order_size_filter": 1, "coalescing": "Max"}})", false,
       "invalid type"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 1, "order_size_filter": 1, "coalescing": {"Max": 3}}})", true,
       R"("coalescing":{"Max":3.0})"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 1, "order_size_filter": 1, "trade_size_scale": -4}})", true,
       R"("trade_size_scale":-4,)"},
      {kVisual, R"({"TimeAndSales": {"trade_size_filter": 5}})", true,
       R"("trade_retention":{"secs":120,"nanos":0},"stacked_bar":null)"},
      {kVisual, R"({"TimeAndSales": {"trade_size_filter": 5, "stacked_bar": "Full"}})", true, R"("stacked_bar":null)"},
      {kVisual, R"({"TimeAndSales": {"trade_size_filter": 5, "stacked_bar": {"Full": "AverageSize"}}})", true,
       R"("stacked_bar":{"Full":"AverageSize"})"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": 30, "nanos": 0}, "show_chase_tracker": 1}})",
       true, R"("show_chase_tracker":false)"},
      {kVisual, R"({"Ladder": {"show_spread": true}})", false, "missing field `trade_retention`"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": 5, "nanos": 1500000000}}})", true,
       R"("trade_retention":{"secs":6,"nanos":500000000})"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": 5}}})", false, "missing field `nanos`"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": 5, "nanos": 0, "unit": "s"}}})", false,
       "unknown field `unit`"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": -1, "nanos": 0}}})", false,
       "invalid value: integer `-1`"},
      {kVisual, R"({"Ladder": {"show_spread": true, "trade_retention": {"secs": 1.5, "nanos": 0}}})", false,
       "invalid type: floating point `1.5`"},
      {kVisual, R"({"Comparison": {"colors": [], "names": []}})", true, R"({"Comparison":{"colors":[],"names":[])"},
      {kVisual, R"({"Comparison": {"colors": []}})", false, "missing field `names`"},
      {kVisual, R"({"Comparison": {"colors": [], "names": [["BinanceLinear:BTCUSDT", "a", "b"]]}})", false,
       "invalid length"},
      {kVisual, R"({"Comparison": {"colors": [], "names": [["BTCUSDT", "a"]]}})", false, ""},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 0, "order_size_filter": 0}, "Kline": {}})", false,
       "map with a single key"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M1"}})", true,
       R"({"Kline":{"ticker":"BinanceLinear:BTCUSDT","timeframe":"M1"}})"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT"}})", false, "missing field `timeframe`"},
      {kStream, R"({"Kline": {"timeframe": "M1"}})", false, "missing field `ticker`"},
      {kStream, R"("Kline")", false, "invalid type"},
      {kStream, R"({"Kline": null})", false, "invalid type: null"},
      {kStream, R"({"Kline": ["BinanceLinear:BTCUSDT", "M1"]})", false, "invalid type: sequence"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT"}})", true,
       R"({"Depth":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":"Client","push_freq":"ServerDefault"}})"},
      {kStream, R"({"Depth": ["BinanceLinear:BTCUSDT"]})", true,
       R"({"Depth":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":"Client","push_freq":"ServerDefault"}})"},
      {kStream, R"({"DepthAndTrades": ["BinanceLinear:BTCUSDT", {"ServerSide": 10}, {"Custom": "MS100"}]})", true,
       R"("depth_aggr":{"ServerSide":10},"push_freq":{"Custom":"MS100"})"},
      {kStream, R"({"DepthAndTrades": ["BinanceLinear:BTCUSDT", {"ServerSide": 10}, {"Custom": "MS100"}, 1]})", false,
       "fewer elements"},
      {kStream, R"({"Depth": []})", false, "invalid length 0"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": "ServerSide"}})", false, ""},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": {"ServerSide": 70000}}})", false,
       "invalid value: integer `70000`"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": {"ServerSide": 0}}})", true,
       R"("depth_aggr":{"ServerSide":0})"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": {"Client": null}}})", true,
       R"("depth_aggr":"Client")"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "push_freq": "Custom"}})", false, ""},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "push_freq": {"Custom": "M1"}}})", true,
       R"("push_freq":{"Custom":"M1"})"},
      {kStream, R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "push_freq": {"ServerDefault": null}}})", true,
       R"("push_freq":"ServerDefault")"},
      {kStream, R"({"Trades": {"ticker": "BTCUSDT"}})", false, ""},
      {kStream, R"({"Trades": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M1"}})", true,
       R"({"Trades":{"ticker":"BinanceLinear:BTCUSDT"}})"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M1"}, "Trades": {}})", false,
       "map with a single key"},
      {kPersistDepth, R"({"ticker": "BinanceLinear:BTCUSDT"})", true,
       R"({"ticker":"BinanceLinear:BTCUSDT","depth_aggr":"Client","push_freq":"ServerDefault"})"},
      {kPersistDepth, "{}", false, "missing field `ticker`"},
      {kPersistDepth, "[]", false, "invalid length 0, expected struct PersistDepth with 3 elements"},
      {kPopoutPair, R"([{"Starter": {}}])", false, "invalid length 1, expected a tuple of size 2"},
      {kPopoutPair, R"([{"Starter": {}}, [1, 2, 3, 4]])", true,
       R"([{"Starter":{"link_group":null}},{"width":1.0,"height":2.0,"pos_x":3.0,"pos_y":4.0}])"},
      {kPopoutPair, R"([{"Starter": {}}, {"width": 1, "height": 2, "pos_x": 3}])", false, "missing field `pos_y`"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "H8"}})", true, R"("timeframe":"H8")"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "1m"}})", false, "unknown variant `1m`"},
      {kStream, R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "h1"}})", false, "unknown variant `h1`"},
      {kVisual, R"({"kline": {}})", false,
       "unknown variant `kline`, expected one of `Heatmap`, `TimeAndSales`, `Kline`, `Ladder`, `Comparison`"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 1, "order_size_filter": 1, "coalescing": {"First": 2}}})", true,
       R"("coalescing":{"First":2.0})"},
      {kVisual, R"({"Heatmap": {"trade_size_filter": 1, "order_size_filter": 1, "coalescing": {"First": "2"}}})", false,
       "invalid type: string \"2\", expected f32"},
      {kVisual, R"({"Heatmap": [10, 5, null, null]})", true, R"("trade_size_scale":null,"coalescing":null)"},
  };
  run(cases);
}

TEST(SavedRecordEdges, PaneSettingsAndColors) {
  const EdgeCase cases[] = {
      {kSettings, "{}", true,
       R"({"pane_id":0,"tick_multiply":null,"visual_config":null,"selected_basis":null,"presentation":null})"},
      {kSettings, R"({"pane_id": null})", false, "invalid type: null"},
      {kSettings, R"({"tick_multiply": 70000})", false, "invalid value: integer `70000`"},
      {kSettings, R"({"tick_multiply": null, "no_time_lookback_days": null})", true,
       R"({"pane_id":0,"tick_multiply":null,"visual_config":null,"selected_basis":null,"presentation":null})"},
      {kSettings, R"({"selected_basis": {"Tick": 500}})", true, R"("selected_basis":{"Tick":500})"},
      {kSettings, R"({"selected_basis": "Tick"})", false, ""},
      {kSettings, R"({"selected_basis": {"Tick": 70000}})", false, "invalid value: integer `70000`, expected u16"},
      {kSettings, R"({"selected_basis": {"Volume": -5}})", true, R"("selected_basis":{"Volume":-5})"},
      {kSettings, R"({"selected_basis": {"Range": -1}})", false, "invalid value: integer `-1`"},
      {kSettings, R"({"last_volume_size": -5})", true, R"("last_volume_size":-5)"},
      {kSettings, R"({"last_range_size": -1})", false, "invalid value: integer `-1`"},
      {kSettings, R"({"pane_id": 3, "newer": [1]})", true,
       R"({"pane_id":3,"tick_multiply":null,"visual_config":null,"selected_basis":null,"presentation":null})"},
      {kSettings, "[9]", true, R"({"pane_id":9,"tick_multiply":null,)"},
      {kSettings, "[0,null,null,null,null,null,null,null,null,null,null,null,null]", false,
       "invalid length 13, expected fewer elements in array"},
      {kColor, R"({"r": 1, "g": 0.5, "b": 0, "a": 1})", true, R"({"r":1.0,"g":0.5,"b":0.0,"a":1.0})"},
      {kColor, "[0.2, 0.4, 0.6, 1]", true, R"({"r":0.2,"g":0.4,"b":0.6,"a":1.0})"},
      {kColor, "[0.2, 0.4, 0.6]", false, "invalid length 3"},
      {kColor, "[0.2, 0.4, 0.6, 1, 0]", false, "invalid length 5"},
      {kColor, R"({"r": 0.2, "g": 0.4, "b": 0.6})", false, "missing field `a`"},
      {kColor, R"({"r": 2, "g": -1, "b": 0, "a": 1, "name": "x"})", true, R"({"r":2.0,"g":-1.0,"b":0.0,"a":1.0})"},
  };
  run(cases);
}

TEST(SavedRecordEdges, FootprintSections) {
  const EdgeCase cases[] = {
      {kFootprint, "[]", true, R"("imbalance":{"show":true,)"},
      {kFootprint, "[null]", false, "invalid type: null, expected struct FootprintPriceMarker"},
      {kFootprint, "[{}, []]", true, R"({"price_marker":{)"},
      {kFootprint, "[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]", false,
       "invalid length 15, expected fewer elements in array"},
      {kFootprint, R"({"zero_prints": {"bubble_size": 16.0}})", false, "invalid type: floating point `16.0`, expected u8"},
      {kFootprint, R"({"zero_prints": {}, "absorption": {}})", true, R"("zero_prints":{"show":true,)"},
      {kFootprint, R"({"zero_prints": {}, "absorption": {}})", true, R"("absorption":{"show":false,)"},
      {kFootprint, R"({"row_scaling": {"scaling": {"Hybrid": {"weight": 1}}}})", true,
       R"("scaling":{"Hybrid":{"weight":1.0}})"},
      {kFootprint, R"({"row_scaling": {"scaling": {"Hybrid": {}}}})", false, "missing field `weight`"},
      {kFootprint, R"({"row_scaling": {"scaling": "Hybrid"}})", false, "invalid type: unit variant"},
      {kFootprint, R"({"row_scaling": {"ticks_per_row": 0}})", true, R"("ticks_per_row":0,)"},
      {kFootprint, R"({"display": {"cell_style": "None"}})", true, R"("cell_style":"None",)"},
      {kFootprint, R"({"POC": {"show": false}})", true, R"("poc":{"show":true,)"},
      {kFootprint, R"({"poc": null})", false, "invalid type: null"},
  };
  run(cases);
}

}  // namespace
}  // namespace qv::domain
