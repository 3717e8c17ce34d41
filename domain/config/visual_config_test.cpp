#include "domain/config/visual_config.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/record_sources.hpp"
#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using testing::BothCase;
using testing::expect_both;
using testing::read_both_equal;

market::Ticker ticker(std::string_view text) { return market::ExchangeTicker::from_text(text)->ticker; }

TEST(VisualConfig, VariantShapes) {
  const BothCase cases[] = {
      {R"({"Kline": {}})", ""},
      {R"({"Kline": []})", ""},
      {R"("Kline")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Kline": null})", "invalid type: null, expected struct Config"},
      {R"("kline")", "unknown variant `kline`, expected one of `Heatmap`, `TimeAndSales`, `Kline`, `Ladder`, "
                     "`Comparison`"},
      {R"({"Kline": {}, "Ladder": {}})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {"5", "invalid type: integer `5`, expected string or map"},
  };
  for (const auto& c : cases) expect_both<VisualConfig>(c);
  EXPECT_EQ(*read_both_equal<VisualConfig>(R"({"Kline": {}})"), VisualConfig{kline::Config{}});
}

TEST(VisualConfig, HeatmapConfig) {
  const BothCase cases[] = {
      {R"({"trade_size_filter": 1, "order_size_filter": 5})", ""},
      {"[1, 5, null, null]", ""},
      {"[1, 5]", "invalid length 2, expected struct Config with 4 elements"},
      {"[1, 5, null]", "invalid length 3, expected struct Config with 4 elements"},
      {"[1, 5, null, null, 0]", "invalid length 5, expected fewer elements in array"},
      {R"({"trade_size_filter": 1})", "missing field `order_size_filter`"},
      {R"({"trade_size_filter": 1, "order_size_filter": 1, "coalescing": "Max"})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"trade_size_filter": 1, "order_size_filter": 1, "coalescing": {"First": "2"}})",
       "invalid type: string \"2\", expected f32"},
      {R"({"trade_size_filter": 1, "order_size_filter": 1, "trade_size_scale": 2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"trade_size_filter": 1, "order_size_filter": 1, "trade_size_scale": 1.0})",
       "invalid type: floating point `1.0`, expected i32"},
      {R"({"trade_size_filter": 1e39, "order_size_filter": 1})", "invalid value: floating point `1e+39`, expected f32"},
  };
  for (const auto& c : cases) expect_both<heatmap::Config>(c);

  EXPECT_EQ(*read_both_equal<heatmap::Config>(R"({"trade_size_filter": 1, "order_size_filter": 5})"),
            (heatmap::Config{1, 5, std::nullopt, std::nullopt}));
  // A negative scale is an i32; integers read as floats; null filters (a
  // value once lost) read as 0.
  EXPECT_EQ(*read_both_equal<heatmap::Config>(
                R"({"trade_size_filter": null, "order_size_filter": 2, "trade_size_scale": -3, "coalescing": {"Max": 3}})"),
            (heatmap::Config{0, 2, -3, CoalesceKind{coalesce::Max{3}}}));
  EXPECT_EQ(*read_both_equal<heatmap::Config>(R"([0, 0, null, {"Average": 0.5}])"),
            (heatmap::Config{0, 0, std::nullopt, CoalesceKind{coalesce::Average{0.5f}}}));
}

