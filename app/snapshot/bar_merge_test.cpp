#include "app/snapshot/bar_merge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qv::app {
namespace {

using market::Kline;
using market::Price;

// A kline with open time t whose close tells versions apart.
Kline bar(std::uint64_t t, std::int64_t close = 100, bool synthetic = false) {
  Kline k;
  k.time = t;
  k.open = Price{100};
  k.high = Price{200};
  k.low = Price{50};
  k.close = Price{close};
  k.synthetic = synthetic;
  return k;
}

std::vector<std::pair<std::uint64_t, std::int64_t>> times_and_closes(const std::vector<Kline>& s) {
  std::vector<std::pair<std::uint64_t, std::int64_t>> out;
  for (const auto& k : s) out.emplace_back(k.time, k.close.units);
  return out;
}

TEST(MergeKlines, ReplacesInsertsAndReportsInteriorRevisions) {
  using Pairs = std::vector<std::pair<std::uint64_t, std::int64_t>>;
  struct Case {
    std::string name;
    std::vector<Kline> batch;
    Pairs want;
    bool revised;
  };
  const std::vector<Case> cases = {
      {"interior close changed", {bar(2, 101), bar(3)}, {{1, 100}, {2, 101}, {3, 100}}, true},
      {"last bar changed", {bar(3, 101)}, {{1, 100}, {2, 100}, {3, 101}}, false},
      {"interior synthetic flag only", {bar(2, 100, true)}, {{1, 100}, {2, 100}, {3, 100}}, true},
      {"interior unchanged", {bar(2), bar(3)}, {{1, 100}, {2, 100}, {3, 100}}, false},
      {"run of equal times: last wins", {bar(2, 7), bar(2, 8)}, {{1, 100}, {2, 8}, {3, 100}}, true},
      {"appended repeats kept", {bar(4, 1), bar(4, 2)}, {{1, 100}, {2, 100}, {3, 100}, {4, 1}, {4, 2}}, false},
      {"prepended", {bar(0, 5)}, {{0, 5}, {1, 100}, {2, 100}, {3, 100}}, false},
      {"unsorted: appended then inserted", {bar(5, 5), bar(0, 0)}, {{0, 0}, {1, 100}, {2, 100}, {3, 100}, {5, 5}}, false},
      {"unsorted: interior replaced", {bar(5, 5), bar(2, 9)}, {{1, 100}, {2, 9}, {3, 100}, {5, 5}}, true},
      {"empty batch", {}, {{1, 100}, {2, 100}, {3, 100}}, false},
  };
  for (const auto& c : cases) {
    std::vector<Kline> series{bar(1), bar(2), bar(3)};
    const bool revised = merge_klines(series, c.batch);
    EXPECT_EQ(times_and_closes(series), c.want) << c.name;
    EXPECT_EQ(revised, c.revised) << c.name;
  }
}

TEST(MergeKlines, EmptySeriesTakesTheBatchAsGiven) {
  std::vector<Kline> series;
  EXPECT_FALSE(merge_klines(series, {bar(3), bar(1), bar(1)}));
  EXPECT_EQ(times_and_closes(series), (std::vector<std::pair<std::uint64_t, std::int64_t>>{{3, 100}, {1, 100}, {1, 100}}));
}

FootprintBar fp(std::uint64_t t, double buy = 1, std::uint32_t buy_count = 1) {
  return FootprintBar{t, {FootprintLevel{Price{10}, buy, 2, buy_count, 1}}};
}

TEST(MergeFootprintBars, ReportsTheOpenTimesThatChanged) {
  using Times = std::vector<std::uint64_t>;
  struct Case {
    std::string name;
    std::vector<FootprintBar> batch;
    Times reported;
    Times series_times;
  };
  const std::vector<Case> cases = {
      {"identical bars", {fp(1), fp(2)}, {}, {1, 2, 3}},
      {"buy count differs", {fp(2, 1, 9)}, {2}, {1, 2, 3}},
      {"after the series, repeats collapsed", {fp(4), fp(4, 3), fp(5)}, {4, 5}, {1, 2, 3, 4, 5}},
      {"before the series", {fp(0)}, {0}, {0, 1, 2, 3}},
      {"interleaved", {fp(2, 5), fp(3), fp(6)}, {2, 6}, {1, 2, 3, 6}},
      {"empty batch", {}, {}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    std::vector<FootprintBar> series{fp(1), fp(2), fp(3)};
    EXPECT_EQ(merge_footprint_bars(series, c.batch), c.reported) << c.name;
    Times times;
    for (const auto& b : series) times.push_back(b.time);
    EXPECT_EQ(times, c.series_times) << c.name;
  }
}

TEST(MergeFootprintBars, ReplacedBarsCarryTheirNewLevelsAndNanNeverMatches) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<FootprintBar> series{fp(1), fp(2, nan)};
  EXPECT_EQ(merge_footprint_bars(series, {fp(2, nan)}), std::vector<std::uint64_t>{2});
  EXPECT_EQ(merge_footprint_bars(series, {fp(1, 4)}), std::vector<std::uint64_t>{1});
  EXPECT_EQ(series[0].levels[0].buy_volume, 4);

  std::vector<FootprintBar> empty;
  EXPECT_EQ(merge_footprint_bars(empty, {fp(1), fp(1, 7)}), std::vector<std::uint64_t>{1});
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].levels[0].buy_volume, 7);
}

}  // namespace
}  // namespace qv::app
