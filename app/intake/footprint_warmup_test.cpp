#include "app/intake/footprint_warmup.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;
using std::chrono::seconds;

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);
const Ticker kEth("ETHUSDT", Exchange::BinanceLinear);
constexpr std::uint64_t kDay = 86'400'000;

struct FakeEnv : WarmEnv {
  std::unordered_set<TickerTimeframe> busy;
  std::uint32_t retention = 7;
  bool ticks = true;
  bool ready = true;
  std::vector<WarmJobStart> started;
  bool key_busy(const TickerTimeframe& key) override { return busy.contains(key); }
  std::uint32_t tick_retention_days() override { return retention; }
  bool ticks_available(const Ticker&) override { return ticks; }
  bool start_warm_job(const WarmJobStart& s) override {
    if (ready) started.push_back(s);
    return ready;
  }
};

class Warmup : public ::testing::Test {
 protected:
  testing::FakeClock clock;
  std::pair<Sender<FootprintWarmResult>, Receiver<FootprintWarmResult>> channel =
      make_channel<FootprintWarmResult>(1024);
  FootprintWarmup warmup{{}, std::nullopt, 0, std::nullopt, std::move(channel.second)};
  FakeEnv env;
  const std::uint64_t now_ms = static_cast<std::uint64_t>(clock.unix_millis());
  TickerTimeframe a{kBtc, Timeframe::M5};
  TickerTimeframe b{kEth, Timeframe::M5};