TEST(VisualConfig, TimeAndSalesConfig) {
  const BothCase cases[] = {
      {R"({"trade_size_filter": 0.5})", ""},
      {"[0.5]", ""},
      {"[]", "invalid length 0, expected struct Config with 3 elements"},
      {R"({"trade_size_filter": "1"})", "invalid type: string \"1\", expected f32"},
      {R"({})", "missing field `trade_size_filter`"},
  };
  for (const auto& c : cases) expect_both<time_and_sales::Config>(c);
  EXPECT_EQ(*read_both_equal<time_and_sales::Config>(R"({"trade_size_filter": 0.5})"),
            (time_and_sales::Config{0.5f, {120, 0}, std::nullopt}));
  EXPECT_EQ(read_both_equal<time_and_sales::Config>(
                R"({"trade_size_filter": 1, "trade_retention": {"secs": 5, "nanos": 1500000000}})")
                ->trade_retention,
            (SecsNanos{6, 500000000}));

  // The stacked bar falls back to none on any value that is not a stacked
  // bar; the other fields still read.
  for (const char* bar : {R"("Full")", R"("Compact")", R"({"Full": "volume"})", R"({"Sideways": "Count"})", "1",
                          "null", "[]"}) {
    const std::string text = fmt::format(R"({{"trade_size_filter": 2.5, "stacked_bar": {}}})", bar);
    auto c = read_both_equal<time_and_sales::Config>(text);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(*c, (time_and_sales::Config{2.5f, {120, 0}, std::nullopt})) << text;
  }
  auto full = read_both_equal<time_and_sales::Config>(R"({"trade_size_filter": 1, "stacked_bar": {"Full": "AverageSize"}})");
  EXPECT_EQ(full->stacked_bar, StackedBar{stacked_bar::Full{StackedBarRatio::AverageSize}});
  EXPECT_EQ(read_both_equal<time_and_sales::Config>(R"({"trade_size_filter": 1, "stacked_bar": {"Compact": {"Count": null}}})")
                ->stacked_bar,
            StackedBar{stacked_bar::Compact{StackedBarRatio::Count}});
  // Malformed text is no value to fall back from.
  EXPECT_FALSE(json::read<time_and_sales::Config>(R"({"trade_size_filter": 1, "stacked_bar": {"Full": }})"));
}

