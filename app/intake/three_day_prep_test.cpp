#include "app/intake/three_day_prep.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;

constexpr std::int64_t kAt1037 = 1714559820000;  // 2024-05-01 10:37 UTC
constexpr std::uint64_t kStart = 1714298400000;  // 2024-04-28 10:00 UTC
constexpr std::uint64_t kEnd = 1714557599999;    // 2024-05-01 09:59:59.999 UTC

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);
const TickerTimeframe kKey{kBtc, Timeframe::H1};

struct FakeEnv : ThreeDayEnv {
  std::vector<std::uint64_t> klines;
  std::vector<std::uint64_t> missing_hours;
  std::size_t planned_windows = 0;  // how many of the newest windows plan
  bool schedulable = true;
  int kline_pages = 0;
  std::vector<std::string> calls;
  std::vector<FootprintBar> bars;

  std::vector<std::uint64_t> kline_open_times(const TickerTimeframe&) override { return klines; }
  bool kline_page_in_flight(const TickerTimeframe&) override { return false; }
  bool schedule_kline_page(const TickerTimeframe&, std::uint64_t, std::uint64_t, std::uint64_t) override {
    ++kline_pages;
    return schedulable;
  }
  std::vector<std::uint64_t> local_tick_coverage(const TickerTimeframe&, std::uint64_t, std::uint64_t) override {
    return missing_hours;
  }
  bool tick_fetch_in_flight(const Ticker&) override { return false; }
  bool ticker_busy(const Ticker&) override { return false; }
  bool tick_source_available(const TickerTimeframe&) override { return true; }
  void request_footprint_window_data(const TickerTimeframe&, std::uint64_t from, std::uint64_t to, std::uint32_t,
                                     bool forced, std::unordered_set<std::uint64_t> hours) override {
    calls.push_back(fmt::format("window {}..{} forced={} hours={}", from, to, forced, hours.size()));
  }
  void spawn_footprint_tick_fetch(const TickerTimeframe&, std::uint64_t, std::uint64_t) override {
    calls.push_back("fetch");
  }
  std::uint64_t footprint_agg_max_bars() override { return 100; }
  std::uint64_t footprint_agg_max_hours() override { return 6; }
  std::size_t plan_calls = 0;
  bool plan_footprint_load(const TickerTimeframe&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return plan_calls++ % 12 < planned_windows;
  }
  bool footprint_key_pending(const TickerTimeframe&) override { return false; }
  std::optional<std::vector<std::uint64_t>> partial_tick_hours_for(const TickerTimeframe&, std::uint32_t) override {
    return std::nullopt;
  }
  std::vector<std::uint64_t> incomplete_held_bars(const TickerTimeframe&) override { return {}; }
  bool footprint_cache_enabled() override { return false; }
  bool footprint_cache_lookup(const TickerTimeframe&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return false;
  }
  const std::vector<FootprintBar>& footprint_bars_for(const TickerTimeframe&) override { return bars; }
  void enqueue_footprint_request(const TickerTimeframe&, std::uint64_t from, std::uint64_t to,
                                 FootprintRequestOptions o, bool priority) override {
    calls.push_back(fmt::format("enqueue {}..{} second={} priority={}", from, to, o.second, priority));
  }
};

class ThreeDayPrep : public ::testing::Test {
 protected:
  testing::FakeClock clock{kAt1037};
  FootprintPipelineState state;
  FakeEnv env;
  std::vector<ChartStreamItem> items{{kKey, 1, true}};

  IntakeOutcome frame(std::optional<Ticker> replay = std::nullopt) {
    return prepare_chart_history(state, items, replay, env, clock);
  }
  const ThreeDayPrepState& prep() { return state.three_day_states.at(kKey); }
  void all_klines() { env.klines = expected_bar_times(3'600'000, kStart, kEnd); }
};

