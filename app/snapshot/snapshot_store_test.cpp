#include "app/snapshot/snapshot_store.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

namespace qv::app {
namespace {

using market::Exchange;
using market::Kline;
using market::Price;
using market::Qty;
using market::Ticker;
using market::Timeframe;
using market::Trade;

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);

Kline bar(std::uint64_t t, double open, double close, double high, double low) {
  Kline k;
  k.time = t;
  k.open = Price::from_f64(open);
  k.close = Price::from_f64(close);
  k.high = Price::from_f64(high);
  k.low = Price::from_f64(low);
  return k;
}

std::vector<std::uint64_t> times(const std::vector<Kline>& s) {
  std::vector<std::uint64_t> out;
  for (const auto& k : s) out.push_back(k.time);
  return out;
}

TEST(SnapshotStoreKlines, SortsTheBatchAndSetsTheLastPrice) {
  SnapshotStore store;
  store.merge_kline_batch(kBtc, Timeframe::M1, {bar(180'000, 3, 3, 3, 3), bar(0, 1, 1, 1, 1), bar(60'000, 2, 2, 2, 2)});
  const BarKey key{kBtc, Timeframe::M1};
  EXPECT_EQ(times(store.klines[key]), (std::vector<std::uint64_t>{0, 60'000, 180'000}));
  EXPECT_EQ(store.last_prices[kBtc], 3);
  EXPECT_EQ(store.kline_revisions[key], 0u);

  // A revised interior bar moves the revision on.
  store.merge_kline_batch(kBtc, Timeframe::M1, {bar(60'000, 2, 2.5, 2.5, 2)});
  EXPECT_EQ(store.kline_revisions[key], 1u);
}

TEST(SnapshotStoreKlines, StitchesAdjacentBarsOutsideBitget) {
  struct Case {
    Ticker ticker;
    Timeframe timeframe;
    std::uint64_t second_open;
    double want_close;
    double want_high;
  };
  const Ticker cfd("XAUUSDT", Exchange::BitgetTradFi);
  const std::vector<Case> cases = {
      {kBtc, Timeframe::M1, 60'000, 101.0, 101.0},   // adjacent: close and high follow the next open
      {cfd, Timeframe::M1, 60'000, 100.0, 100.5},    // never on BitgetTradFi
      {kBtc, Timeframe::M5, 60'000, 100.0, 100.5},   // one minute apart on a five-minute series
  };
  for (const auto& c : cases) {
    SnapshotStore store;
    store.merge_kline_batch(c.ticker, c.timeframe, {bar(0, 99, 100, 100.5, 98), bar(c.second_open, 101, 102, 103, 100)});
    const auto& series = store.klines[BarKey{c.ticker, c.timeframe}];
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].close, Price::from_f64(c.want_close)) << c.ticker.debug_string();
    EXPECT_EQ(series[0].high, Price::from_f64(c.want_high)) << c.ticker.debug_string();
  }
  SnapshotStore down;
  down.merge_kline_batch(kBtc, Timeframe::M1, {bar(0, 99, 100, 100.5, 98), bar(60'000, 97, 97, 97, 97)});
  const BarKey key{kBtc, Timeframe::M1};
  EXPECT_EQ(down.klines[key][0].low, Price::from_f64(97));
}

Trade trade(std::uint64_t time, std::optional<std::uint64_t> id = std::nullopt, double price = 1, double qty = 1) {
  Trade t;
  t.agg_trade_id = id;
  t.time = time;
  t.price = Price::from_f64(price);
  t.qty = Qty::from_f64(qty);
  return t;
}

TEST(SnapshotStoreTrades, OverlappingBatchIsSortedInAndRepeatsDropped) {
  SnapshotStore store;
  store.merge_trade_batch(kBtc, {trade(10), trade(20, 7, 2, 1)});
  // 20/id 7 again with another price, an exact repeat of 10, and an older one.
  store.merge_trade_batch(kBtc, {trade(20, 7, 3, 5), trade(10), trade(5, std::nullopt, 4)});
  const auto& series = store.trades[kBtc];
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[0].time, 5u);
  EXPECT_EQ(series[1].time, 10u);
  EXPECT_EQ(series[2].time, 20u);
  EXPECT_EQ(store.trades_received, 5u);
  EXPECT_EQ(store.trade_revisions[kBtc], 2u);
  EXPECT_EQ(store.last_prices[kBtc], series[2].price.to_f64());

  store.merge_trade_batch(kBtc, {});
  EXPECT_EQ(store.trade_revisions[kBtc], 2u);
}

TEST(SnapshotStoreTrades, KeepsTheNewest20000AndUncountedAppendsStayUncounted) {
  SnapshotStore store;
  std::vector<Trade> batch;
  for (std::uint64_t i = 0; i < 25'000; ++i) batch.push_back(trade(i, i));
  store.merge_trade_batch(kBtc, std::move(batch));
  const auto& series = store.trades[kBtc];
  ASSERT_EQ(series.size(), kTradeSeriesMax);
  EXPECT_EQ(series.front().time, 5'000u);
  EXPECT_EQ(series.back().time, 24'999u);
  EXPECT_EQ(store.trades_received, 25'000u);

  store.trades_of(kBtc).push_back(trade(30'000));
  EXPECT_EQ(store.trades_received, 25'000u);
  EXPECT_EQ(store.trades_of(Ticker("ETHUSDT", Exchange::BinanceLinear)).size(), 0u);
}

TEST(SnapshotStoreDepth, CountsUpdatesSaturatingAndNotesTheNewestTime) {
  SnapshotStore store;
  EXPECT_FALSE(store.newest_depth_ts);
  DepthBook book;
  book.time_ms = 1234;
  book.bids.push_back({Price::from_f64(1), Qty::from_f64(2)});
  store.apply_depth_snapshot(kBtc, book);
  EXPECT_EQ(store.depth_update_total, 1u);
  EXPECT_EQ(store.newest_depth_ts, 1234u);
  EXPECT_EQ(store.depth_books[kBtc], book);

  store.depth_update_total = std::numeric_limits<std::uint64_t>::max();
  store.apply_depth_snapshot(kBtc, DepthBook{});
  EXPECT_EQ(store.depth_update_total, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(store.depth_books[kBtc].bids.empty());
}

TEST(SnapshotStoreChanges, RecordsSortedSetsAndKeepsTheNewest64) {
  SnapshotStore store;
  const BarKey key{kBtc, Timeframe::M1};
  store.record_changes(kBtc, Timeframe::M1, {});
  EXPECT_FALSE(store.change_revisions.contains(key));
  EXPECT_FALSE(store.change_logs.contains(key));

  store.record_changes(kBtc, Timeframe::M1, {5, 3, 5});
  ASSERT_EQ(store.change_logs[key].size(), 1u);
  EXPECT_EQ(store.change_logs[key][0], (ChangeSet{{3, 5}, 1}));

  for (int i = 0; i < 64; ++i) store.record_changes(kBtc, Timeframe::M1, {1});
  const auto& log = store.change_logs[key];
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log.front().revision, 2u);
  EXPECT_EQ(log.back().revision, 65u);
}

TEST(SnapshotStoreChanges, FootprintBarsRecordOnlyRealChanges) {
  SnapshotStore store;
  const BarKey key{kBtc, Timeframe::M1};
  auto fp = [](std::uint64_t t, double buy) { return FootprintBar{t, {FootprintLevel{Price{1}, buy, 1, 1, 1}}}; };
  store.apply_footprint_bars(kBtc, Timeframe::M1, {fp(120'000, 1), fp(0, 1)});
  EXPECT_EQ(store.change_logs[key].back(), (ChangeSet{{0, 120'000}, 1}));
  store.apply_footprint_bars(kBtc, Timeframe::M1, {fp(0, 1)});
  EXPECT_EQ(store.change_revisions[key], 1u);
  store.apply_footprint_bars(kBtc, Timeframe::M1, {fp(0, 2)});
  EXPECT_EQ(store.change_logs[key].back(), (ChangeSet{{0}, 2}));
}

std::vector<Kline> kline_run(std::uint64_t first, std::size_t n) {
  std::vector<Kline> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(bar(first + i, 1, 1, 1, 1));
  return out;
}

TEST(SnapshotStoreNoTime, ClearingMovesTheRevisionOnlyWhenSomethingExisted) {
  SnapshotStore store;
  store.clear_no_time_series(7);
  EXPECT_EQ(store.no_time_revision(7), 0u);

  store.no_time_deltas[7] = {BarDeltaPoint{1, 1, 1, 0}};
  store.clear_no_time_series(7);
  EXPECT_EQ(store.no_time_revision(7), 1u);
  EXPECT_FALSE(store.no_time_deltas.contains(7));

  store.merge_no_time_series(7, {}, {}, {}, 10);
  EXPECT_EQ(store.no_time_revision(7), 1u);
  EXPECT_FALSE(store.no_time_klines.contains(7));
}

TEST(SnapshotStoreNoTime, MergesReplacingTheLastBarAndTrimsToTheCap) {
  SnapshotStore store;
  store.merge_no_time_series(1, kline_run(0, 5), {}, {}, 100);
  auto batch = kline_run(4, 3);
  batch[0].close = Price::from_f64(9);
  store.merge_no_time_series(1, std::move(batch), {}, {}, 100);
  EXPECT_EQ(times(store.no_time_klines[1]), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(store.no_time_klines[1][4].close, Price::from_f64(9));
  EXPECT_EQ(store.no_time_revision(1), 2u);

  store.merge_no_time_series(2, kline_run(0, 49'995), {}, {}, 50'000);
  store.merge_no_time_series(2, kline_run(49'995, 10), {}, {}, 50'000);
  ASSERT_EQ(store.no_time_klines[2].size(), 50'000u);
  EXPECT_EQ(store.no_time_klines[2].front().time, 5u);

  store.merge_no_time_series(3, kline_run(0, 3), {FootprintBar{0, {}}, FootprintBar{1, {}}},
                             {BarDeltaPoint{0, 1, 1, 0}, BarDeltaPoint{1, 2, 1, 1}}, 0);
  ASSERT_EQ(store.no_time_klines[3].size(), 1u);
  ASSERT_EQ(store.no_time_footprints[3].size(), 1u);
  ASSERT_EQ(store.no_time_deltas[3].size(), 1u);
  EXPECT_EQ(store.no_time_klines[3][0].time, 2u);
  EXPECT_EQ(store.no_time_footprints[3][0].time, 1u);
  EXPECT_EQ(store.no_time_deltas[3][0].time, 1u);
}

TEST(SnapshotStoreNoTime, DeltaPointsReplaceByTimeAndInsertInOrder) {
  SnapshotStore store;
  store.merge_no_time_series(4, {}, {}, {BarDeltaPoint{10, 1, 0, 1}, BarDeltaPoint{30, 1, 0, 1}}, 10);
  store.merge_no_time_series(4, {}, {}, {BarDeltaPoint{30, 5, 0, 5}, BarDeltaPoint{20, 2, 0, 2}, BarDeltaPoint{5, 3, 3, 0}},
                             10);
  const auto& d = store.no_time_deltas[4];
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].time, 5u);
  EXPECT_EQ(d[1].time, 10u);
  EXPECT_EQ(d[2].time, 20u);
  EXPECT_EQ(d[3], (BarDeltaPoint{30, 5, 0, 5}));
}

// A metric batch replaces what the series holds within its time span and
// keeps the points outside it; kind 3 goes to the metric records.
TEST(SnapshotStoreMetrics, BatchReplacesItsTimeSpan) {
  using P = MetricPoint;
  struct Case {
    const char* name;
    std::vector<P> held;
    std::vector<P> batch;
    std::vector<P> expected;
  };
  const std::vector<Case> cases{
      {"into empty", {}, {{2, 1}, {1, 0}}, {{1, 0}, {2, 1}}},
      {"overlap", {{1, 1}, {2, 1}, {3, 1}, {5, 1}}, {{2, 9}, {4, 9}}, {{1, 1}, {2, 9}, {4, 9}, {5, 1}}},
      {"newer appended", {{1, 1}, {2, 1}}, {{3, 9}}, {{1, 1}, {2, 1}, {3, 9}}},
      {"older prepended", {{5, 1}}, {{1, 9}, {2, 9}}, {{1, 9}, {2, 9}, {5, 1}}},
      {"empty batch", {{1, 1}}, {}, {{1, 1}}},
  };
  for (const Case& c : cases) {
    SnapshotStore store;
    store.metric_points[kBtc][1] = c.held;
    store.apply_metric_points(kBtc, 1, c.batch);
    EXPECT_EQ(store.metric_points[kBtc][1], c.expected) << c.name;
  }
  SnapshotStore store;
  store.apply_metric_points(kBtc, kMetricRecordKind, {{7, 1}});
  EXPECT_EQ(store.metric_records[kBtc], (std::vector<P>{{7, 1}}));
  EXPECT_FALSE(store.metric_points.contains(kBtc));
}

}  // namespace
}  // namespace qv::app
