#include "market/kline_aggregate.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

Kline bar(std::uint64_t t, double o, double h, double l, double c, KlineVolume v, bool synthetic = false) {
  return Kline{t, Price::from_f64(o), Price::from_f64(h), Price::from_f64(l), Price::from_f64(c), v, synthetic};
}
KlineVolume split(double b, double s) { return KlineVolume::split(Qty::from_f64(b), Qty::from_f64(s)); }

TEST(AggregateKlines, FoldsBarsIntoBuckets) {
  EXPECT_TRUE(aggregate_klines({}, Timeframe::S5).empty());
  std::vector<Kline> seconds{
      bar(9'000, 1, 2, 1, 2, split(1, 0)),
      bar(10'000, 5, 6, 4, 5, split(1, 1)),
      bar(12'000, 5, 9, 3, 7, KlineVolume::total_only(Qty::from_f64(4)), true),
      bar(14'000, 7, 7, 7, 6, split(0, 0), true),
      bar(15'000, 6, 6, 6, 6, split(0, 0), true),
  };
  auto got = aggregate_klines(seconds, Timeframe::S5);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], bar(5'000, 1, 2, 1, 2, split(1, 0)));
  // Open of the first bar, extremes of all, close of the last; a total-only
  // bar turns the sum into a total; synthetic only when all were.
  EXPECT_EQ(got[1], bar(10'000, 5, 9, 3, 6, KlineVolume::total_only(Qty::from_f64(6))));
  EXPECT_EQ(got[2], bar(15'000, 6, 6, 6, 6, split(0, 0), true));
}

}  // namespace
}  // namespace qv::market