TEST(ThreeDayArithmetic, WindowExpectedBarsAndPercents) {
  EXPECT_EQ(three_day_window(kAt1037), std::pair(kStart, kEnd));
  EXPECT_EQ(three_day_window(5), (std::pair<std::uint64_t, std::uint64_t>(0, 0)));
  EXPECT_EQ(expected_bar_times(3'600'000, kStart, kEnd).size(), 72u);
  EXPECT_EQ(expected_bar_times(86'400'000, kStart, kEnd).size(), 2u);  // whole days inside only

  struct Case {
    std::uint64_t expected, missing;
    int percent;
  };
  for (const Case& c : {Case{72, 10, 17}, Case{72, 72, 0}, Case{0, 0, 0}, Case{72, 1, 19}}) {
    EXPECT_EQ(kline_stage_percent(c.expected, c.missing), c.percent) << c.expected << "/" << c.missing;
  }
  for (const auto& [hours, percent] : {std::pair{36, 45}, std::pair{72, 20}, std::pair{100, 20}, std::pair{1, 69}}) {
    EXPECT_EQ(tick_stage_percent(hours), percent) << hours;
  }
}

TEST(ThreeDayArithmetic, OneHourWindowsHoldSixBarsUnderTheSixHourLimit) {
  EXPECT_EQ(page_bar_budget(Timeframe::H1, 100), 60u);
  EXPECT_EQ(page_bar_budget(Timeframe::M1, 0), 10u);
  EXPECT_EQ(page_bar_budget(Timeframe::S5, 1'000'000), 2000u);
  EXPECT_EQ(page_bar_budget(Timeframe::M5, 100), 180u);
  EXPECT_EQ(page_bar_budget(Timeframe::H8, 100), 40u);
  EXPECT_EQ(page_bar_budget(Timeframe::D1, 10), 10u);
  const auto windows = three_day_footprint_windows(Timeframe::H1, expected_bar_times(3'600'000, kStart, kEnd), 100, 6);
  ASSERT_EQ(windows.size(), 12u);
  EXPECT_EQ(windows[0], (BarWindow{kStart, kStart + 5 * 3'600'000, kStart + 6 * 3'600'000 - 1}));
  // A gap in the open times ends a window.
  EXPECT_EQ(split_bar_windows({0, 10, 30}, 10, 5, 40).size(), 2u);
}

TEST_F(ThreeDayPrep, KlineErrorAfterEightIdenticalAttemptsUntilTheGapChanges) {
  env.klines = expected_bar_times(3'600'000, kStart, kEnd);
  env.klines.erase(env.klines.begin() + 20, env.klines.begin() + 30);  // 10 of 72 missing
  frame();
  EXPECT_EQ(prep().percent, 17);
  EXPECT_EQ(env.kline_pages, 1);
  frame();  // less than 2 s later: waits
  EXPECT_EQ(env.kline_pages, 1);
  for (int i = 0; i < 10; ++i) {
    clock.advance(std::chrono::seconds(2));
    frame();
  }
  EXPECT_EQ(env.kline_pages, 8);
  EXPECT_EQ(prep().error, std::string(kThreeDayKlineError));

  env.klines.push_back(kStart + 20 * 3'600'000);  // the gap moved
  clock.advance(std::chrono::seconds(2));
  frame();
  EXPECT_FALSE(prep().error.has_value());
  EXPECT_EQ(env.kline_pages, 9);
}

TEST_F(ThreeDayPrep, UnscheduledPageDoesNotCountAsAnAttempt) {
  env.schedulable = false;
  for (int i = 0; i < 20; ++i) {
    clock.advance(std::chrono::seconds(2));
    frame();
  }
  EXPECT_FALSE(prep().error.has_value());
  EXPECT_EQ(env.kline_pages, 20);
}

TEST_F(ThreeDayPrep, TickStageAsksForTheMissingHours) {
  all_klines();
  for (std::uint64_t h = 0; h < 36; ++h) env.missing_hours.push_back(kStart + h * 3'600'000);
  frame();
  EXPECT_EQ(prep().percent, 45);
  ASSERT_EQ(env.calls.size(), 1u);
  EXPECT_EQ(env.calls[0], fmt::format("window {}..{} forced=false hours=36", kStart, kStart + 36 * 3'600'000 - 1));
}

