// Reading the footprint settings family: one table of JSON texts, each read
// from the text and from the parsed value, against the record expected or
// the exact error.
#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "base/json/value.hpp"

namespace qv::domain {
namespace {

enum class From { Text, Value };

template <class T>
std::expected<T, std::string> read_from(From from, std::string_view text) {
  if (from == From::Text) {
    auto r = json::read<T>(text);
    if (!r) return std::unexpected(r.error().message);
    return *r;
  }
  auto v = nlohmann::json::parse(text, nullptr, false);
  if (v.is_discarded()) return std::unexpected("<unparsable>");
  auto r = json::read_value<T>(v);
  if (!r) return std::unexpected(r.error().message);
  return *r;
}

using Edit = void (*)(FootprintSettings&);

struct Case {
  const char* text;
  Edit edit;          // reads as the default record with this edit (nullptr: none)
  const char* error;  // or fails with this message (nullptr: reads)
  // From a parsed value, when it differs: "" reads as the text's record would without the error.
  const char* value_error = nullptr;
  bool value_differs = false;
};

void no_colours(FootprintSettings& s) {
  s.imbalance.buy_color.reset();
  s.imbalance.sell_color.reset();
}

const Case kSettingsCases[] = {
    // Forms and defaults.
    {"{}", nullptr, nullptr},
    {"[]", nullptr, nullptr},
    {R"({"header":{"show_total":false}})", [](FootprintSettings& s) { s.header.show_total = false; }, nullptr},
    {R"([{},{"mode":"Volume"}])", [](FootprintSettings& s) { s.display.mode = FootprintTextMode::Volume; }, nullptr},
    {R"({"unexpected":[1,{"x":null}],"poc":{"show":false,"zzz":{"a":[]}}})",
     [](FootprintSettings& s) { s.poc.show = false; }, nullptr},
    {R"({"header":[true]})", [](FootprintSettings& s) { s.header.show_header = true; }, nullptr},
    {R"({"summary":[false,true,true,true,false,12]})", [](FootprintSettings& s) { s.summary.font_size = 12; },
     nullptr},
    {R"({"candles":[false]})", [](FootprintSettings& s) { s.candles.show = false; }, nullptr},
    {R"({"candles":{"body_opacity":255}})", [](FootprintSettings& s) { s.candles.body_opacity = 255; }, nullptr},
    {R"({"price_marker":[false]})", [](FootprintSettings& s) { s.price_marker.axis_label = false; }, nullptr},
    {R"({"zero_prints":[false]})", [](FootprintSettings& s) { s.zero_prints.show = false; }, nullptr},
    {R"({"display":["Table"]})", [](FootprintSettings& s) { s.display.display = FootprintDisplayKind::Table; },
     nullptr},
    {R"({"display":["Table","None","Hidden","Volume"]})",
     [](FootprintSettings& s) {
       s.display.display = FootprintDisplayKind::Table;
       s.display.cell_style = FootprintCellStyle::None;
       s.display.values = FootprintValueDisplay::Hidden;
       s.display.mode = FootprintTextMode::Volume;
     },
     nullptr},
    {R"({"display":{"size_filter":18446744073709551615,"size_filter_enabled":true}})",
     [](FootprintSettings& s) {
       s.display.size_filter = UINT64_MAX;
       s.display.size_filter_enabled = true;
     },
     nullptr},
    {R"({"display":{"values":{"Hidden":null}},"poc":{"line_style":{"Dotted":null},"poc_type":"Delta"}})",
     [](FootprintSettings& s) {
       s.display.values = FootprintValueDisplay::Hidden;
       s.poc.line_style = FootprintLineStyle::Dotted;
       s.poc.poc_type = FootprintPocType::Delta;
     },
     nullptr},
    {R"({"colors":[[1,1,1],[2,2,2],[3,3,3],[4,4,4],[5,5,5],[6,6,6],[7,7,7],[8,8,8],[9,9,9],[10,10,10],[0,255,0],false]})",
     [](FootprintSettings& s) {
       s.colors.bid_color = {1, 1, 1};
       s.colors.ask_color = {2, 2, 2};
       s.colors.delta_positive_color = {3, 3, 3};
       s.colors.delta_negative_color = {4, 4, 4};
       s.colors.bid_text_color = {5, 5, 5};
       s.colors.ask_text_color = {6, 6, 6};
       s.colors.candle_up_color = {7, 7, 7};
       s.colors.candle_down_color = {8, 8, 8};
       s.colors.candle_up_fill = {9, 9, 9};
       s.colors.candle_down_fill = {10, 10, 10};
       s.colors.grid_color = {0, 255, 0};
       s.colors.auto_text_color = false;
     },
     nullptr},
    {R"({"colors":{"background_color":[1,2,3,4]}})",
     [](FootprintSettings& s) { s.colors.background_color = {1, 2, 3, 4}; }, nullptr},
    {R"({"profile":[false,"Delta"]})", [](FootprintSettings& s) { s.profile.profile_type = ProfileType::Delta; },
     nullptr},
    {R"({"profile":{"scale_power":1,"profile_type":"Both"},"row_scaling":{"price_percent":1}})",
     [](FootprintSettings& s) {
       s.profile.scale_power = 1.0f;
       s.profile.profile_type = ProfileType::Both;
       s.row_scaling.price_percent = 1.0f;
     },
     nullptr},
    {R"({"row_scaling":{"ticks_per_row":4294967295,"custom_scale_bars":65535,"row_size":"Atr"}})",
     [](FootprintSettings& s) {
       s.row_scaling.ticks_per_row = UINT32_MAX;
       s.row_scaling.custom_scale_bars = 65535;
       s.row_scaling.row_size = FootprintRowSize::Atr;
     },
     nullptr},
    {R"({"row_scaling":{"scaling":{"Hybrid":{"weight":0.5,"other":[1]}}}})",
     [](FootprintSettings& s) { s.row_scaling.scaling = scaling::Hybrid{0.5f}; }, nullptr},
    {R"({"row_scaling":{"scaling":{"Hybrid":{"weight":-3}}}})",
     [](FootprintSettings& s) { s.row_scaling.scaling = scaling::Hybrid{-3.0f}; }, nullptr},
    // The array body of Hybrid reads from both sources.
    {R"({"row_scaling":{"scaling":{"Hybrid":[0.5]}}})",
     [](FootprintSettings& s) { s.row_scaling.scaling = scaling::Hybrid{0.5f}; }, nullptr},
    {R"({"row_scaling":{"scaling":{"Datapoint":null}}})",
     [](FootprintSettings& s) { s.row_scaling.scaling = scaling::Datapoint{}; }, nullptr},
    {R"({"aggregate":{"combine_threshold":2,"aggregation_mode":"Table"}})",
     [](FootprintSettings& s) {
       s.aggregate.combine_threshold = 2;
       s.aggregate.aggregation_mode = FootprintDisplayKind::Table;
     },
     nullptr},
    {R"({"imbalance":{"buy_color":null,"sell_color":[183,28,28]}})",
     [](FootprintSettings& s) {
       no_colours(s);
       s.imbalance.sell_color = Rgb8Color{183, 28, 28};
     },
     nullptr},
    {R"({"imbalance":[true,0,[183,28,28,255],1,true,[27,94,32],1.5,1,null,[0,200,0],true,true,"Solid"]})",
     [](FootprintSettings& s) {
       no_colours(s);
       s.imbalance.sell_color = Rgb8Color{0, 200, 0};
     },
     nullptr},
    {R"({"imbalance":{"ratio":2,"min_volume":18446744073709551615,"threshold":65535,"stacked":0}})",
     [](FootprintSettings& s) {
       no_colours(s);
       s.imbalance.ratio = 2.0f;
       s.imbalance.min_volume = UINT64_MAX;
       s.imbalance.threshold = 65535;
       s.imbalance.stacked = 0;
     },
     nullptr},
    {R"({"value_area":{"percentage":0,"fill_color":[0,0,0,0]}})",
     [](FootprintSettings& s) {
       s.value_area.percentage = 0;
       s.value_area.fill_color = {0, 0, 0, 0};
     },
     nullptr},
    // Nothing is clamped.
    {R"({"profile":{"cell_padding_pct":150,"bar_width_pct":-1e-3},"imbalance":{"ratio":-2.5}})",
     [](FootprintSettings& s) {
       no_colours(s);
       s.profile.cell_padding_pct = 150.0f;
       s.profile.bar_width_pct = -1e-3f;
       s.imbalance.ratio = -2.5f;
     },
     nullptr},
    // A null float is the field's default (older files spelled NaN that way).
    {R"({"profile":{"scale_power":null,"bar_height_pct":null},"row_scaling":{"price_percent":null}})", nullptr,
     nullptr},
    {R"({"imbalance":{"ratio":null}})", no_colours, nullptr},
    {R"({"profile":[false,"Volume",[34,197,94],[239,68,68],[22,163,170],null,null,null,null]})", nullptr, nullptr},
    // A repeated key fails from text (even with equal values); a parsed value keeps the last.
    {R"({"colors":{"grid_color":[1,1,1]},"colors":{"grid_color":[1,1,1]}})",
     [](FootprintSettings& s) { s.colors.grid_color = {1, 1, 1}; }, "duplicate field `colors`", nullptr, true},
    {R"({"colors":{"grid_color":[1,1,1],"grid_color":[2,2,2]}})",
     [](FootprintSettings& s) { s.colors.grid_color = {2, 2, 2}; }, "duplicate field `grid_color`", nullptr, true},
    {R"({"aggregate":{"merge_small_rows":true,"merge_small_rows":true}})", nullptr,
     "duplicate field `merge_small_rows`", nullptr, true},
    {R"({"zero_prints":{"opacity_pct":1,"opacity_pct":70}})", nullptr, "duplicate field `opacity_pct`", nullptr,
     true},

    // Shapes.
    {"null", nullptr, "invalid type: null, expected struct FootprintSettings"},
    {R"("default")", nullptr, R"(invalid type: string "default", expected struct FootprintSettings)"},
    {R"({"header":null})", nullptr, "invalid type: null, expected struct FootprintHeader"},
    {R"({"poc":"default"})", nullptr, R"(invalid type: string "default", expected struct FootprintPOC)"},
    {R"({"colors":5})", nullptr, "invalid type: integer `5`, expected struct FootprintColors"},
    {"[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]", nullptr, "invalid length 15, expected fewer elements in array"},
    {R"({"candles":[true,80,1,1,false,false,false,true]})", nullptr,
     "invalid length 8, expected fewer elements in array"},
    {R"({"header":[true,true,true,true,true,true,true]})", nullptr,
     "invalid length 7, expected fewer elements in array"},
    {R"({"row_scaling":["VisibleRange",20,"Auto",25,0.0045,14,1]})", nullptr,
     "invalid length 7, expected fewer elements in array"},
    {R"({"profile":[false,"Volume",[0,0,0],[0,0,0],[0,0,0],1,1,1,1,1]})", nullptr,
     "invalid length 10, expected fewer elements in array"},
    {R"({"imbalance":[true,0,[1,1,1,1],1,true,[1,1,1],1,1,null,null,true,true,"Solid",0]})", nullptr,
     "invalid length 14, expected fewer elements in array"},
    {R"({"poc":[true,[1,1,1],2,[1,1,1],true,true,"Volume",true,"Solid",0]})", nullptr,
     "invalid length 10, expected fewer elements in array"},
    {R"({"display":[1]})", nullptr, "invalid type: integer `1`, expected string or map"},

    // Value kinds.
    {R"({"candles":{"hollow":"true"}})", nullptr, R"(invalid type: string "true", expected a boolean)"},
    {R"({"poc":{"show":null}})", nullptr, "invalid type: null, expected a boolean"},
    {R"({"colors":{"auto_text_color":1}})", nullptr, "invalid type: integer `1`, expected a boolean"},
    {R"({"candles":{"body_opacity":256}})", nullptr, "invalid value: integer `256`, expected u8"},
    {R"({"candles":{"body_opacity":-1}})", nullptr, "invalid value: integer `-1`, expected u8"},
    {R"({"candles":{"body_opacity":80.5}})", nullptr, "invalid type: floating point `80.5`, expected u8"},
    {R"({"summary":{"font_size":10.0}})", nullptr, "invalid type: floating point `10.0`, expected u8"},
    {R"({"aggregate":{"combine_threshold":2.0}})", nullptr, "invalid type: floating point `2.0`, expected u8"},
    {R"({"imbalance":{"stacked":3e0}})", nullptr, "invalid type: floating point `3.0`, expected u8"},
    {R"({"row_scaling":{"ticks_per_row":4294967296}})", nullptr, "invalid value: integer `4294967296`, expected u32"},
    {R"({"row_scaling":{"ticks_per_row":-1}})", nullptr, "invalid value: integer `-1`, expected u32"},
    {R"({"row_scaling":{"custom_scale_bars":65536}})", nullptr, "invalid value: integer `65536`, expected u16"},
    {R"({"row_scaling":{"atr_length":70000}})", nullptr, "invalid value: integer `70000`, expected u16"},
    {R"({"imbalance":{"threshold":65536}})", nullptr, "invalid value: integer `65536`, expected u16"},
    {R"({"imbalance":{"min_volume":-1}})", nullptr, "invalid value: integer `-1`, expected u64"},
    {R"({"imbalance":{"min_volume":1.5}})", nullptr, "invalid type: floating point `1.5`, expected u64"},
    {R"({"display":{"size_filter":300.5}})", nullptr, "invalid type: floating point `300.5`, expected u64"},
    {R"({"zero_prints":{"min_stacked":256}})", nullptr, "invalid value: integer `256`, expected u8"},
    {R"({"profile":{"scale_power":"1"}})", nullptr, R"(invalid type: string "1", expected f32)"},
    // A float that narrows to infinity cannot be written back: refused.
    {R"({"imbalance":{"ratio":1e39}})", nullptr, "invalid value: floating point `1e+39`, expected f32"},
    {R"({"row_scaling":{"price_percent":-3.5e38}})", nullptr, "invalid value: floating point `-3.5e+38`, expected f32"},
    {R"({"row_scaling":{"scaling":{"Hybrid":{"weight":1e39}}}})", nullptr,
     "invalid value: floating point `1e+39`, expected f32"},

    // Colours.
    {R"({"colors":{"bid_color":[1,2,3,4]}})", nullptr, "invalid length 4, expected fewer elements in array"},
    {R"({"colors":{"bid_color":[1,2]}})", nullptr, "invalid length 2, expected an array of length 3"},
    {R"({"colors":{"bid_color":[]}})", nullptr, "invalid length 0, expected an array of length 3"},
    {R"({"colors":{"bid_color":"#ffffff"}})", nullptr, R"(invalid type: string "#ffffff", expected an array of length 3)"},
    {R"({"colors":{"grid_color":{"r":1}}})", nullptr, "invalid type: map, expected an array of length 3"},
    {R"({"colors":{"grid_color":null}})", nullptr, "invalid type: null, expected an array of length 3"},
    {R"({"colors":{"background_color":[0,0,0]}})", nullptr, "invalid length 3, expected an array of length 4"},
    {R"({"colors":{"bid_color":[256,0,0]}})", nullptr, "invalid value: integer `256`, expected u8"},
    {R"({"colors":{"bid_color":[0,-1,0]}})", nullptr, "invalid value: integer `-1`, expected u8"},
    {R"({"colors":{"bid_color":[0,0,1.5]}})", nullptr, "invalid type: floating point `1.5`, expected u8"},
    {R"({"profile":{"volume_color":[1,2,3,4]}})", nullptr, "invalid length 4, expected fewer elements in array"},
    {R"({"value_area":{"fill_color":[255,193,7]}})", nullptr, "invalid length 3, expected an array of length 4"},
    {R"({"value_area":{"border_color":[255,193,7,25]}})", nullptr, "invalid length 4, expected fewer elements in array"},
    {R"({"imbalance":{"highlight_color":[1,2,3]}})", nullptr, "invalid length 3, expected an array of length 4"},
    {R"({"imbalance":{"ratio_color":[1,2,3,4]}})", nullptr, "invalid length 4, expected fewer elements in array"},
    {R"({"imbalance":{"buy_color":[0,200,0,255]}})", nullptr, "invalid length 4, expected fewer elements in array"},

    // Enumerations.
    {R"({"display":{"mode":"volume"}})", nullptr, "unknown variant `volume`, expected one of `BidAsk`, `Delta`, `Volume`"},
    {R"({"display":{"display":"bidask"}})", nullptr,
     "unknown variant `bidask`, expected one of `BidAsk`, `VolumeProfile`, `DeltaProfile`, `Table`"},
    {R"({"display":{"values":{"Hidden":1}}})", nullptr, "invalid type: integer `1`, expected unit"},
    {R"({"display":{"values":{"Auto":null,"Always":null}}})", nullptr, "invalid value: map, expected map with a single key"},
    {R"({"display":{"values":{}}})", nullptr, "invalid value: map, expected map with a single key"},
    {R"({"poc":{"poc_type":"Both"}})", nullptr, "unknown variant `Both`, expected `Volume` or `Delta`"},
    {R"({"poc":{"line_style":"dashed"}})", nullptr, "unknown variant `dashed`, expected one of `Solid`, `Dashed`, `Dotted`"},
    {R"({"row_scaling":{"scaling":"Hybrid"}})", nullptr, "invalid type: unit variant, expected struct variant"},
    {R"({"row_scaling":{"scaling":"hybrid"}})", nullptr,
     "unknown variant `hybrid`, expected one of `VisibleRange`, `Hybrid`, `Datapoint`"},
    {R"({"row_scaling":{"scaling":{"Hybrid":{}}}})", nullptr, "missing field `weight`"},
    {R"({"row_scaling":{"scaling":{"Hybrid":[]}}})", nullptr,
     "invalid length 0, expected struct variant FootprintScalingKind::Hybrid with 1 element"},
    {R"({"row_scaling":{"scaling":{"Hybrid":[0.5,1]}}})", nullptr, "invalid length 2, expected fewer elements in array"},
    {R"({"row_scaling":{"scaling":{"Hybrid":null}}})", nullptr,
     "invalid type: null, expected struct variant FootprintScalingKind::Hybrid"},
    {R"({"row_scaling":{"scaling":{"Hybrid":{"weight":null}}}})", nullptr, "invalid type: null, expected f32"},
    {R"({"row_scaling":{"scaling":{"VisibleRange":null,"Datapoint":null}}})", nullptr,
     "invalid value: map, expected map with a single key"},
};

TEST(FootprintSettingsRead, TableFromTextAndFromValue) {
  for (const Case& c : kSettingsCases) {
    for (From from : {From::Text, From::Value}) {
      SCOPED_TRACE(std::string(from == From::Text ? "text: " : "value: ") + c.text);
      const bool fails = c.error != nullptr && !(from == From::Value && c.value_differs);
      auto r = read_from<FootprintSettings>(from, c.text);
      if (fails) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), from == From::Value && c.value_error != nullptr ? c.value_error : c.error);
        continue;
      }
      ASSERT_TRUE(r.has_value()) << r.error();
      FootprintSettings expect;
      if (c.edit != nullptr) c.edit(expect);
      EXPECT_EQ(*r, expect);
    }
  }
}