  WarmCandidate candidate(const TickerTimeframe& key, std::uint32_t row = 1) {
    return {row, key, now_ms - now_ms % 300'000 - 3 * kDay};
  }
  IntakeOutcome schedule(const std::vector<WarmCandidate>& cs, bool gate = true) {
    return schedule_footprint_warm(warmup, gate, cs, env, clock);
  }
  void answer(std::uint64_t job_id, std::optional<std::string> error, std::uint64_t cursor = 0) {
    ASSERT_TRUE(channel.first.try_send({std::move(error), job_id, cursor, 1, a}));
  }
};

TEST(WarmRetryDelay, DoublesFromThirtySecondsUpToEightMinutes) {
  const std::pair<int, int> cases[] = {{1, 30}, {2, 60}, {3, 120}, {4, 240}, {5, 480}, {10, 480}, {255, 480}};
  for (const auto& [attempts, secs] : cases) {
    EXPECT_EQ(warm_retry_delay(static_cast<std::uint8_t>(attempts)), seconds(secs)) << attempts;
  }
}

TEST_F(Warmup, FailuresBackOffAndSaturate) {
  const std::vector<WarmCandidate> cs{candidate(a)};
  for (int i = 0; i < 300; ++i) {
    schedule(cs);
    ASSERT_TRUE(warmup.active_warm_job.has_value()) << i;
    answer(warmup.active_warm_job->job_id, "boom");
    const IntakeOutcome out = drain_warm_results(warmup, clock);
    if (i == 9) {
      EXPECT_EQ(warmup.warm_states[a].attempts, 10);
      EXPECT_EQ(*warmup.warm_states[a].retry_at - clock.now(), seconds(480));
      EXPECT_EQ(out.lines.at(0).text, "BTCUSDT/M5 row=1 boom");
    }
    schedule(cs);  // waits for the retry time
    ASSERT_FALSE(warmup.active_warm_job.has_value());
    clock.advance(seconds(480));
  }
  EXPECT_EQ(warmup.warm_states[a].attempts, 255);
  EXPECT_EQ(warmup.warm_states[a].error, "boom");
}

TEST_F(Warmup, ResultOfAnotherJobIsIgnoredEvenWithAnError) {
  schedule({candidate(a)});
  const std::uint64_t id = warmup.active_warm_job->job_id;
  answer(id + 5, "late failure");
  drain_warm_results(warmup, clock);
  EXPECT_TRUE(warmup.active_warm_job.has_value());
  EXPECT_EQ(warmup.warm_states[a].attempts, 0);

  answer(id, std::nullopt, candidate(a).end_ms - kDay / 2);
  const IntakeOutcome out = drain_warm_results(warmup, clock);
  EXPECT_FALSE(warmup.active_warm_job.has_value());
  EXPECT_EQ(warmup.warm_states[a].cursor_ms, candidate(a).end_ms - kDay / 2);
  EXPECT_EQ(out.lines.at(0).stage, "WARM");
  EXPECT_NE(out.lines.at(0).text.find("cached=12%"), std::string::npos);  // half a day of four
}

TEST_F(Warmup, ChunksWalkBackFromTheWindowStartTowardsTheHorizon) {
  env.retention = 90;  // at most 30 days back
  const IntakeOutcome out = schedule({candidate(a)});
  ASSERT_EQ(env.started.size(), 1u);
  const std::uint64_t end = candidate(a).end_ms;
  EXPECT_EQ(env.started[0].from, end - kDay / 2);
  EXPECT_EQ(env.started[0].to, end - 300'000);
  EXPECT_EQ(warmup.warm_states[a].start_ms, (now_ms - 30 * kDay) - (now_ms - 30 * kDay) % 300'000);
  EXPECT_EQ(out.lines.at(0).stage, "WARM_START");
  EXPECT_EQ(out.repaint_after, std::chrono::milliseconds(500));

  // A one-day bar walks back one bar at a time.
  warmup = FootprintWarmup{{}, std::nullopt, 0, std::nullopt, std::move(warmup.warm_results)};
  const TickerTimeframe daily{kBtc, Timeframe::D1};
  const std::uint64_t day_end = now_ms - now_ms % kDay - 3 * kDay;
  schedule({{1, daily, day_end}});
  EXPECT_EQ(env.started.back().from, day_end - kDay);
  EXPECT_EQ(env.started.back().to, day_end - kDay);
}

TEST_F(Warmup, CompleteKeysAndMissingPrerequisitesStartNothing) {
  schedule({{1, a, 0}});  // cursor 0: nothing before it
  EXPECT_TRUE(env.started.empty());
  EXPECT_EQ(warmup.warm_states[a].cached_pct(), 100);

  env.ticks = false;
  schedule({candidate(b)});
  EXPECT_EQ(warmup.warm_states[b].error, std::string(kWarmTicksUnavailable));
  env.ticks = true;
  env.ready = false;
  const IntakeOutcome out = schedule({candidate(b)});
  EXPECT_EQ(warmup.warm_states[b].error, std::string(kWarmNotReady));
  EXPECT_FALSE(warmup.warm_states[b].retry_at.has_value());
  EXPECT_EQ(out.repaint_after, seconds(5));
}

TEST_F(Warmup, RowChangeCancelsTheRunningJobAndResetsProgress) {
  schedule({candidate(a)});
  const CancelFlag cancel = warmup.active_warm_job->cancel;
  answer(warmup.active_warm_job->job_id, std::nullopt, candidate(a).end_ms - kDay);
  drain_warm_results(warmup, clock);
  schedule({candidate(a)});
  const CancelFlag second = warmup.active_warm_job->cancel;
  schedule({candidate(a, 4)});
  EXPECT_FALSE(cancel.is_cancelled());
  EXPECT_TRUE(second.is_cancelled());
  EXPECT_EQ(warmup.warm_states[a].ticks_per_row, 4u);
  EXPECT_EQ(warmup.warm_states[a].cursor_ms, candidate(a).end_ms);  // progress restarted
}

TEST_F(Warmup, RoundRobinStartsAfterTheLastStartedKey) {
  warmup.warm_cursor = a;
  env.busy.insert(b);
  schedule({candidate(a), candidate(b)});
  ASSERT_EQ(env.started.size(), 1u);
  EXPECT_EQ(env.started[0].key, a);  // b was tried first and skipped

  answer(warmup.active_warm_job->job_id, std::nullopt, candidate(a).end_ms - kDay / 2);
  drain_warm_results(warmup, clock);
  env.busy.clear();
  schedule({candidate(a), candidate(b)});
  EXPECT_EQ(env.started.back().key, b);
}

TEST_F(Warmup, ClosedGateCancelsAndForgetsEverything) {
  schedule({candidate(a)});
  const CancelFlag cancel = warmup.active_warm_job->cancel;
  const IntakeOutcome out = schedule({candidate(a)}, false);
  EXPECT_TRUE(cancel.is_cancelled());
  EXPECT_FALSE(warmup.active_warm_job.has_value());
  EXPECT_TRUE(warmup.warm_states.empty());
  EXPECT_FALSE(out.repaint_after.has_value());
}

TEST(WarmCandidates, OnlyPreparedChartsOutsideTheReplay) {
  std::unordered_map<TickerTimeframe, ThreeDayPrepState> prepared;
  prepared[{kBtc, Timeframe::M5}].done = true;
  prepared[{kBtc, Timeframe::M5}].window_start = 1000;
  prepared[{kEth, Timeframe::M5}].done = false;
  const std::vector<WarmPane> panes{{{kBtc, Timeframe::M5}, 2}, {{kEth, Timeframe::M5}, 1}, {{kBtc, Timeframe::H1}, 1}};
  const auto cs = warm_candidates(panes, prepared, std::nullopt);
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].end_ms, 1000u);
  EXPECT_EQ(cs[0].ticks_per_row, 2u);
  EXPECT_TRUE(warm_candidates(panes, prepared, kBtc).empty());
}

}  // namespace
}  // namespace qv::app