TEST_F(ThreeDayPrep, FootprintStageReportsPlannedWindowsAndReadyOnce) {
  all_klines();
  env.planned_windows = 9;  // of 12
  frame();
  EXPECT_EQ(prep().percent, 70 + 9 * 29 / 12);
  EXPECT_FALSE(prep().done);
  ASSERT_EQ(env.calls.size(), 1u);
  EXPECT_EQ(env.calls[0], fmt::format("enqueue {}..{} second=false priority=true", kStart + 12 * 3'600'000,
                                      kStart + 18 * 3'600'000 - 1));  // the newest window that did not plan

  env.planned_windows = 12;
  const IntakeOutcome ready = frame();
  EXPECT_TRUE(prep().done);
  EXPECT_EQ(prep().percent, 100);
  const auto is_ready = [](const TraceLine& l) { return l.text.find("three days ready") != std::string::npos; };
  ASSERT_EQ(std::count_if(ready.lines.begin(), ready.lines.end(), is_ready), 1);
  EXPECT_EQ(std::find_if(ready.lines.begin(), ready.lines.end(), is_ready)->text,
            "BTCUSDT/H1 three days ready 2024-04-28 10:00:00 UTC..2024-05-01 09:59:59 UTC row=1");
  const IntakeOutcome later = frame();
  EXPECT_TRUE(later.lines.empty());
}

TEST_F(ThreeDayPrep, CandidatesSkipShortTimeframesIneligibleAndReplayedTickers) {
  items = {{{kBtc, Timeframe::S30}, 1, true}, {{Ticker("ETHUSDT", Exchange::BinanceLinear), Timeframe::M5}, 1, false}};
  frame();
  EXPECT_TRUE(state.three_day_states.empty());
  items = {{kKey, 1, true}};
  frame(kBtc);
  EXPECT_TRUE(state.three_day_states.empty());
  frame();
  EXPECT_EQ(state.three_day_states.size(), 1u);
  items.clear();
  frame();
  EXPECT_TRUE(state.three_day_states.empty());
}

TEST_F(ThreeDayPrep, RowChangeRestartsWithANewWindow) {
  all_klines();
  env.planned_windows = 12;
  frame();
  ASSERT_TRUE(prep().done);
  clock.advance(std::chrono::hours(2));
  env.klines.clear();
  items[0].row_multiplier = 4;
  const IntakeOutcome out = frame();
  EXPECT_FALSE(prep().done);
  EXPECT_EQ(prep().percent, 0);
  EXPECT_EQ(prep().window_start, kStart + 2 * 3'600'000);
  EXPECT_EQ(out.lines.back().text, "BTCUSDT/H1 three-day prepare 0% error=None");
  EXPECT_EQ(out.lines.back().throttle_key, "BTCUSDT/H1");
}

TEST(ThreeDayAttempt, StageLimitsAndTheirTexts) {
  testing::FakeClock clock;
  for (const auto& [stage, limit, text] : {std::tuple{std::uint8_t{1}, 3, kThreeDayTickError},
                                           std::tuple{std::uint8_t{2}, 8, kThreeDayFootprintError}}) {
    ThreeDayPrepState s;
    int allowed = 0;
    for (int i = 0; i < 12; ++i) {
      if (try_stage(s, stage, 5, 7, clock)) ++allowed;
      clock.advance(std::chrono::seconds(2));
    }
    EXPECT_EQ(allowed, limit) << int(stage);
    EXPECT_EQ(s.error, std::string(text));
  }
  ThreeDayPrepState s;
  EXPECT_TRUE(try_stage(s, 1, 5, 7, clock));
  EXPECT_FALSE(try_stage(s, 1, 5, 7, clock));  // too soon
  EXPECT_TRUE(try_stage(s, 1, 4, 7, clock));   // something changed: counter back to 0
  EXPECT_EQ(s.attempt.counter, 0);
}

}  // namespace
}  // namespace qv::app
