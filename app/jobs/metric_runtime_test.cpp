#include "app/jobs/metric_runtime.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qv::app {
namespace {

using market::Exchange;
using market::Qty;
using market::Ticker;
using market::Trade;

// 2024-01-01T12:00:00Z
constexpr std::uint64_t kNoon = 1'704'110'400'000;
constexpr std::uint64_t kMinute = 60'000;

Trade trade(std::optional<std::uint64_t> id, std::uint64_t time, double qty, bool sell = false) {
  return Trade{.agg_trade_id = id, .time = time, .price = {}, .qty = Qty::from_f64(qty), .is_sell = sell};
}

struct MetricLoads : ::testing::Test {
  Runtime rt{{.name = "metric-test", .worker_threads = 1, .blocking_threads = 0}};
  RuntimeHandle handle{rt};
  MetricRuntime m;
  Ticker a{"AAAUSDT", Exchange::BinanceLinear};
  Ticker b{"BBBUSDT", Exchange::BinanceLinear};
  Ticker c{"CCCUSDT", Exchange::BinanceLinear};
};

TEST_F(MetricLoads, AtMostTwoLoadsRun) {
  m.wanted = {a, b, c};
  m.pending = {a, b, c};
  auto first = m.next_load_jobs(handle);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].ticker, a);
  EXPECT_EQ(first[1].ticker, b);
  EXPECT_NE(first[0].job_id, first[1].job_id);
  EXPECT_EQ(first[0].runtime, handle);
  EXPECT_FALSE(first[0].cancel.is_cancelled());
  // The job and the registry share one flag.
  EXPECT_EQ(m.in_flight.at(a).cancel, first[0].cancel);

  // Two active: nothing starts and pending stays as it is.
  EXPECT_TRUE(m.next_load_jobs(handle).empty());
  EXPECT_EQ(m.pending.size(), 1u);

  // One finishes: exactly one more starts.
  EXPECT_TRUE(m.finish_job(a, first[0].job_id));
  m.pending.push_back(a);
  auto next = m.next_load_jobs(handle);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].ticker, c);
  EXPECT_EQ(m.pending.size(), 1u);
}

TEST_F(MetricLoads, DuplicatesAndUnwantedTickersUseNoSlot) {
  m.wanted = {a, c};
  // b is not wanted; the second a is discarded while the first is in flight.
  m.pending = {b, a, a, c};
  auto jobs = m.next_load_jobs(handle);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].ticker, a);
  EXPECT_EQ(jobs[1].ticker, c);
  EXPECT_TRUE(m.pending.empty());
  EXPECT_EQ(m.active_ids.size(), 2u);
}

TEST_F(MetricLoads, StaleOrUnwantedResultsAreRejectedButFreeTheirSlot) {
  m.wanted = {a, b};
  m.pending = {a, b};
  auto jobs = m.next_load_jobs(handle);
  ASSERT_EQ(jobs.size(), 2u);

  // A result with an id that is not the ticker's current load.
  EXPECT_FALSE(m.finish_job(a, jobs[1].job_id));
  EXPECT_FALSE(m.active_ids.contains(jobs[1].job_id));
  EXPECT_TRUE(m.in_flight.contains(a));

  // The chart of b closed meanwhile: its result is dropped, its entry removed.
  m.wanted.erase(b);
  EXPECT_FALSE(m.finish_job(b, jobs[1].job_id));
  EXPECT_TRUE(m.finish_job(a, jobs[0].job_id));
  EXPECT_TRUE(m.active_ids.empty());
}

TEST_F(MetricLoads, JobIdsSkipZero) {
  m.next_id = std::numeric_limits<std::uint64_t>::max() - 1;
  m.wanted = {a, b};
  m.pending = {a, b};
  auto jobs = m.next_load_jobs(handle);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].job_id, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(jobs[1].job_id, 1u);
}

TEST_F(MetricLoads, MarkTickerIsTrueOnlyTheFirstTime) {
  EXPECT_TRUE(m.mark_ticker(a));
  EXPECT_FALSE(m.mark_ticker(a));
  EXPECT_TRUE(m.mark_ticker(b));
  // A ticker already requested stays false even when it was forgotten as known.
  m.known.clear();
  EXPECT_FALSE(m.mark_ticker(a));
  EXPECT_TRUE(m.known.contains(a));
}

TEST(DeltaMinutes, EachTradeIdCountsOnceInIdOrder) {
  MetricRuntime m;
  Ticker t{"BTCUSDT", Exchange::BinanceLinear};
  // Two batches carrying the same trade count it once.
  std::vector<Trade> batch{trade(10, kNoon, 1.0)};
  EXPECT_EQ(m.add_trades_to_minutes(t, batch), (std::set<std::uint64_t>{kNoon}));
  EXPECT_TRUE(m.add_trades_to_minutes(t, batch).empty());
  EXPECT_EQ(m.minutes.at(t).at(kNoon), (MinuteDelta{1.0, 0.0}));

  // Ids 13, 11, 12 after 10: all three count, once sorted.
  std::vector<Trade> shuffled{trade(13, kNoon + 3, 1.0), trade(11, kNoon + 1, 1.0), trade(12, kNoon + 2, 1.0)};
  m.add_trades_to_minutes(t, shuffled);
  EXPECT_EQ(m.minutes.at(t).at(kNoon).buy, 4.0);
  EXPECT_EQ(m.last_counted_id.at(t), 13u);

  // A lower id than one counted in an earlier batch is ignored, even if new.
  std::vector<Trade> late{trade(9, kNoon + 4, 5.0)};
  EXPECT_TRUE(m.add_trades_to_minutes(t, late).empty());

  // Trades without an id always count.
  std::vector<Trade> no_id{trade(std::nullopt, kNoon + 5, 0.5, true), trade(std::nullopt, kNoon + 5, 0.5, true)};
  m.add_trades_to_minutes(t, no_id);
  EXPECT_EQ(m.minutes.at(t).at(kNoon), (MinuteDelta{4.0, 1.0}));
  EXPECT_EQ(m.last_counted_id.at(t), 13u);
}

