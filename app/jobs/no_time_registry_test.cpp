#include "app/jobs/no_time_registry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Trade;

NoTimeRebuildRequest request() {
  return NoTimeRebuildRequest{.spec = BarSpec::tick(500),
                              .row_height = 1'000'000,
                              .price_step = 100'000,
                              .lookback_days = 3,
                              .row_multiplier = 10,
                              .ticker = Ticker("BTCUSDT", Exchange::BinanceLinear),
                              .with_footprint = true};
}

std::vector<Trade> trades(std::size_t n, std::uint64_t first_id = 1) {
  std::vector<Trade> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i].agg_trade_id = first_id + i;
  return out;
}

struct NoTimeRegistryTest : ::testing::Test {
  Runtime rt{{.name = "notime-test", .worker_threads = 1, .blocking_threads = 0}};
  RuntimeHandle handle{rt};
  NoTimeRegistry reg;
};

TEST_F(NoTimeRegistryTest, RegisteringAgainCancelsTheRunningRebuild) {
  auto first = reg.register_rebuild(handle, 7, request());
  EXPECT_EQ(first.generation, 1u);
  EXPECT_FALSE(first.cancel.is_cancelled());

  auto second = reg.register_rebuild(handle, 7, request());
  EXPECT_TRUE(first.cancel.is_cancelled());
  EXPECT_FALSE(second.cancel.is_cancelled());
  EXPECT_EQ(second.generation, 2u);
  EXPECT_EQ(reg.jobs.size(), 1u);

  // Only the newest generation's result is taken.
  EXPECT_FALSE(reg.finish_job(7, first.generation));
  EXPECT_TRUE(reg.finish_job(7, second.generation));
  EXPECT_FALSE(reg.finish_job(7, second.generation));

  // Generations are per registry, across series.
  EXPECT_EQ(reg.register_rebuild(handle, 8, request()).generation, 3u);
}

TEST_F(NoTimeRegistryTest, AJobRecordWithoutRequestIsReplacedWithoutCancelling) {
  CancelFlag bare;
  reg.jobs[5] = NoTimeRegistry::Job{std::nullopt, bare, 1};
  reg.register_rebuild(handle, 5, request());
  EXPECT_FALSE(bare.is_cancelled());
  EXPECT_FALSE(reg.same_rebuild_running(9, request()));
}

TEST_F(NoTimeRegistryTest, GenerationsSaturate) {
  reg.generation = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(reg.register_rebuild(handle, 1, request()).generation, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(reg.register_rebuild(handle, 2, request()).generation, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(NoTimeRegistryTest, SameRebuildRunningComparesEveryField) {
  reg.register_rebuild(handle, 1, request());
  EXPECT_TRUE(reg.same_rebuild_running(1, request()));

  // The display symbol is not part of the instrument.
  auto displayed = request();
  displayed.ticker = Ticker::with_display("BTCUSDT", Exchange::BinanceLinear, "BTC-PERP");
  EXPECT_TRUE(reg.same_rebuild_running(1, displayed));

  std::vector<NoTimeRebuildRequest> differing(8, request());
  differing[0].price_step = 200'000;
  differing[1].spec = BarSpec::tick(501);
  differing[2].spec = BarSpec::volume_of(market::Qty{500});
  differing[3].row_height = 2'000'000;
  differing[4].lookback_days = 4;
  differing[5].row_multiplier = 11;
  differing[6].ticker = Ticker("BTCUSDT", Exchange::BybitLinear);
  differing[7].with_footprint = false;
  for (std::size_t i = 0; i < differing.size(); ++i) {
    EXPECT_FALSE(reg.same_rebuild_running(1, differing[i])) << "case " << i;
  }
  // The basis compares by the sizes of its own tag only.
  NoTimeRebuildRequest tr = request(), tr2 = request();
  tr.spec = BarSpec::trend_reversal(4, 2);
  tr2.spec = BarSpec::trend_reversal(4, 2);
  tr2.spec.count = 99;  // a field of another tag
  reg.register_rebuild(handle, 2, tr);
  EXPECT_TRUE(reg.same_rebuild_running(2, tr2));
}

TEST_F(NoTimeRegistryTest, LiveTradeBudget) {
  EXPECT_TRUE(reg.buffer_live_trades(3, {}));
  EXPECT_FALSE(reg.pending_trades.contains(3));

  EXPECT_TRUE(reg.buffer_live_trades(3, trades(249'990)));
  EXPECT_TRUE(reg.buffer_live_trades(3, trades(10)));
  EXPECT_EQ(reg.pending_trades.at(3).size(), 250'000u);
  EXPECT_FALSE(reg.buffer_live_trades(3, trades(1)));
  EXPECT_EQ(reg.pending_trades.at(3).size(), 250'000u);

  // A refused first batch leaves an empty list recorded.
  EXPECT_FALSE(reg.buffer_live_trades(4, trades(250'001)));
  ASSERT_TRUE(reg.pending_trades.contains(4));
  EXPECT_TRUE(reg.pending_trades.at(4).empty());
}

TEST_F(NoTimeRegistryTest, CancelRebuildHandsBackBufferedThenGivenTrades) {
  auto start = reg.register_rebuild(handle, 6, request());
  ASSERT_TRUE(reg.buffer_live_trades(6, trades(2, 100)));
  auto out = reg.cancel_rebuild(6, trades(1, 200));
  EXPECT_TRUE(start.cancel.is_cancelled());
  EXPECT_TRUE(reg.jobs.empty());
  EXPECT_FALSE(reg.pending_trades.contains(6));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].agg_trade_id, 100u);
  EXPECT_EQ(out[1].agg_trade_id, 101u);
  EXPECT_EQ(out[2].agg_trade_id, 200u);
  // The cancelled job's result is stale.
  EXPECT_FALSE(reg.finish_job(6, start.generation));

  // Nothing registered or buffered: the given trades come back alone.
  EXPECT_EQ(reg.cancel_rebuild(42, trades(1, 7)).size(), 1u);
}

}  // namespace
}  // namespace qv::app
