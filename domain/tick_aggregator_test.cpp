#include "domain/tick_aggregator.hpp"

#include <gtest/gtest.h>

#include "base/panic.hpp"

namespace qv::domain {
namespace {

constexpr std::size_t kNoLimit = 1'000'000;

Trade tr(std::int64_t price, std::uint64_t time = 1000, std::int64_t qty = 1, bool sell = false) {
  return Trade{std::nullopt, time, Price{price}, Qty{qty}, sell};
}

struct Ohlc {
  std::int64_t o, h, l, c;
  bool operator==(const Ohlc&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ohlc& x) {
  return os << "{" << x.o << "," << x.h << "," << x.l << "," << x.c << "}";
}
std::vector<Ohlc> ohlc(const TickAggregator& a) {
  std::vector<Ohlc> out;
  for (const auto& b : a.bars()) out.push_back({b.kline.open.units, b.kline.high.units, b.kline.low.units, b.kline.close.units});
  return out;
}

TickAggregator make(TickBarKind kind, std::int64_t row_step = 1, std::int64_t tick = 1, bool levels = true) {
  return TickAggregator(kind, row_step, tick, {}, levels);
}

TEST(TickAggregator, TradeCountBarsSplitByCountAndDay) {
  auto a = make(TickBarKind::tick(3));
  std::vector<Trade> trades{tr(1, 10), tr(2, 20), tr(3, 30), tr(4, 40), tr(5, 50)};
  a.push_trades(trades, kNoLimit, false);
  ASSERT_EQ(a.bars().size(), 2u);
  EXPECT_EQ(a.bars()[0].trade_count, 3u);
  EXPECT_EQ(a.bars()[1].trade_count, 2u);
  EXPECT_EQ(a.bars()[1].kline.time, 40u);
  EXPECT_EQ(a.bars()[0].path_length, 2u);

  auto day = make(TickBarKind::tick(1000));
  std::vector<Trade> midnight{tr(1, 86'400'000 - 100), tr(1, 86'400'000 + 100)};
  day.push_trades(midnight, kNoLimit, false);
  EXPECT_EQ(day.bars().size(), 2u);
}

TEST(TickAggregator, VolumeBarIncludesTheTradeThatReachesTheVolume) {
  auto a = make(TickBarKind::volume_of(Qty{10}));
  std::vector<Trade> trades{tr(1, 1, 4), tr(1, 2, 4), tr(1, 3, 4, true), tr(1, 4, 1)};
  a.push_trades(trades, kNoLimit, false);
  ASSERT_EQ(a.bars().size(), 2u);
  EXPECT_EQ(a.bars()[0].kline.volume.total(), Qty{12});
  EXPECT_EQ(a.bars()[0].kline.volume.sell(), Qty{4});
  EXPECT_EQ(a.bars()[0].kline.volume.delta(), Qty{4});
}

TEST(TickAggregator, RangeBarIsCutAtTheBoundary) {
  auto a = make(TickBarKind::range(4));
  std::vector<Trade> trades{tr(100), tr(102), tr(105), tr(103), tr(100), tr(99)};
  a.push_trades(trades, kNoLimit, false);
  // 105 breaks out above 100 + 4: the bar closes at 104. Then 100 < 105 - 4
  // cuts the second bar at 101, and 99 stays within the third.
  EXPECT_EQ(ohlc(a), (std::vector<Ohlc>{{100, 104, 100, 104}, {105, 105, 101, 101}, {100, 100, 99, 99}}));
}

TEST(TickAggregator, OpenTimesStrictlyIncrease) {
  auto a = make(TickBarKind::tick(1));
  std::vector<Trade> trades{tr(1, 500), tr(1, 500), tr(1, 400), tr(1, UINT64_MAX), tr(1, UINT64_MAX)};
  a.push_trades(trades, kNoLimit, false);
  ASSERT_EQ(a.bars().size(), 5u);
  EXPECT_EQ(a.bars()[1].kline.time, 501u);
  EXPECT_EQ(a.bars()[2].kline.time, 502u);
  EXPECT_EQ(a.bars()[4].kline.time, UINT64_MAX);  // stays at the maximum
}

TEST(TickAggregator, LevelsRowsAndPoc) {
  auto raw = make(TickBarKind::tick(100), 0);
  std::vector<Trade> trades{tr(101, 1, 2), tr(102, 2, 1, true), tr(101, 3, 3, true), tr(104, 4, 1)};
  raw.push_trades(trades, kNoLimit, false);
  const auto& bar = raw.bars()[0];
  EXPECT_EQ(bar.levels.size(), 3u);
  const TickLevel& row = bar.levels.at(101);
  EXPECT_EQ(row.buy_qty, Qty{2});
  EXPECT_EQ(row.sell_qty, Qty{3});
  EXPECT_EQ(row.buy_count, 1u);
  EXPECT_EQ(row.sell_count, 1u);
  EXPECT_EQ(row.first_trade_time, 1u);
  EXPECT_EQ(row.last_trade_time, 3u);
  EXPECT_EQ(bar.poc_state.kind, PocState::Kind::Computed);
  EXPECT_EQ(bar.poc_price, Price{101});
  EXPECT_EQ(bar.poc_volume, Qty{5});

  auto rows = make(TickBarKind::tick(100), 10);
  std::vector<Trade> r{tr(104), tr(105), tr(-5), tr(-15, 1, 7)};
  rows.push_trades(r, kNoLimit, false);
  std::vector<std::int64_t> keys;
  for (const auto& [k, v] : rows.bars()[0].levels) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::int64_t>{-20, -10, 100, 110}));  // halves away from zero
  EXPECT_EQ(rows.bars()[0].poc_price, Price{-20});

