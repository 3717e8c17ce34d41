#include "app/intake/footprint_cache_intake.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;

struct FakeEnv {
  std::vector<std::string> calls;
  std::string status;
  void apply_footprint_snapshot(const Ticker&, Timeframe, std::vector<FootprintBar> bars) {
    calls.push_back(fmt::format("apply {}", bars.size()));
  }
  void request_footprint_range(const TickerTimeframe& k) { calls.push_back(fmt::format("range {}", k.timeframe)); }
  void enqueue_footprint_request(const Ticker&, Timeframe, std::uint64_t s, std::uint64_t e,
                                 FootprintRequestOptions o, bool priority) {
    calls.push_back(fmt::format("enqueue {}..{} prefetch={} row={} priority={} flags={}{}", s, e, o.prefetch,
                                o.row_multiplier, priority, o.first, o.second));
  }
  void schedule_footprint_prefetch(const TickerTimeframe&, std::uint32_t row, bool consume) {
    calls.push_back(fmt::format("prefetch row={} consume={}", row, consume));
  }
  void set_status_text(std::string s) { status = std::move(s); }
};

class FootprintCacheIntake : public ::testing::Test {
 protected:
  Ticker btc{"BTCUSDT", Exchange::BinanceLinear};
  TickerTimeframe key{btc, Timeframe::M5};
  FootprintPipelineState state;
  std::pair<Sender<FootprintCacheResult>, Receiver<FootprintCacheResult>> channel =
      make_channel<FootprintCacheResult>(8);
  testing::FakeClock clock;
  FakeEnv env;

  void send(std::size_t bars, bool complete, bool prefetch, std::uint32_t row = 2) {
    FootprintCacheResult r;
    r.bars.assign(bars, FootprintBar{});
    r.started = clock.now();
    r.trace_id = 9;
    r.window_start = 1'700'000'000'000;
    r.window_end = 1'700'003'599'999;
    r.row_multiplier = row;
    r.ticker = btc;
    r.complete = complete;
    r.prefetch = prefetch;
    r.timeframe = Timeframe::M5;
    const FootprintRequest req{r.window_start, row, btc, Timeframe::M5, r.window_end};
    mark_lookup_in_flight(state, req, prefetch);
    ASSERT_TRUE(channel.first.try_send(std::move(r)));
  }
  IntakeOutcome frame() { return drain_footprint_cache_results(state, channel.second, env, clock); }
};

TEST_F(FootprintCacheIntake, CompleteHitForAPaneAppliesAndAsksForTheRange) {
  send(3, true, false);
  const IntakeOutcome out = frame();
  EXPECT_EQ(env.calls, (std::vector<std::string>{"apply 3", "range M5"}));
  EXPECT_EQ(env.status, "storage: footprint cache hit · BTCUSDT/M5");
  EXPECT_TRUE(state.cache_lookups_in_flight.empty());
  EXPECT_FALSE(footprint_lookup_pending(state, key));
  EXPECT_EQ(loaded_row_for(state, key), 2u);
  ASSERT_EQ(out.lines.size(), 4u);
  EXPECT_EQ(out.lines[0].text, "trace=9 BTCUSDT/M5 cache hit complete bars=3");
  EXPECT_EQ(out.lines[2].text, "BTCUSDT/M5 disk hit row=2 → snapshot");
  EXPECT_EQ(out.lines[2].target, LogTarget::FootprintPipeline);
  EXPECT_EQ(out.lines[3].text, "applied=1");
  EXPECT_EQ(out.repaint_after, Clock::Duration::zero());
}

TEST_F(FootprintCacheIntake, PartialPrefetchIsQueuedAgainAsAPrefetch) {
  send(2, false, true, 4);
  frame();
  EXPECT_EQ(env.status, "storage: footprint cache partial · BTCUSDT/M5");
  EXPECT_EQ(env.calls, (std::vector<std::string>{
                           "apply 2", "enqueue 1700000000000..1700003599999 prefetch=true row=4 priority=false "
                                      "flags=falsefalse"}));
}

TEST_F(FootprintCacheIntake, CompletePrefetchWalksTheBurstDown) {
  state.prefetch_bursts[key] = 3;
  state.rows_in_memory[key] = 6;
  send(1, true, true);
  frame();
  EXPECT_EQ(state.prefetch_bursts[key], 2u);
  EXPECT_EQ(env.calls.back(), "prefetch row=2 consume=true");  // the applied bars' row is now in memory

  state.prefetch_bursts[key] = 1;
  send(1, true, true);
  const IntakeOutcome out = frame();
  EXPECT_FALSE(state.prefetch_bursts.contains(key));
  EXPECT_EQ(out.lines.at(3).text, "BTCUSDT/M5 burst done");
}

TEST_F(FootprintCacheIntake, MissQueuesTheWindowAndShowsBothEndsInUtc) {
  state.prefetch_bursts[key] = 2;
  send(0, false, false);
  const IntakeOutcome out = frame();
  EXPECT_EQ(out.lines.at(0).text, "trace=9 BTCUSDT/M5 cache miss complete bars=0");
  EXPECT_EQ(out.lines.at(1).text, "BTCUSDT/M5 disk miss 2023-11-14 22:13:20 UTC..2023-11-14 23:13:19 UTC");
  EXPECT_EQ(env.calls, (std::vector<std::string>{"enqueue 1700000000000..1700003599999 prefetch=false row=2 "
                                                 "priority=false flags=falsefalse",
                                                 "prefetch row=2 consume=false"}));
  EXPECT_TRUE(env.status.empty());
}

TEST_F(FootprintCacheIntake, TakesTwoAnswersPerFrame) {
  for (int i = 0; i < 3; ++i) send(0, false, true);
  EXPECT_EQ(frame().lines.back().text, "applied=2");
  EXPECT_EQ(frame().lines.back().text, "applied=1");
  EXPECT_FALSE(frame().repaint_after.has_value());
}

}  // namespace
}  // namespace qv::app
