#include "app/jobs/request_registries.hpp"

#include "testing/fake_clock.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;

const Ticker kBtc{"BTCUSDT", Exchange::BinanceLinear};
const Ticker kEth{"ETHUSDT", Exchange::BinanceLinear};

TEST(Prefetch, OneReadInFlightPerTickerAndTimeframe) {
  PrefetchReservations r;
  EXPECT_TRUE(reserve_prefetch(r, kBtc, Timeframe::M1, 100, 200));
  EXPECT_FALSE(reserve_prefetch(r, kBtc, Timeframe::M1, 300, 400));
  EXPECT_EQ(r.in_flight.at({kBtc, Timeframe::M1}), (MsRange{100, 200}));
  // Other timeframes and tickers are separate keys.
  EXPECT_TRUE(reserve_prefetch(r, kBtc, Timeframe::M5, 100, 200));
  EXPECT_TRUE(reserve_prefetch(r, kEth, Timeframe::M1, 100, 200));
}

TEST(Prefetch, QueueKeepsTheNewestOtherRange) {
  PrefetchReservations r;
  ASSERT_TRUE(reserve_prefetch(r, kBtc, Timeframe::M1, 100, 200));
  queue_prefetch(r, kBtc, Timeframe::M1, 100, 200);
  EXPECT_TRUE(r.queued.empty());

  queue_prefetch(r, kBtc, Timeframe::M1, 50, 200);
  queue_prefetch(r, kBtc, Timeframe::M1, 10, 200);
  EXPECT_EQ(r.queued.at({kBtc, Timeframe::M1}), (MsRange{10, 200}));
  // Queuing the in-flight range again leaves the queued one alone.
  queue_prefetch(r, kBtc, Timeframe::M1, 100, 200);
  EXPECT_EQ(r.queued.at({kBtc, Timeframe::M1}), (MsRange{10, 200}));
  // Without a read in flight the range is queued all the same.
  queue_prefetch(r, kEth, Timeframe::M1, 1, 2);
  EXPECT_EQ(r.queued.at({kEth, Timeframe::M1}), (MsRange{1, 2}));
}

TEST(RetryTimes, DueAtTheRecordedInstant) {
  testing::FakeClock clock;
  RetryTimes times;
  EXPECT_TRUE(retry_due(times, kBtc, clock));
  times[kBtc] = clock.now() + std::chrono::seconds(1);
  EXPECT_FALSE(retry_due(times, kBtc, clock));
  EXPECT_TRUE(retry_due(times, kEth, clock));
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(retry_due(times, kBtc, clock));
}

TEST(TickRequests, EachKeyOnce) {
  TickRequests req;
  EXPECT_TRUE(mark_tick_request(req, kBtc, 5, 100));
  EXPECT_FALSE(mark_tick_request(req, kBtc, 5, 100));
  EXPECT_TRUE(mark_tick_request(req, kBtc, 5, 200));
  EXPECT_TRUE(mark_tick_request(req, kBtc, 6, 100));
  EXPECT_EQ(req.requested.size(), 3u);
  EXPECT_EQ(req.pairs.size(), 2u);
  EXPECT_TRUE(req.pairs.contains({kBtc, 5}));
}

}  // namespace
}  // namespace qv::app
