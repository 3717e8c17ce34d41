#include "app/history/source_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::app {
namespace {

using K = HistoryDataKind;

struct PlanCase {
  K kind;
  bool a;  // collector can serve
  bool b;  // range reaches the current hour
  std::uint8_t mode;
  std::vector<std::uint8_t> steps;
  bool fallback;
};

TEST(SourceSteps, PlansByKindFlagsAndMode) {
  const std::vector<PlanCase> cases = {
      // Kline: 0, (1), 3 — or 0, (1), 2 in mode 2.
      {K::Kline, true, false, 0, {0, 1, 3}, true},
      {K::Kline, false, true, 1, {0, 3}, true},
      {K::Kline, true, true, 2, {0, 1, 2}, false},
      {K::Kline, false, false, 2, {0, 2}, false},
      // Tick and Liquidation: step 5 only when the range reaches the current hour.
      {K::Liquidation, false, false, 0, {0}, true},
      {K::Liquidation, true, false, 0, {0, 1}, true},
      {K::Liquidation, true, true, 0, {0, 1, 5}, true},
      {K::Tick, false, true, 3, {0, 5}, true},
      {K::Tick, true, true, 2, {0, 1, 2}, false},
      // OpenInterest and Funding: 0, (1), 2, 3.
      {K::OpenInterest, false, false, 0, {0, 2, 3}, true},
      {K::Funding, true, true, 1, {0, 1, 2, 3}, true},
      {K::Funding, true, false, 2, {0, 1, 2}, false},
      // Delta: 0, (1), 2, 4.
      {K::Delta, false, false, 0, {0, 2, 4}, true},
      {K::Delta, true, false, 7, {0, 1, 2, 4}, true},
      {K::Delta, false, true, 2, {0, 2}, false},
  };
  for (const auto& c : cases) {
    SourcePlanInputs in{.collector = c.a, .current_hour = c.b, .mode = c.mode, .kind = c.kind};
    SourcePlan plan = source_steps_for(in.pack());
    SCOPED_TRACE(std::string(market::to_string(c.kind)) + " a=" + std::to_string(c.a) +
                 " b=" + std::to_string(c.b) + " mode=" + std::to_string(c.mode));
    EXPECT_EQ(plan.steps, c.steps);
    EXPECT_EQ(plan.fallback, c.fallback);
  }
}

TEST(SourceSteps, PackedBitLayout) {
  // bit 0 = collector, bit 8 = current hour, bits 16..23 mode, bits 24..31 kind.
  EXPECT_EQ((SourcePlanInputs{true, false, 0, K::Tick}.pack()), 0x00000001u);
  EXPECT_EQ((SourcePlanInputs{false, true, 0, K::Tick}.pack()), 0x00000100u);
  EXPECT_EQ((SourcePlanInputs{false, false, 2, K::Liquidation}.pack()), 0x05020000u);
  // Only bits 0 and 8 are flags: other low bits change nothing.
  EXPECT_EQ(source_steps_for(0x010000FEu), source_steps_for(0x01000000u));
  EXPECT_EQ(source_steps_for(0x01000001u).steps, (std::vector<std::uint8_t>{0, 1, 3}));
}

TEST(SourceSteps, EncodedLenIsNameWithQuotes) {
  EXPECT_EQ(encoded_len(K::OpenInterest), 14u);
  EXPECT_EQ(encoded_len(K::Tick), 6u);
  EXPECT_EQ(encoded_len(K::Liquidation), 13u);
}

}  // namespace
}  // namespace qv::app
