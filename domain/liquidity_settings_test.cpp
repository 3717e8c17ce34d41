// The stored options of the liquidity-levels layer.
#include <gtest/gtest.h>

#include "testing/record_sources.hpp"
#include "domain/liquidity_levels.hpp"

namespace qv::domain {
namespace {

using liquidity::DisplayMode;
using liquidity::Settings;
using testing::kBothSources;
using testing::read_from;

TEST(LiquiditySettings, DefaultsFormsAndErrors) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto s = read_from<Settings>(from, text);
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(*s, (Settings{DisplayMode::Levels, 5, 0.0, 2.0, 10000, 2}));
    }
    auto heat = read_from<Settings>(from, R"(["Heatmap"])");
    ASSERT_TRUE(heat.has_value());
    EXPECT_EQ(*heat, (Settings{DisplayMode::Heatmap, 5, 0.0, 2.0, 10000, 2}));
    auto big = read_from<Settings>(from, R"({"min_notional": 250000, "top_n": 0, "range_percent": 150})");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->min_notional, 250000.0);
    EXPECT_EQ(big->top_n, 0u);
    EXPECT_EQ(big->range_percent, 150.0);
  }
  const testing::ErrorCase cases[] = {
      {R"(["Levels", 5, 0, 2, 10000, 2, 0])", "invalid length 7, expected fewer elements in array"},
      {R"({"history_samples": 2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"history_samples": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"top_n": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"persistence_ms": null})", "invalid type: null, expected u64"},
      {R"({"mode": "levels"})", "unknown variant `levels`, expected one of `Heatmap`, `Levels`, `Combined`"},
      {"null", "invalid type: null, expected struct Settings"},
  };
  testing::expect_read_errors<Settings>(cases);
  EXPECT_EQ(qv::json::write(Settings{}),
            R"({"mode":"Levels","top_n":5,"min_notional":0.0,"range_percent":2.0,"persistence_ms":10000,)"
            R"("history_samples":2})");
}

}  // namespace
}  // namespace qv::domain