TEST(FootprintSettingsRead, TextErrorsCarryTheirPosition) {
  auto r = json::read<FootprintSettings>("{\n  \"colors\": {},\n  \"colors\": {}\n}");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "duplicate field `colors` at line 3 column 3");
  r = json::read<FootprintSettings>(R"({"imbalance":{"ratio":1e39}})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid value: floating point `1e+39`, expected f32 at line 1 column 23");
}

// The chart kind of a kline pane.
struct KindCase {
  const char* text;
  const char* error;  // nullptr: reads
  KlineChartKind expect{Candles{}};
};

FootprintKind footprint(ClusterKind clusters, ClusterScaling scaling = {}, std::vector<FootprintStudy> studies = {}) {
  FootprintKind k;
  k.clusters = clusters;
  k.scaling = scaling;
  k.studies = std::move(studies);
  return k;
}

TEST(KlineChartKindRead, TableFromTextAndFromValue) {
  const KindCase cases[] = {
      {R"("Candles")", nullptr, Candles{}},
      {R"({"Candles":null})", nullptr, Candles{}},
      {R"({"Candles":{}})", "invalid type: map, expected unit"},
      {R"({"Footprint":{"clusters":"Table","studies":[]}})", nullptr, footprint(ClusterKind::Table)},
      {R"({"Footprint":{"studies":[],"clusters":{"DeltaProfile":null},"settings":[],"x":[{}]}})", nullptr,
       footprint(ClusterKind::DeltaProfile)},
      {R"({"Footprint":{"clusters":"BidAsk","studies":[],"settings":{}}})", nullptr, footprint(ClusterKind::BidAsk)},
      {R"({"Footprint":{"clusters":"Table"}})", "missing field `studies`"},
      {R"({"Footprint":{"studies":[]}})", "missing field `clusters`"},
      {R"({"Footprint":{}})", "missing field `clusters`"},
      {R"({"Footprint":["Table","VisibleRange",[]]})", "invalid type: sequence, expected struct variant"},
      {R"({"Footprint":null})", "invalid type: null, expected struct variant"},
      {R"("Footprint")", "invalid type: unit variant, expected struct variant"},
      {R"({"Footprint":{"clusters":"Table","studies":[],"settings":null}})",
       "invalid type: null, expected struct FootprintSettings"},
      {R"({"Footprint":{"clusters":"Table","studies":{}}})", "invalid type: map, expected a sequence"},
      {R"({"Footprint":{"clusters":"table","studies":[]}})",
       "unknown variant `table`, expected one of `BidAsk`, `VolumeProfile`, `DeltaProfile`, `Table`"},
      {R"({"Footprint":{"clusters":"Table","scaling":{"Hybrid":{"weight":0.5}},"studies":[]}})", nullptr,
       footprint(ClusterKind::Table, scaling::Hybrid{0.5f})},
      {R"({"Footprint":{"clusters":"Table","scaling":{"Hybrid":[0.25]},"studies":[]}})", nullptr,
       footprint(ClusterKind::Table, scaling::Hybrid{0.25f})},
      {R"({"Footprint":{"clusters":"Table","scaling":"Hybrid","studies":[]}})",
       "invalid type: unit variant, expected struct variant"},
      {R"({"Footprint":{"clusters":"Table","scaling":{"Hybrid":{}},"studies":[]}})", "missing field `weight`"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":{"lookback":20}},)"
       R"({"Imbalance":{"threshold":300,"ignore_zeros":true}},)"
       R"({"Imbalance":{"threshold":0,"color_scale":null,"ignore_zeros":false}},)"
       R"({"Imbalance":{"threshold":1,"color_scale":18446744073709551615,"ignore_zeros":false,"z":1}}]}})",
       nullptr,
       footprint(ClusterKind::Table, {},
                 {study::NPoC{20}, study::Imbalance{300, std::nullopt, true}, study::Imbalance{0, std::nullopt, false},
                  study::Imbalance{1, UINT64_MAX, false}})},
      {R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":{"lookback":0}}]}})", nullptr,
       footprint(ClusterKind::Table, {}, {study::NPoC{0}})},
      {R"({"Footprint":{"clusters":"Table","studies":["NPoC"]}})", "invalid type: unit variant, expected struct variant"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":[20]}]}})",
       "invalid type: sequence, expected struct variant"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":{}}]}})", "missing field `lookback`"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"Imbalance":{"threshold":3}}]}})",
       "missing field `ignore_zeros`"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"Imbalance":{"ignore_zeros":true}}]}})",
       "missing field `threshold`"},
      {R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":{"lookback":1}},{"Vwap":{}}]}})",
       "unknown variant `Vwap`, expected `NPoC` or `Imbalance`"},
      {R"({"Footprint":{"clusters":"Table","studies":[],"settings":{"row_scaling":{"atr_length":70000}}}})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"Candles":null,"Footprint":{}})", "invalid value: map, expected map with a single key"},
  };
  for (const KindCase& c : cases) {
    for (From from : {From::Text, From::Value}) {
      SCOPED_TRACE(std::string(from == From::Text ? "text: " : "value: ") + c.text);
      auto r = read_from<KlineChartKind>(from, c.text);
      if (c.error != nullptr) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
      } else {
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(*r, c.expect);
      }
    }
  }
  // A study body key repeated in text fails.
  auto dup = json::read<KlineChartKind>(R"({"Footprint":{"clusters":"Table","studies":[{"NPoC":{"lookback":1,"lookback":2}}]}})");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().message, "duplicate field `lookback`");
}

}  // namespace
}  // namespace qv::domain
