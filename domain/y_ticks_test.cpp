#include "domain/y_ticks.hpp"

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

std::vector<std::int64_t> units(const YTicks& t) {
  std::vector<std::int64_t> out;
  for (const auto& y : t.ticks) out.push_back(y.units);
  return out;
}

TEST(YAxisTicks, SteppedRanges) {
  struct Case {
    std::int64_t step, low, high;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {5, 0, 23, {5, 10, 15, 20}},
      {5, 0, 20, {5, 10, 15, 20}},
      {10, -35, -2, {-30, -20, -10}},
      {5, 30, 10, {10}},  // high not above low: the start alone
      {3, INT64_MIN, INT64_MIN + 4, {INT64_MIN + 2}},
  };
  for (const auto& c : cases) {
    auto t = y_axis_ticks({YTickSource::Stepped{c.step, c.low, c.high, c.high - c.low}});
    EXPECT_FALSE(t.listed);
    EXPECT_EQ(units(t), c.expected) << c.step << " " << c.low << " " << c.high;
  }
  auto positions = y_axis_ticks({YTickSource::Stepped{5, 0, 20, 20}});
  EXPECT_DOUBLE_EQ(positions.ticks.front().position, 0.25);
  EXPECT_DOUBLE_EQ(positions.ticks.back().position, 1.0);

  auto many = y_axis_ticks({YTickSource::Stepped{1, 0, 5000, 5000}});
  ASSERT_EQ(many.ticks.size(), 1000u);
  EXPECT_EQ(many.ticks.front().units, 4001);
  EXPECT_EQ(many.ticks.back().units, 5000);
}

TEST(YAxisTicks, ListedAndDirectCalls) {
  auto t = y_axis_ticks({YTickSource::Listed{{{1.5, 0.1}, {2.5, 0.6}}, 1.0}});
  EXPECT_TRUE(t.listed);
  EXPECT_EQ(t.float_step, 1.0);
  EXPECT_EQ(t.ticks, (std::vector<YTick>{{1, 0, 1.5, 0.1}, {1, 0, 2.5, 0.6}}));
  EXPECT_TRUE(stepped_ticks(std::nullopt, 1, 0, 10, 0, 1).empty());
  EXPECT_TRUE(stepped_ticks(5, 1, 0, 0, 0, 1).empty());
  EXPECT_EQ(stepped_ticks(5, 1, 0, 2, 0, 5).size(), 2u);
}

}  // namespace
}  // namespace qv::domain