  // Equal sums: the lowest row wins.
  auto tie = make(TickBarKind::tick(100), 1);
  std::vector<Trade> t{tr(7), tr(5), tr(9)};
  tie.push_trades(t, kNoLimit, false);
  EXPECT_EQ(tie.bars()[0].poc_price, Price{5});

  auto off = make(TickBarKind::tick(1), 1, 1, false);
  off.push_trades(trades, kNoLimit, true);
  for (const auto& b : off.bars()) {
    EXPECT_TRUE(b.levels.empty());
    EXPECT_EQ(b.poc_state.kind, PocState::Kind::None);
  }
}

TEST(TickAggregator, NakedPocPass) {
  auto a = make(TickBarKind::tick(3));
  std::vector<Trade> trades{tr(100, 1, 5), tr(99), tr(101),        // bar 0: POC 100
                            tr(125), tr(130, 2, 5), tr(135),       // bar 1: POC 130
                            tr(98), tr(105, 3, 5), tr(108)};       // bar 2: POC 105, trades through 100
  a.push_trades(trades, kNoLimit, true);
  ASSERT_EQ(a.bars().size(), 3u);
  EXPECT_EQ(a.bars()[0].poc_state, (PocState{PocState::Kind::Revisited, 0}));
  EXPECT_EQ(a.bars()[1].poc_state.kind, PocState::Kind::Naked);
  EXPECT_EQ(a.bars()[2].poc_state.kind, PocState::Kind::Computed);

  // The same through the constructor's initial trades.
  TickAggregator b(TickBarKind::tick(3), 1, 1, trades, true);
  EXPECT_EQ(b.bars()[1].poc_state.kind, PocState::Kind::Naked);
}

TEST(TickAggregator, BarLimitAndBreaks) {
  auto a = make(TickBarKind::tick(1));
  std::vector<Trade> trades{tr(1, 1), tr(2, 2), tr(3, 3)};
  a.push_trades(trades, 0, false);
  ASSERT_EQ(a.bars().size(), 1u);
  EXPECT_TRUE(a.trimmed());
  EXPECT_EQ(a.bars()[0].kline.close, Price{3});

  auto v = make(TickBarKind::volume_of(Qty{100}));
  std::vector<Trade> one{tr(1, 1), tr(2, 2)};
  v.push_trades(one, kNoLimit, false);
  v.request_break();
  std::vector<Trade> two{tr(3, 3), tr(4, 4)};
  v.push_trades(two, kNoLimit, false);
  ASSERT_EQ(v.bars().size(), 2u);
  EXPECT_EQ(v.segment_start(), 1u);
  EXPECT_EQ(v.bars()[1].trade_count, 2u);
  v.push_trades(two, 1, false);
  EXPECT_EQ(v.segment_start(), 0u);
}

TEST(Renko, BricksFormAndTurnAfterTwoBrickSizes) {
  auto a = make(TickBarKind::renko(10));
  std::vector<Trade> first{tr(100, 1), tr(112, 2)};
  a.push_trades(first, kNoLimit, false);
  EXPECT_EQ(ohlc(a), (std::vector<Ohlc>{{100, 110, 100, 110}}));
  EXPECT_EQ(a.bars()[0].trade_count, 2u);

  a.push_trades(std::vector<Trade>{tr(113, 3)}, kNoLimit, false);
  EXPECT_EQ(ohlc(a).back(), (Ohlc{110, 113, 110, 113}));

  a.push_trades(std::vector<Trade>{tr(125, 4)}, kNoLimit, false);
  EXPECT_EQ(ohlc(a).back(), (Ohlc{110, 120, 110, 120}));
  EXPECT_EQ(a.bars().back().trade_count, 2u);

  a.push_trades(std::vector<Trade>{tr(89, 5, 7)}, kNoLimit, false);
  ASSERT_EQ(a.bars().size(), 4u);
  EXPECT_EQ(ohlc(a)[2], (Ohlc{110, 110, 100, 100}));
  EXPECT_EQ(ohlc(a)[3], (Ohlc{100, 100, 90, 90}));
  EXPECT_EQ(a.bars()[2].trade_count, 0u);
  EXPECT_EQ(a.bars()[2].kline.volume.total(), Qty{0});
  EXPECT_TRUE(a.bars()[2].levels.empty());
  EXPECT_EQ(a.bars()[3].trade_count, 1u);
  EXPECT_EQ(a.bars()[3].kline.volume.total(), Qty{7});
  EXPECT_EQ(a.bars()[3].path_length, 10u);
  for (std::size_t i = 1; i < a.bars().size(); ++i) EXPECT_GT(a.bars()[i].kline.time, a.bars()[i - 1].kline.time);

  auto quiet = make(TickBarKind::renko(10));
  std::vector<Trade> within{tr(100), tr(109), tr(91), tr(105)};
  quiet.push_trades(within, kNoLimit, false);
  EXPECT_EQ(ohlc(quiet), (std::vector<Ohlc>{{100, 109, 91, 105}}));
}

TEST(TrendReversal, CompletesOnTrendOrReversal) {
  auto a = make(TickBarKind::trend_reversal(10, 5));
  auto meta = [&](std::size_t i) { return *a.bars()[i].trend_reversal; };
  a.push_trades(std::vector<Trade>{tr(100), tr(110)}, kNoLimit, false);
  EXPECT_EQ(meta(0), (TrendReversalMeta{10, 0, 0, true}));
  a.push_trades(std::vector<Trade>{tr(111)}, kNoLimit, false);
  EXPECT_EQ(ohlc(a)[1], (Ohlc{110, 111, 110, 111}));
  EXPECT_EQ(meta(1), (TrendReversalMeta{0, 0, 1, false}));
  a.push_trades(std::vector<Trade>{tr(105)}, kNoLimit, false);
  EXPECT_EQ(meta(1), (TrendReversalMeta{5, 1, 2, true}));
  a.push_trades(std::vector<Trade>{tr(104), tr(96), tr(100)}, kNoLimit, false);
  EXPECT_EQ(meta(2), (TrendReversalMeta{0, 1, 1, false}));
  EXPECT_EQ(a.bars().size(), 3u);
  a.push_trades(std::vector<Trade>{tr(101)}, kNoLimit, false);  // 96 + 5
  EXPECT_EQ(meta(2), (TrendReversalMeta{5, 0, 2, true}));

  a.request_break();
  a.push_trades(std::vector<Trade>{tr(500)}, kNoLimit, false);
  EXPECT_EQ(meta(3), (TrendReversalMeta{0, 2, 0, false}));
  EXPECT_EQ(ohlc(a)[3], (Ohlc{500, 500, 500, 500}));

  const TickBarSummary s = a.bars()[1].summary(1);
  EXPECT_EQ(s.threshold_ticks, 5u);
  EXPECT_EQ(s.direction, 1);
  EXPECT_EQ(s.cause, 2);
  EXPECT_TRUE(s.complete);
}

TEST(TickBarSummary, PlainBars) {
  auto a = make(TickBarKind::tick(3), 1, 2);
  std::vector<Trade> trades{tr(100, 1000, 2), tr(110, 1500, 1, true), tr(104, 2500, 1)};
  a.push_trades(trades, kNoLimit, false);
  const TickBarSummary s = a.bars()[0].summary(2);
  EXPECT_EQ(s.duration_ms, 1500u);
  EXPECT_EQ(s.path_ticks, 8u);  // (10 + 6) / 2
  EXPECT_EQ(s.body_ticks, 2u);
  EXPECT_EQ(s.total_volume, Qty{4});
  EXPECT_EQ(s.delta, Qty{2});
  EXPECT_EQ(s.direction, 0);
  EXPECT_TRUE(s.complete);
  EXPECT_EQ(s.trade_count, 3u);
}

}  // namespace
}  // namespace qv::domain