TEST(VisualConfig, KlineAndLadderConfig) {
  const BothCase kline_cases[] = {
      {"{}", ""},
      {"[]", ""},
      {"[true]", ""},
      {"[true, false, true]", "invalid length 3, expected fewer elements in array"},
      {R"({"show_footprint_summary": 1})", "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : kline_cases) expect_both<kline::Config>(c);
  EXPECT_EQ(*read_both_equal<kline::Config>("[true]"), (kline::Config{true, false}));

  const BothCase ladder_cases[] = {
      {R"({"show_spread": true, "trade_retention": {"secs": 30, "nanos": 0}})", ""},
      {R"({"show_spread": true})", "missing field `trade_retention`"},
      {R"({"trade_retention": [30, 0]})", "missing field `show_spread`"},
      {"[]", "invalid length 0, expected struct Config with 3 elements"},
      {"[true]", "invalid length 2, expected struct Config with 3 elements"},
      {R"([true, 1, [30, 0]])", ""},
      {R"({"show_spread": 1, "trade_retention": [30, 0]})", "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : ladder_cases) expect_both<ladder::Config>(c);

  // The chase tracker: a boolean is taken, anything else is false; missing is false.
  const std::pair<const char*, bool> chase[] = {{"true", true},   {"false", false}, {"1", false},
                                                {R"("true")", false}, {"null", false}, {"[true]", false},
                                                {R"({"a": true})", false}};
  for (auto [value, expected] : chase) {
    const std::string text =
        fmt::format(R"({{"show_spread": false, "show_chase_tracker": {}, "trade_retention": {{"secs": 30, "nanos": 0}}}})",
                    value);
    auto c = read_both_equal<ladder::Config>(text);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(*c, (ladder::Config{false, expected, {30, 0}})) << text;
  }
}

TEST(VisualConfig, ComparisonConfig) {
  const BothCase cases[] = {
      {R"({"colors": [], "names": []})", ""},
      {R"({"colors": []})", "missing field `names`"},
      {R"([[]])", "invalid length 1, expected struct Config with 2 elements"},
      {R"({"colors": [], "names": [["BinanceLinear:BTCUSDT", "BTC"], ["BinanceLinear:BTCUSDT", "again"]]})", ""},
      {R"({"colors": [], "names": [["BTCUSDT", "BTC"]]})",
       "Invalid ExchangeTicker format: expected 'Exchange:Ticker', got 'BTCUSDT'"},
      {R"({"colors": [], "names": [["BinanceLinear:BTCUSDT", "BTC", 3]]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"colors": [], "names": [["BinanceLinear:BTCUSDT"]]})", "invalid length 1, expected a tuple of size 2"},
      // The older ticker record is no ticker text.
      {R"({"colors": [], "names": [[{"data": [1, 2], "len": 2, "exchange": "BinanceLinear"}, "x"]]})",
       "invalid type: map, expected a string"},
      {R"({"colors": [["BinanceLinear:BTCUSDT", [1, 0.5, 0, 1]]], "names": []})", ""},
      {R"({"colors": [["BinanceLinear:BTCUSDT", [1, 0.5, 0]]], "names": []})",
       "invalid length 3, expected struct Color with 4 elements"},
      {R"({"colors": [["BinanceLinear:BTCUSDT", {"r": 1, "g": 1, "b": 1}]], "names": []})", "missing field `a`"},
  };
  for (const auto& c : cases) expect_both<comparison::Config>(c);

  auto names = read_both_equal<comparison::Config>(cases[3].text);
  ASSERT_TRUE(names);
  ASSERT_EQ(names->names.size(), 2u);
  EXPECT_EQ(names->names[1], std::pair(ticker("BinanceLinear:BTCUSDT"), std::string("again")));
  EXPECT_EQ(read_both_equal<comparison::Config>(cases[8].text)->colors.at(0).second, (Color{1, 0.5f, 0, 1}));
}

// Floats that are not finite are written as 0 and read back.
TEST(VisualConfig, NonFiniteFloatsWriteReadableText) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<VisualConfig> configs{
      heatmap::Config{kNan, -kInf, 1, CoalesceKind{coalesce::Max{kInf}}},
      time_and_sales::Config{kNan, {1, 2}, std::nullopt},
  };
  const std::string text = json::write(configs);
  EXPECT_EQ(text,
            R"([{"Heatmap":{"trade_size_filter":0.0,"order_size_filter":0.0,"trade_size_scale":1,"coalescing":{"Max":0.0}}},)"
            R"({"TimeAndSales":{"trade_size_filter":0.0,"trade_retention":{"secs":1,"nanos":2},"stacked_bar":null}}])");
  auto back = json::read<std::vector<VisualConfig>>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(std::get<heatmap::Config>(back->at(0)), (heatmap::Config{0, 0, 1, CoalesceKind{coalesce::Max{0}}}));
  // Equality holds NaN equal to NaN, so an unchanged NaN is no change.
  EXPECT_EQ(configs, configs);
}

std::vector<VisualConfig> default_configs() {
  return {heatmap::Config{}, time_and_sales::Config{}, kline::Config{}, ladder::Config{}, comparison::Config{}};
}

std::vector<VisualConfig> full_configs() {
  return {
      heatmap::Config{1.5f, 250, -2, CoalesceKind{coalesce::First{0.25f}}},
      heatmap::Config{0, 1e6f, 7, CoalesceKind{coalesce::Average{2}}},
      heatmap::Config{3, 4, std::nullopt, CoalesceKind{coalesce::Max{0.5f}}},
      time_and_sales::Config{0.1f, {30, 250000000}, StackedBar{stacked_bar::Compact{StackedBarRatio::Count}}},
      time_and_sales::Config{5, {120, 0}, StackedBar{stacked_bar::Full{StackedBarRatio::Volume}}},
      time_and_sales::Config{5, {1, 1}, StackedBar{stacked_bar::Full{StackedBarRatio::AverageSize}}},
      kline::Config{true, true},
      ladder::Config{true, true, {45, 5}},
      comparison::Config{{{ticker("BinanceLinear:BTCUSDT"), Color{1, 0.5f, 0, 1}},
                          {ticker("BybitLinear:ETHUSDT"), Color{0.2f, 0.4f, 0.6f, 0.8f}}},
                         {{ticker("BinanceLinear:BTCUSDT"), "比特币"}, {ticker("BybitLinear:ETHUSDT"), "ETH"}}},
  };
}

TEST(VisualConfig, GoldenTexts) {
  qv::testing::expect_golden(default_configs(), "domain/config/testdata/visual_configs_default");
  qv::testing::expect_golden(full_configs(), "domain/config/testdata/visual_configs_full");
}

TEST(VisualConfig, MutatedTextsNeverBreakTheReader) {
  const std::string text =
      qv::testing::file_text(qv::testing::source_path("domain/config/testdata/visual_configs_full.pretty.json"));
  qv::testing::expect_mutations_safe<std::vector<VisualConfig>>(text, 17, 2000);
}

TEST(VisualConfig, CountedLengthIsTheCompactLength) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    std::vector<VisualConfig> configs = full_configs();
    std::shuffle(configs.begin(), configs.end(), rng);
    configs.resize(rng() % configs.size());
    for (VisualConfig& c : configs) {
      if (auto* h = std::get_if<heatmap::Config>(&c)) h->trade_size_filter = static_cast<float>(rng()) / 7.0f;
    }
    EXPECT_EQ(json::written_length(configs), json::write(configs).size());
  }
}

}  // namespace
}  // namespace qv::domain
