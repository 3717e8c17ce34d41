#include "app/intake/market_event_intake.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using std::chrono::milliseconds;

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);
const Ticker kEth("ETHUSDT", Exchange::BinanceLinear);

MarketEvent trades_event(const Ticker& t, std::uint64_t time) {
  return MarketEvent{MarketEvent::Trades{t, {market::Trade{{}, time, {}, {}, false}}}};
}

struct FakeEnv : MarketEventEnv {
  testing::FakeClock* clock = nullptr;
  OrderFlowBatches batches;
  std::vector<MarketEvent> queued;
  int books = 0, trade_batches = 0, order_flow_drains = 0;
  std::vector<std::size_t> drains;
  std::vector<std::vector<MarketEvent>> broadcasts;
  std::vector<MarketEvent> handled;
  std::vector<Ticker> batch_starts;

  void depth_book_ui_receive(const Ticker&, FixtureDepthSnapshot book) override {
    EXPECT_EQ(book.bids.size(), kFixtureDepthLevels);
    ++books;
  }
  void append_trades(const Ticker&, std::vector<market::Trade> t) override {
    EXPECT_EQ(t.size(), kFixtureTickTrades);
    ++trade_batches;
  }
  void drain_order_flow_results() override { ++order_flow_drains; }
  std::vector<MarketEvent> drain_exchange_events() override { return std::exchange(queued, {}); }
  // Answers of an older job carry time 0 in this fixture.
  bool market_event_is_current(const MarketEvent& e) override {
    return std::get<MarketEvent::Trades>(e.kind).trades[0].time != 0;
  }
  void note_drain(std::uint64_t n) override { drains.push_back(n); }
  void broadcast_core_market_events(const std::vector<MarketEvent>& b) override { broadcasts.push_back(b); }
  void handle_exchange_event(MarketEvent e) override { handled.push_back(std::move(e)); }
  std::vector<Ticker> order_flow_buffered_tickers() override {
    std::vector<Ticker> out;
    for (const auto& [t, n] : batches.buffered) out.push_back(t);
    return out;
  }
  bool order_flow_batch_due(const Ticker& t) override { return app::order_flow_batch_due(batches, t, *clock); }
  void start_order_flow_batch(const Ticker& t) override { batch_starts.push_back(t); }
};

class MarketEventIntake : public ::testing::Test {
 protected:
  testing::FakeClock clock;
  FixtureTickState tick;
  FakeEnv env;
  void SetUp() override { env.clock = &clock; }
  IntakeOutcome frame(std::optional<FixtureScenario> f = std::nullopt) { return drain_market_events(tick, f, env, clock); }
};

TEST_F(MarketEventIntake, FixtureTicksAtMostEvery400msAndNeverForTheHeatmapDemo) {
  env.queued = {trades_event(kBtc, 5)};
  EXPECT_EQ(frame(FixtureScenario::Live).repaint_after, Clock::Duration::zero());  // the first frame ticks at once
  clock.advance(milliseconds(399));
  EXPECT_FALSE(frame(FixtureScenario::Live).repaint_after.has_value());
  clock.advance(milliseconds(1));
  frame(FixtureScenario::Live);
  EXPECT_EQ(env.books, 2);
  EXPECT_EQ(env.trade_batches, 2);
  EXPECT_EQ(env.order_flow_drains, 3);
  EXPECT_TRUE(env.handled.empty());  // no exchange event is drained in fixture mode
  EXPECT_TRUE(env.drains.empty());

  FixtureTickState heatmap;
  drain_market_events(heatmap, FixtureScenario::HeatmapDemo, env, clock);
  EXPECT_EQ(env.books, 2);
}

TEST_F(MarketEventIntake, StaleAnswersReachNeitherTheHandlerNorTheWindows) {
  env.queued = {trades_event(kBtc, 1), trades_event(kEth, 0), trades_event(kEth, 2)};
  frame();
  ASSERT_EQ(env.handled.size(), 2u);
  EXPECT_EQ(env.handled[0], trades_event(kBtc, 1));
  EXPECT_EQ(env.handled[1], trades_event(kEth, 2));
  EXPECT_EQ(env.broadcasts.at(0), env.handled);
  EXPECT_EQ(env.drains, std::vector<std::size_t>{2});
}

TEST_F(MarketEventIntake, OrderFlowBatchesStartWhenDueEvenForAnEmptyBatch) {
  env.batches.buffered = {{kBtc, 1024}, {kEth, 10}};
  frame();
  EXPECT_EQ(env.batch_starts, std::vector<Ticker>{kBtc});
  env.batches.last_batch[kEth] = clock.now();
  clock.advance(milliseconds(249));
  EXPECT_FALSE(order_flow_batch_due(env.batches, kEth, clock));
  clock.advance(milliseconds(1));
  EXPECT_TRUE(order_flow_batch_due(env.batches, kEth, clock));
  EXPECT_FALSE(order_flow_batch_due(env.batches, Ticker("SOLUSDT", Exchange::BinanceLinear), clock));
  env.batches.buffered[kBtc] = 1023;
  EXPECT_FALSE(order_flow_batch_due(env.batches, kBtc, clock));  // no last batch recorded
}

}  // namespace
}  // namespace qv::app
