#include "domain/pane_settings.hpp"

#include <gtest/gtest.h>

#include "testing/record_sources.hpp"
#include "domain/pane_tree.hpp"

namespace qv::domain {
namespace {

using testing::BothCase;
using testing::expect_both;
using testing::read_both_equal;

ChartPresentation line_chart() {
  ChartPresentation p;
  p.mode = ChartPresentationMode::Line;
  return p;
}

TEST(PaneSettings, ReadsFromBothSources) {
  const BothCase cases[] = {
      {"{}", ""},
      {"[]", ""},
      {"[7]", ""},
      {R"([7, 4, null, {"Tick": 100}])", ""},
      {"[null]", "invalid type: null, expected u64"},
      {R"({"pane_id": null})", "invalid type: null, expected u64"},
      {R"({"pane_id": -1})", "invalid value: integer `-1`, expected u64"},
      {"[1,null,null,null,null,null,null,null,null,null,null,null]", ""},
      {"[1,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 13, expected fewer elements in array"},
      {R"({"tick_multiply": 70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"tick_multiply": null, "no_time_lookback_days": null})", ""},
      {R"({"selected_basis": {"Tick": 500}})", ""},
      {R"({"selected_basis": "Tick"})", "invalid type: unit variant, expected newtype variant"},
      {R"({"last_volume_size": -5})", ""},
      {R"({"last_range_size": -5})", "invalid value: integer `-5`, expected u32"},
      {R"({"last_range_size": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"no_time_lookback_days": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"last_trend_reversal_size": [10]})", "invalid length 1, expected struct TrendReversalSize with 2 elements"},
      {R"({"last_trend_reversal_size": []})", "invalid length 0, expected struct TrendReversalSize with 2 elements"},
      {R"({"last_trend_reversal_size": [10, 4, 1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"last_trend_reversal_size": {"reversal_ticks": 4}})", "missing field `trend_ticks`"},
      {R"({"last_trend_reversal_size": [10, 4], "last_no_time": {"Time": "M1"}})", ""},
      {R"({"visual_config": {"Kline": {}}, "presentation": {}})", ""},
      {R"({"visual_config": "Kline"})", "invalid type: unit variant, expected newtype variant"},
      {R"("x")", "invalid type: string \"x\", expected struct Settings"},
  };
  for (const auto& c : cases) expect_both<PaneSettings>(c);

  EXPECT_EQ(*read_both_equal<PaneSettings>("{}"), PaneSettings{});
  EXPECT_EQ(*read_both_equal<PaneSettings>("[7, 4]"), (PaneSettings{.pane_id = 7, .tick_multiply = market::TickMultiplier{4}}));
  EXPECT_EQ(*read_both_equal<PaneSettings>(R"([7, null, null, {"Tick": 100}])"),
            (PaneSettings{.pane_id = 7, .selected_basis = Basis{TickCount{100}}}));
  const PaneSettings trend = *read_both_equal<PaneSettings>(cases[21].text);
  EXPECT_EQ(trend.last_trend_reversal_size, (TrendReversalSize{10, 4}));
  EXPECT_EQ(trend.last_no_time, Basis{market::Timeframe::M1});
  // An empty presentation is a presentation, not none.
  const PaneSettings kline = *read_both_equal<PaneSettings>(cases[22].text);
  EXPECT_EQ(kline.visual_config, VisualConfig{kline::Config{}});
  EXPECT_EQ(kline.presentation, ChartPresentation{});
}

TEST(PaneSettings, BasisAndAutoscale) {
  const BothCase basis[] = {
      {R"({"Time": "M5"})", ""},
      {R"({"Volume": -5})", ""},
      {R"({"TrendReversal": [3, 6]})", ""},
      {R"("Time")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Tick": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"Range": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"Tick": 1, "Range": 2})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
      {R"({"Sideways": 1})",
       "unknown variant `Sideways`, expected one of `Time`, `Tick`, `Volume`, `Range`, `Renko`, `TrendReversal`"},
      {R"({"Time": "h1"})",
       "unknown variant `h1`, expected one of `MS100`, `MS200`, `MS300`, `MS500`, `MS1000`, `M1`, `M3`, `M5`, `M15`, "
       "`M30`, `H1`, `H2`, `H4`, `H12`, `D1`, `S5`, `S15`, `S30`, `H8`"},
  };
  for (const auto& c : basis) expect_both<Basis>(c);
  EXPECT_EQ(*read_both_equal<Basis>(R"({"Volume": -5})"), Basis{VolumeSize{-5}});
  EXPECT_EQ(*read_both_equal<Basis>(R"({"TrendReversal": [3, 6]})"), (Basis{TrendReversalSize{3, 6}}));

