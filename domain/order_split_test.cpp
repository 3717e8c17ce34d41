#include "domain/order_split.hpp"

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

using market::Price;
using market::Qty;
using market::Trade;

Trade trade(std::uint64_t time, double qty = 1.0, bool sell = false, double price = 100.0,
            std::optional<std::uint64_t> id = std::nullopt) {
  return Trade{id, time, Price::from_f64(price), Qty::from_f64(qty), sell};
}

std::vector<Trade> evenly(std::size_t n, std::uint64_t start, std::uint64_t step, double qty = 1.0, bool sell = false) {
  std::vector<Trade> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(trade(start + i * step, qty, sell));
  return out;
}

TEST(OrderSplit, SixEqualTradesOneSecondApartAreATwap) {
  OrderSplitDetector d;
  d.update(evenly(6, 1'000'000, 1000));
  ASSERT_EQ(d.detections.size(), 1u);
  const auto& det = d.detections[0];
  EXPECT_EQ(det.child_count, 6u);
  EXPECT_EQ(det.algorithm, OrderSplitAlgorithm::Twap);
  EXPECT_EQ(det.score, 83);
  EXPECT_EQ(det.interval_cv, 0);
  EXPECT_EQ(det.size_cv, 0);
  EXPECT_EQ(det.volume_curve_fit, 0);
  EXPECT_EQ(det.average_interval_ms, 1000);
  EXPECT_EQ(det.start_ms, 1'000'000u);
  EXPECT_EQ(det.end_ms, 1'005'000u);
  EXPECT_DOUBLE_EQ(det.total_quantity, 6.0);
  EXPECT_DOUBLE_EQ(det.average_price, 100.0);
  EXPECT_EQ(det.aggressor_side, 0);
  EXPECT_FALSE(det.completed);
  EXPECT_EQ(d.last_run_ms, 1'005'000u);
}

TEST(OrderSplit, WindowsThatFailTheirTestsYieldNothing) {
  OrderSplitDetector fast;
  fast.update(evenly(6, 1'000'000, 500));  // span 2500 ms < 3000
  EXPECT_TRUE(fast.detections.empty());
  OrderSplitDetector dense;
  dense.update(evenly(40, 1'000'000, 120));  // mean interval below 150 ms
  EXPECT_TRUE(dense.detections.empty());
  OrderSplitDetector mixed;  // classes and sides never join
  std::vector<Trade> t;
  for (int i = 0; i < 6; ++i) t.push_back(trade(1'000'000 + i * 1000, i % 2 ? 1.0 : 1.2));
  for (int i = 0; i < 6; ++i) t.push_back(trade(2'000'000 + i * 1000, 1.0, i % 2 == 1));
  mixed.update(t);
  EXPECT_TRUE(mixed.detections.empty());
  OrderSplitDetector same_class;  // 1.0 and 1.1 share a class
  std::vector<Trade> s;
  for (int i = 0; i < 6; ++i) s.push_back(trade(1'000'000 + i * 1000, i % 2 ? 1.0 : 1.1));
  same_class.update(s);
  EXPECT_EQ(same_class.detections.size(), 1u);
}

TEST(OrderSplit, GapsSplitRuns) {
  for (auto [gap, expected_children] : {std::pair<std::uint64_t, std::uint32_t>{600'000, 8}, {600'001, 0}}) {
    OrderSplitDetector d;
    auto t = evenly(4, 1'000'000, 1000);
    auto more = evenly(4, 1'003'000 + gap, 1000);
    t.insert(t.end(), more.begin(), more.end());
    d.update(t);
    std::uint32_t children = d.detections.empty() ? 0 : d.detections[0].child_count;
    EXPECT_EQ(children, expected_children) << gap;
  }
}