TEST(DeltaMinutes, QuantitiesAndMinuteBoundaries) {
  MetricRuntime m;
  Ticker t{"BTCUSDT", Exchange::BinanceLinear};
  std::vector<Trade> batch{
      Trade{.agg_trade_id = 1, .time = kNoon + 59'999, .price = {}, .qty = Qty{150'000'000}, .is_sell = true},
      trade(2, kNoon + kMinute, 2.0)};
  EXPECT_EQ(m.add_trades_to_minutes(t, batch), (std::set<std::uint64_t>{kNoon, kNoon + kMinute}));
  EXPECT_EQ(m.minutes.at(t).at(kNoon), (MinuteDelta{0.0, 1.5}));
  EXPECT_EQ(m.minutes.at(t).at(kNoon + kMinute), (MinuteDelta{2.0, 0.0}));
  EXPECT_TRUE(m.add_trades_to_minutes(t, {}).empty());
}

TEST(DeltaMinutes, ClosedMinutesAreReturnedWhenTheirSumsChange) {
  MetricRuntime m;
  Ticker t{"BTCUSDT", Exchange::BinanceLinear};
  Ticker other{"ETHUSDT", Exchange::BinanceLinear};
  const std::uint64_t m3 = kNoon + 3 * kMinute, m4 = kNoon + 4 * kMinute, m5 = kNoon + 5 * kMinute;
  std::vector<Trade> batch{trade(1, m4, 1.0), trade(2, m3, 1.0), trade(3, m5, 7.0)};
  m.add_trades_to_minutes(t, batch);
  std::vector<Trade> other_batch{trade(1, m4, 3.0)};
  m.add_trades_to_minutes(other, other_batch);

  // The current minute (12:05) is not closed; 12:03 and 12:04 come in order.
  EXPECT_EQ(m.closed_minutes_to_persist(t, m5),
            (std::vector<ClosedMinute>{{m3, 1.0, 0.0}, {m4, 1.0, 0.0}}));
  EXPECT_TRUE(m.closed_minutes_to_persist(t, m5).empty());

  // A late trade for 12:04 returns it again with the new sums; 12:03 stays.
  std::vector<Trade> late{trade(4, m4 + 10, 0.25, true)};
  m.add_trades_to_minutes(t, late);
  EXPECT_EQ(m.closed_minutes_to_persist(t, m5), (std::vector<ClosedMinute>{{m4, 1.0, 0.25}}));
  EXPECT_EQ(m.closed_minutes_to_persist(other, m5), (std::vector<ClosedMinute>{{m4, 3.0, 0.0}}));
}

TEST(DeltaMinutes, EvictionDropsHeldAndWrittenMinutesBeforeTheCutoff) {
  MetricRuntime m;
  Ticker t{"BTCUSDT", Exchange::BinanceLinear};
  Ticker u{"ETHUSDT", Exchange::BinanceLinear};
  std::vector<Trade> batch{trade(1, kNoon, 1.0), trade(2, kNoon + kMinute, 1.0)};
  m.add_trades_to_minutes(t, batch);
  std::vector<Trade> only_noon{trade(1, kNoon + 5, 1.0)};
  m.add_trades_to_minutes(u, only_noon);
  m.closed_minutes_to_persist(t, kNoon + 2 * kMinute);

  // At 14:00:30 the cutoff is 12:00:30: 12:00 goes, 12:01 stays.
  const std::uint64_t now = kNoon + 2 * 3'600'000 + 30'000;
  m.evict_old_minutes(now - 7'200'000);
  EXPECT_EQ(m.minutes.at(t).size(), 1u);
  EXPECT_TRUE(m.minutes.at(t).contains(kNoon + kMinute));
  EXPECT_EQ(m.written.at(t).size(), 1u);
  EXPECT_FALSE(m.minutes.contains(u));
  // The last counted id is never evicted.
  EXPECT_EQ(m.last_counted_id.at(u), 1u);

  // After eviction a minute comes back only through new trades.
  EXPECT_TRUE(m.closed_minutes_to_persist(t, kNoon + 2 * kMinute).empty());
}

TEST(DeltaMinutes, Status) {
  MetricRuntime m;
  Ticker t{"BTCUSDT", Exchange::BinanceLinear};
  EXPECT_EQ(m.delta_status(t, 1, kNoon), (DeltaStatus{false, 0, 1, kNoon, 0, 0}));
  std::vector<Trade> batch{trade(41, kNoon, 1.0), trade(42, kNoon + kMinute, 1.0)};
  m.add_trades_to_minutes(t, batch);
  EXPECT_EQ(m.delta_status(t, 1, kNoon + kMinute), (DeltaStatus{true, 42, 1, kNoon + kMinute, 2, 2}));
}

}  // namespace
}  // namespace qv::app