  const Basis every[] = {market::Timeframe::H8, TickCount{65535}, VolumeSize{-5}, RangeSize{4294967295u},
                         RenkoSize{4},          TrendReversalSize{3, 6}};
  EXPECT_EQ(json::write(std::vector<Basis>(std::begin(every), std::end(every))),
            R"([{"Time":"H8"},{"Tick":65535},{"Volume":-5},{"Range":4294967295},{"Renko":4},)"
            R"({"TrendReversal":{"trend_ticks":3,"reversal_ticks":6}}])");

  const BothCase autoscale[] = {
      {R"("CenterLatest")", ""},
      {R"({"FitToVisible": null})", ""},
      {R"({"FitToVisible": 1})", "invalid type: integer `1`, expected unit"},
      {R"("Fit")", "unknown variant `Fit`, expected `CenterLatest` or `FitToVisible`"},
  };
  for (const auto& c : autoscale) expect_both<Autoscale>(c);
}

// The writer: five keys always (null when none), the seven last-size keys only
// when set; keys the record does not know are gone.
TEST(PaneSettings, WriterLeavesOutTheLastSizesWhenNone) {
  EXPECT_EQ(json::write(PaneSettings{}),
            R"({"pane_id":0,"tick_multiply":null,"visual_config":null,"selected_basis":null,"presentation":null})");
  auto read = json::read<PaneSettings>(R"({"pane_id": 3, "last_tick_count": 500, "from_newer_build": 1})");
  ASSERT_TRUE(read);
  EXPECT_EQ(json::write(*read),
            R"({"pane_id":3,"tick_multiply":null,"visual_config":null,"selected_basis":null,"last_tick_count":500,)"
            R"("presentation":null})");
  const PaneSettings every{.pane_id = 1,
                           .tick_multiply = market::TickMultiplier{5},
                           .visual_config = VisualConfig{kline::Config{true, false}},
                           .selected_basis = Basis{market::Timeframe::M5},
                           .last_tick_count = 500,
                           .last_volume_size = -5,
                           .last_range_size = 10,
                           .last_renko_size = 4,
                           .last_trend_reversal_size = TrendReversalSize{3, 6},
                           .last_no_time = Basis{RenkoSize{4}},
                           .no_time_lookback_days = 2,
                           .presentation = line_chart()};
  EXPECT_EQ(json::write(every),
            R"({"pane_id":1,"tick_multiply":5,"visual_config":{"Kline":{"data_labels_always_visible":true,)"
            R"("show_footprint_summary":false}},"selected_basis":{"Time":"M5"},"last_tick_count":500,)"
            R"("last_volume_size":-5,"last_range_size":10,"last_renko_size":4,)"
            R"("last_trend_reversal_size":{"trend_ticks":3,"reversal_ticks":6},"last_no_time":{"Renko":4},)"
            R"("no_time_lookback_days":2,"presentation":)" + json::write(line_chart()) + "}");
  EXPECT_EQ(*json::read<PaneSettings>(json::write(every, json::Style::Pretty)), every);
}

}  // namespace
}  // namespace qv::domain