TEST(OrderSplit, OutOfOrderAndRepeatedBatchesAreSortedAndDeduplicated) {
  OrderSplitDetector d;
  auto batch = evenly(6, 1'000'000, 1000);
  std::vector<Trade> reversed(batch.rbegin(), batch.rend());
  reversed.push_back(trade(0, 1.0));       // no time
  reversed.push_back(trade(5, 0.0));       // no quantity
  d.update(reversed);
  ASSERT_EQ(d.trades.size(), 6u);
  EXPECT_TRUE(std::is_sorted(d.trades.begin(), d.trades.end(), split_trade_less));
  d.last_run_ms = 0;
  d.update(batch);
  EXPECT_EQ(d.trades.size(), 6u);
  ASSERT_EQ(d.detections.size(), 1u);

  // Same id means the same trade even when other fields differ.
  OrderSplitDetector ids;
  ids.update(std::vector<Trade>{trade(10, 1.0, false, 100, 7), trade(20, 1.0, false, 100, 8)});
  ids.update(std::vector<Trade>{trade(10, 2.0, false, 100, 7)});
  EXPECT_EQ(ids.trades.size(), 2u);
}

TEST(OrderSplit, ThrottleAndRetention) {
  OrderSplitDetector d;
  d.update(evenly(6, 1'000'000, 1000));
  ASSERT_EQ(d.detections.size(), 1u);
  const auto before = d.detections[0].id;
  d.update(std::vector<Trade>{trade(1'005'300, 1.0)});  // 300 ms later: buffered only
  EXPECT_EQ(d.trades.size(), 7u);
  EXPECT_EQ(d.last_run_ms, 1'005'000u);
  EXPECT_EQ(d.detections[0].id, before);

  d.update(std::vector<Trade>{trade(1'005'300 + 1'800'001, 5.0)});  // older trades leave the window
  EXPECT_EQ(d.trades.size(), 1u);
  EXPECT_TRUE(d.detections.empty());

  OrderSplitDetector capped;
  capped.max_trades = 3;
  capped.update(evenly(6, 1'000'000, 1000));
  EXPECT_EQ(capped.trades.size(), 3u);
  EXPECT_EQ(capped.trades.front().time_ms, 1'003'000u);
}

TEST(OrderSplit, CompletedAfterQuietTime) {
  for (auto [step, completed] : {std::pair<std::uint64_t, bool>{1000, true}, {3000, false}}) {
    OrderSplitDetector d;
    auto t = evenly(6, 1'000'000, step);
    t.push_back(trade(t.back().time + 6000, 50.0, true));  // other side, other size
    d.update(t);
    ASSERT_EQ(d.detections.size(), 1u) << step;
    EXPECT_EQ(d.detections[0].completed, completed) << step;
  }
}

TEST(OrderSplit, NestedWindowsLeaveTheLongest) {
  OrderSplitDetector d;
  d.update(evenly(40, 1'000'000, 1000));
  ASSERT_EQ(d.detections.size(), 1u);
  EXPECT_EQ(d.detections[0].child_count, 32u);
  EXPECT_EQ(d.detections[0].start_ms, 1'008'000u);
}

TEST(OrderSplit, VolumeCurveFitFollowsTheMarket) {
  // 12 buys of size 1 over 22 s, while the rest of the market trades a
  // different size at the same moments: the candidate follows the market.
  OrderSplitDetector d;
  std::vector<Trade> t;
  for (int i = 0; i < 12; ++i) {
    t.push_back(trade(1'000'000 + i * 2000, 1.0));
    t.push_back(trade(1'000'000 + i * 2000, 20.0, true));
  }
  d.update(t);
  ASSERT_FALSE(d.detections.empty());
  const auto& det = d.detections.back();
  EXPECT_EQ(det.child_count, 12u);
  EXPECT_GT(det.volume_curve_fit, 0.9);
  EXPECT_LE(det.volume_curve_fit, 1.0);
}

TEST(OrderSplit, AtMostEightyDetections) {
  OrderSplitDetector d;
  d.max_trades = 100'000;
  std::vector<Trade> t;
  // 90 classes, each with six children one second apart, one after another.
  for (int c = 0; c < 90; ++c) {
    const double qty = std::pow(1.6, c - 45);
    for (int i = 0; i < 6; ++i) t.push_back(trade(1'000'000 + c * 10'000 + i * 1000, qty));
  }
  std::sort(t.begin(), t.end(), [](const Trade& a, const Trade& b) { return a.time < b.time; });
  d.update(t);
  EXPECT_EQ(d.detections.size(), 80u);
  EXPECT_TRUE(std::is_sorted(d.detections.begin(), d.detections.end(),
                             [](const auto& a, const auto& b) { return a.end_ms < b.end_ms; }));
}

}  // namespace
}  // namespace qv::domain
