#include "app/intake/metric_intake.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using Result = MetricJobResult<std::vector<int>>;

struct FakeStore {
  std::vector<std::string> calls;
  void apply_metric_points(const Ticker& t, std::uint8_t kind, std::vector<MetricPoint> points) {
    calls.push_back(std::string(t.as_str()) + " kind" + std::to_string(kind) + " n" + std::to_string(points.size()));
  }
  void merge_into_snapshot(const Ticker& t, std::vector<int> records) {
    calls.push_back(std::string(t.as_str()) + " records n" + std::to_string(records.size()));
  }
};

class MetricIntake : public ::testing::Test {
 protected:
  Ticker btc{"BTCUSDT", Exchange::BinanceLinear};
  Ticker eth{"ETHUSDT", Exchange::BinanceLinear};
  MetricRuntime runtime;
  std::pair<Sender<Result>, Receiver<Result>> channel = make_channel<Result>(2);
  FakeStore store;
  int spawns = 0;

  void running(const Ticker& t, std::uint64_t id) {
    runtime.wanted.insert(t);
    runtime.in_flight[t] = {CancelFlag{}, id};
    runtime.active_ids.insert(id);
  }
  void send(const Ticker& t, std::uint64_t id, std::size_t n) {
    Result r;
    r.first.assign(n, MetricPoint{1, 2.0});
    r.second.assign(n, MetricPoint{1, 3.0});
    r.records.assign(n, 7);
    r.job_id = id;
    r.ticker = t;
    ASSERT_TRUE(channel.first.try_send(std::move(r)));
  }
  IntakeOutcome frame() {
    return apply_metric_result(runtime, channel.second, store, [&] { ++spawns; });
  }
};

TEST_F(MetricIntake, TakesOneResultPerFrameAndFreesItsSlot) {
  running(btc, 1);
  running(eth, 2);
  send(btc, 1, 3);
  send(eth, 2, 1);

  auto first = frame();
  EXPECT_EQ(store.calls, (std::vector<std::string>{"BTCUSDT kind0 n3", "BTCUSDT kind1 n3", "BTCUSDT records n3"}));
  EXPECT_EQ(first.repaint_after, Clock::Duration::zero());
  EXPECT_FALSE(runtime.active_ids.contains(1));
  EXPECT_TRUE(runtime.active_ids.contains(2));

  frame();
  EXPECT_EQ(store.calls.size(), 6u);
  EXPECT_TRUE(runtime.active_ids.empty());
  EXPECT_EQ(spawns, 2);
}

TEST_F(MetricIntake, UnwantedReplacedOrEmptyResultsMergeNothingButFreeTheSlot) {
  running(btc, 1);
  runtime.wanted.clear();  // the chart was closed
  send(btc, 1, 2);
  frame();
  running(eth, 5);
  send(eth, 4, 2);  // a replaced job
  frame();
  running(btc, 6);
  send(btc, 6, 0);  // nothing found
  frame();
  EXPECT_TRUE(store.calls.empty());
  EXPECT_EQ(spawns, 3);
  EXPECT_FALSE(runtime.active_ids.contains(1));
  EXPECT_FALSE(runtime.active_ids.contains(4));
  EXPECT_TRUE(runtime.in_flight.contains(eth));  // the current load still runs
}

TEST_F(MetricIntake, WaitingLoadsAskForA33msRepaintOnlyWhileWorkRemains) {
  EXPECT_FALSE(frame().repaint_after.has_value());
  runtime.pending.push_back(btc);
  EXPECT_EQ(frame().repaint_after, std::chrono::milliseconds(33));
  runtime.pending.clear();
  runtime.active_ids.insert(9);
  EXPECT_EQ(frame().repaint_after, std::chrono::milliseconds(33));
  EXPECT_EQ(spawns, 0);
}

}  // namespace
}  // namespace qv::app
