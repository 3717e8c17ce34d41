#include "app/intake/order_split_intake.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;

struct FakeStore {
  std::vector<std::pair<Ticker, std::size_t>> installs;
  void install_order_splits(const Ticker& t, std::vector<domain::OrderSplitDetection> d) {
    installs.emplace_back(t, d.size());
  }
};

class OrderSplitIntake : public ::testing::Test {
 protected:
  Ticker btc{"BTCUSDT", Exchange::BinanceLinear};
  OrderSplitRuntime runtime;
  std::pair<Sender<OrderSplitResult>, Receiver<OrderSplitResult>> channel = make_channel<OrderSplitResult>(8);
  FakeStore store;
  std::vector<OrderSplitJob> started;

  void SetUp() override {
    runtime.wanted.insert(btc);
    runtime.current[btc] = 3;
    runtime.running[btc] = 3;
  }
  void send(std::uint64_t job) {
    OrderSplitResult r;
    r.detections.resize(2);
    r.state.last_run_ms = 77;
    r.job_id = job;
    r.ticker = btc;
    ASSERT_TRUE(channel.first.try_send(std::move(r)));
  }
  IntakeOutcome frame() {
    return drain_order_split_results(runtime, channel.second, store, [&](OrderSplitJob j) {
      started.push_back(std::move(j));
    });
  }
};

TEST_F(OrderSplitIntake, InstallsAndStartsTheNextJobWithTheWaitingTrades) {
  runtime.pending_trades[btc] = {market::Trade{1, 10, {}, {}, false}};
  send(3);
  const IntakeOutcome out = frame();
  EXPECT_EQ(store.installs, (std::vector<std::pair<Ticker, std::size_t>>{{btc, 2}}));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].trades.size(), 1u);
  EXPECT_EQ(started[0].state.last_run_ms, 77u);  // the kept detector state
  EXPECT_EQ(runtime.running.at(btc), 3u);
  EXPECT_FALSE(runtime.pending_trades.contains(btc));
  EXPECT_EQ(out.repaint_after, Clock::Duration::zero());
}

TEST_F(OrderSplitIntake, StaleUnwantedAndIdleResults) {
  runtime.pending_trades[btc] = {market::Trade{1, 10, {}, {}, false}};
  send(2);  // not the running job
  EXPECT_FALSE(frame().repaint_after.has_value());
  EXPECT_TRUE(store.installs.empty());
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(runtime.running.contains(btc));

  runtime.pending_trades.clear();
  send(3);  // no trades waiting: no next job
  frame();
  EXPECT_EQ(store.installs.size(), 1u);
  EXPECT_TRUE(started.empty());

  runtime.running[btc] = 4;
  runtime.current[btc] = 4;
  runtime.wanted.clear();
  runtime.pending_trades[btc] = {market::Trade{1, 10, {}, {}, false}};
  send(4);
  frame();
  EXPECT_EQ(store.installs.size(), 1u);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(runtime.running.contains(btc));
}

// A job built from the waiting trades, run and sent back, is accepted as the
// ticker's running job and installs what the detector found over its trades.
TEST_F(OrderSplitIntake, ARunJobComesBackAsTheRunningJob) {
  runtime.running.clear();
  std::vector<market::Trade> trades;
  for (std::uint64_t i = 0; i < 12; ++i) {
    trades.push_back({i + 1, 1'000 * (i + 1), market::Price::from_f64(100), market::Qty::from_f64(0.5), true});
  }
  runtime.pending_trades[btc] = trades;
  std::optional<OrderSplitJob> job = runtime.next_job(btc);
  ASSERT_TRUE(job);

  domain::OrderSplitDetector expected;
  expected.update(trades);
  OrderSplitResult result = run_order_split_job(std::move(*job));
  EXPECT_EQ(result.job_id, 3u);
  EXPECT_EQ(result.ticker, btc);
  EXPECT_EQ(result.consumed, trades);
  ASSERT_EQ(result.detections.size(), expected.detections.size());
  EXPECT_EQ(result.state.last_run_ms, expected.last_run_ms);

  ASSERT_TRUE(channel.first.try_send(std::move(result)));
  frame();
  EXPECT_EQ(store.installs, (std::vector<std::pair<Ticker, std::size_t>>{{btc, expected.detections.size()}}));
  EXPECT_FALSE(runtime.running.contains(btc));
}

}  // namespace
}  // namespace qv::app
