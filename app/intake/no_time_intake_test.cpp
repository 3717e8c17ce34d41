#include "app/intake/no_time_intake.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;

market::Trade trade(std::uint64_t time, std::optional<std::uint64_t> id, std::int64_t price = 100'000) {
  return {id, time, market::Price{price}, market::Qty{100'000'000}, false};
}

std::unique_ptr<NoTimeBuilder> one_trade_bars(Exchange exchange = Exchange::BinanceLinear, bool footprint = false) {
  return std::make_unique<NoTimeBuilder>(
      tick_lookback_scan(Ticker("BTCUSDT", exchange), BarSpec::tick(1), 1, 1, 1, 1, footprint));
}

TEST(MergeLiveTrades, FoldsEachTradeOnceInOrderAndCountsIdGaps) {
  struct Case {
    const char* name;
    Exchange exchange;
    std::vector<market::Trade> trades;
    std::size_t bars;
    std::uint64_t gaps;
  };
  const Case cases[] = {
      {"same id and time once", Exchange::BinanceLinear, {trade(10, 5), trade(10, 5), trade(11, 6)}, 2, 0},
      {"ids without a venue id by content", Exchange::BinanceLinear, {trade(10, {}), trade(10, {}), trade(10, {}, 7)}, 2, 0},
      {"ids 100 101 105 on Binance", Exchange::BinanceLinear, {trade(1, 105), trade(1, 100), trade(1, 101)}, 3, 1},
      {"ids 100 101 105 on Lighter", Exchange::LighterLinear, {trade(1, 100), trade(1, 101), trade(1, 105)}, 3, 0},
  };
  for (const Case& c : cases) {
    auto b = one_trade_bars(c.exchange);
    EXPECT_TRUE(b->merge_live_trades(c.trades)) << c.name;
    EXPECT_EQ(b->aggregator.bars().size(), c.bars) << c.name;
    EXPECT_EQ(b->gaps, c.gaps) << c.name;
  }
}

TEST(MergeLiveTrades, IgnoresTradesOlderThanTheNewestSeenAndUnsizedBases) {
  auto b = one_trade_bars();
  ASSERT_TRUE(b->merge_live_trades({trade(50, 1)}));
  EXPECT_FALSE(b->merge_live_trades({trade(40, 2)}));
  EXPECT_EQ(b->aggregator.bars().size(), 1u);
  EXPECT_FALSE(b->merge_live_trades({}));

  auto unsized = std::make_unique<NoTimeBuilder>(
      tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), BarSpec::tick(0), 1, 1, 1, 1, false));
  EXPECT_FALSE(unsized->merge_live_trades({trade(50, 1)}));
}

TEST(NoTimeTailSeries, KeepsTheNewestBarsAndFootprintsOnlyWhenAsked) {
  auto b = one_trade_bars(Exchange::BinanceLinear, true);
  b->merge_live_trades({trade(1, 1, 100), trade(2, 2, 200), trade(3, 3, 300)});
  const NoTimeSeries tail = no_time_tail_series(*b, 2);
  ASSERT_EQ(tail.klines.size(), 2u);
  EXPECT_EQ(tail.klines[0].close.units, 200);
  ASSERT_EQ(tail.footprints.size(), 2u);
  EXPECT_EQ(tail.footprints[1].time, tail.klines[1].time);
  ASSERT_EQ(tail.deltas.size(), 2u);
  EXPECT_DOUBLE_EQ(tail.deltas[1].buy_volume, 1.0);
  EXPECT_EQ(no_time_tail_series(*b, 10).klines.size(), 3u);

  auto plain = one_trade_bars();
  plain->merge_live_trades({trade(1, 1)});
  EXPECT_TRUE(no_time_tail_series(*plain, 5).footprints.empty());
}

class NoTimeIntake : public ::testing::Test {
 protected:
  NoTimeRegistry registry;
  NoTimeBuilders builders;
  std::pair<Sender<NoTimeRebuildResult>, Receiver<NoTimeRebuildResult>> channel =
      make_channel<NoTimeRebuildResult>(8);
  SnapshotStore store;
  testing::FakeClock clock;

  void job(std::uint64_t series, std::uint64_t generation) {
    registry.jobs[series] = NoTimeRegistry::Job{std::nullopt, CancelFlag{}, generation};
  }
  void send(std::uint64_t series, std::uint64_t generation, bool with_builder = true) {
    auto b = with_builder ? one_trade_bars() : nullptr;
    if (b) b->merge_live_trades({trade(1, 1)});
    ASSERT_TRUE(channel.first.try_send({std::move(b), generation, series}));
  }
  IntakeOutcome frame() { return drain_no_time_results(registry, builders, channel.second, store, clock); }
};

TEST_F(NoTimeIntake, TakesTwoResultsPerFrameFoldingBufferedTrades) {
  for (std::uint64_t s = 1; s <= 3; ++s) {
    job(s, 1);
    send(s, 1);
  }
  registry.pending_trades[1] = {trade(5, 2), trade(6, 3)};

  const IntakeOutcome first = frame();
  EXPECT_EQ(store.no_time_klines[1].size(), 3u);
  EXPECT_EQ(store.no_time_revisions[1], 1u);
  EXPECT_FALSE(registry.pending_trades.contains(1));
  EXPECT_TRUE(builders.by_series.contains(2));
  EXPECT_FALSE(store.no_time_klines.contains(3));
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(first.lines[0].stage, "NO_TIME_RX_APPLY_BUDGET");
  EXPECT_EQ(first.lines[0].text, "consumed=2 applied=true");
  EXPECT_EQ(first.repaint_after, Clock::Duration::zero());

  frame();
  EXPECT_EQ(store.no_time_klines[3].size(), 1u);
  EXPECT_TRUE(registry.jobs.empty());
}

TEST_F(NoTimeIntake, DropsOlderGenerationsAndKeepsTheBufferForTheNewerJob) {
  job(7, 6);
  registry.pending_trades[7] = {trade(5, 2)};
  send(7, 5);
  const IntakeOutcome out = frame();
  EXPECT_EQ(out.lines.at(0).text, "consumed=1 applied=false");
  EXPECT_FALSE(store.no_time_klines.contains(7));
  EXPECT_EQ(registry.pending_trades[7].size(), 1u);
  EXPECT_TRUE(registry.jobs.contains(7));
  EXPECT_EQ(out.repaint_after, Clock::Duration::zero());  // a job is still in flight
}

TEST_F(NoTimeIntake, BuilderlessResultEndsTheJobAndIdleFramesStayQuiet) {
  job(4, 2);
  send(4, 2, false);
  frame();
  EXPECT_TRUE(registry.jobs.empty());
  EXPECT_FALSE(store.no_time_klines.contains(4));
  const IntakeOutcome idle = frame();
  EXPECT_TRUE(idle.lines.empty());
  EXPECT_FALSE(idle.repaint_after.has_value());
}

}  // namespace
}  // namespace qv::app
