#include "app/intake/footprint_history_intake.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;

struct Layout {
  struct Bar {
    std::uint64_t time = 0;
    std::vector<int> cells;
  };
  using Side = int;
  using PreparedSide = int;
  using PreparedBar = std::uint64_t;
  using Other = int;
};
using Message = FootprintLoadMessage<Layout>;
using Result = FootprintLoadResult<Layout>;

struct FakeEnv {
  testing::FakeClock* clock = nullptr;
  Clock::Duration per_slice{};
  std::uint32_t row = 1;
  std::vector<std::int64_t> row_heights;
  std::vector<Result> finished;
  std::vector<TickerTimeframe> flushed;

  std::uint32_t row_multiplier(const Ticker&, Timeframe) const { return row; }
  std::optional<market::TickerInfo> ticker_info(const Ticker&) const { return std::nullopt; }
  std::pair<std::unordered_map<std::uint64_t, int>, std::vector<std::uint64_t>> build_footprint_slice(
      const market::TickerInfo&, Timeframe, std::int64_t row_height, FootprintSlice<Layout> slice) {
    if (clock) clock->advance(per_slice);
    row_heights.push_back(row_height);
    std::vector<std::uint64_t> times;
    for (const auto& b : slice.bars) times.push_back(b.time);
    return {std::unordered_map<std::uint64_t, int>(slice.side.begin(), slice.side.end()), times};
  }
  bool finish_footprint_result(Result r) {
    finished.push_back(std::move(r));
    return true;
  }
  void flush_footprint_queue(const Ticker& t, Timeframe tf) { flushed.push_back({t, tf}); }
};

class FootprintHistoryIntake : public ::testing::Test {
 protected:
  Ticker btc{"BTCUSDT", Exchange::BinanceLinear};
  TickerTimeframe key{btc, Timeframe::M1};
  FootprintPipelineState state;
  std::pair<Sender<Message>, Receiver<Message>> channel = make_channel<Message>(16);
  FootprintResults<Layout> results{std::move(channel.second), {}};
  testing::FakeClock clock;
  FakeEnv env;

  void SetUp() override { state.loads_in_flight[key] = {7, CancelFlag{}}; }

  Message page(std::size_t bars, std::size_t cells = 3, std::uint64_t trace = 7) {
    Message m;
    m.header = {trace, 1, btc, Timeframe::M1};
    for (std::size_t i = 0; i < bars; ++i) {
      m.bars.push_back({i * 60'000, std::vector<int>(cells, 1)});
      m.side[i * 60'000] = static_cast<int>(i);
    }
    return m;
  }
  void send(Message m) { ASSERT_TRUE(channel.first.try_send(std::move(m))); }
  IntakeOutcome frame() { return drain_footprint_results(state, results, env, clock); }
};

TEST_F(FootprintHistoryIntake, HundredBarPageTakesThirteenSlicesRequeuedInTurn) {
  send(page(100));
  const IntakeOutcome out = frame();
  ASSERT_EQ(env.finished.size(), 1u);
  const Result& done = env.finished[0];
  EXPECT_EQ(done.accumulated_bars.size(), 100u);
  EXPECT_EQ(done.accumulated_side.size(), 100u);
  EXPECT_EQ(env.row_heights.size(), 13u);  // 12 slices of 8 bars and one of 4
  EXPECT_EQ(env.row_heights[0], market::Power10{-1}.to_price_step().units);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].stage, "RX_APPLY_BUDGET");
  EXPECT_EQ(out.lines[0].text, "slices=13 budget_exhausted=false max=64");
  EXPECT_EQ(out.repaint_after, Clock::Duration::zero());
}

TEST_F(FootprintHistoryIntake, SixtyFifthSliceIsNeverTakenAndTheTimeBudgetStopsAfterOneSlice) {
  send(page(600));
  IntakeOutcome out = frame();
  EXPECT_EQ(env.row_heights.size(), 64u);
  EXPECT_EQ(out.lines.at(0).text, "slices=64 budget_exhausted=true max=64");
  EXPECT_EQ(results.deferred.size(), 1u);
  EXPECT_EQ(results.deferred.front().bars_to_apply.size(), 600u - 64 * 8);

  env.clock = &clock;
  env.per_slice = std::chrono::milliseconds(3);  // one slice overruns the budget
  out = frame();
  EXPECT_EQ(env.row_heights.size(), 65u);
  EXPECT_EQ(out.lines.at(0).text, "slices=1 budget_exhausted=true max=64");
}

TEST_F(FootprintHistoryIntake, SlicesBoundBarsByCellCount) {
  Result r = footprint_result_of<Layout>(page(0));
  r.bars_to_apply.push_back({1, std::vector<int>(5000, 1)});
  for (std::uint64_t t = 2; t < 12; ++t) r.bars_to_apply.push_back({t, std::vector<int>(600, 1)});
  EXPECT_EQ(take_footprint_slice(r)->bars.size(), 1u);  // a large bar alone
  EXPECT_EQ(take_footprint_slice(r)->bars.size(), 3u);  // 3 × 600 ≤ 2048 < 4 × 600
}

TEST_F(FootprintHistoryIntake, CutOffDropsLateBarsOfAPage) {
  Message m = page(5);
  m.cutoff = 3 * 60'000;
  EXPECT_EQ(footprint_result_of<Layout>(std::move(m)).bars_to_apply.size(), 3u);
}

TEST_F(FootprintHistoryIntake, StaleResultsAreDroppedAlsoFromTheRing) {
  send(page(20));
  env.clock = &clock;
  env.per_slice = std::chrono::milliseconds(3);
  frame();  // one slice applied, the rest deferred
  ASSERT_EQ(results.deferred.size(), 1u);
  state.loads_in_flight[key].trace_id = 8;  // a newer load replaced it
  send(page(4, 3, 6));
  env.per_slice = {};
  const IntakeOutcome out = frame();
  ASSERT_EQ(out.lines.size(), 3u);
  EXPECT_EQ(out.lines[0].text, "trace=6 ignored stale result BTCUSDT/M1");
  EXPECT_EQ(out.lines[1].text, "trace=7 ignored stale result BTCUSDT/M1");
  EXPECT_TRUE(results.deferred.empty());
  EXPECT_TRUE(env.finished.empty());
}

TEST_F(FootprintHistoryIntake, ChangedRowMultiplierCancelsTheLoadAndItsDeferredRest) {
  send(page(20));
  env.clock = &clock;
  env.per_slice = std::chrono::milliseconds(3);
  frame();
  env.row = 4;
  send(page(3));
  env.per_slice = {};
  frame();
  EXPECT_TRUE(state.loads_in_flight[key].cancel.is_cancelled());
  ASSERT_EQ(env.finished.size(), 2u);
  for (const Result& r : env.finished) {
    EXPECT_EQ(r.kind, FootprintResultKind::Cancelled);
    EXPECT_TRUE(r.bars_to_apply.empty());
  }
  EXPECT_EQ(env.finished[1].accumulated_bars.size(), 8u);  // what was applied before stays
}

TEST_F(FootprintHistoryIntake, IdleFrameWritesNoLineButFlushesQueuesWithoutALoad) {
  const TickerTimeframe free_key{btc, Timeframe::M5};
  state.queued_requests[free_key].push_back({0, 10, 1, false, false, false});
  state.queued_requests[key].push_back({0, 10, 1, false, false, false});  // its load still runs
  const IntakeOutcome out = frame();
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(env.flushed, std::vector<TickerTimeframe>{free_key});
  EXPECT_EQ(out.repaint_after, std::chrono::milliseconds(75));
}

}  // namespace
}  // namespace qv::app
