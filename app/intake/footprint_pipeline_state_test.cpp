#include "app/intake/footprint_pipeline_state.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using market::Timeframe;

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);
const TickerTimeframe kKey{kBtc, Timeframe::M1};

using Range = PendingFootprintRange;

std::vector<Range> queue_of(FootprintPipelineState& s) {
  const auto& q = s.queued_requests[kKey];
  return {q.begin(), q.end()};
}

TEST(RecordRequestedRange, PlainWindowsMergeIntoOne) {
  struct Case {
    const char* name;
    Range first;
    Range second;
    Range expected;
  };
  const Case cases[] = {
      {"inside keeps the wider window with the new row", {100, 200, 1}, {150, 180, 2}, {100, 200, 2}},
      // The queued window already serves a window inside it, however narrow.
      {"inside a much wider window", {0, 999, 1}, {10, 20, 1}, {0, 999, 1}},
      {"overlapping widens", {0, 999, 1}, {500, 1500, 1}, {0, 1500, 1}},
      {"much narrower outside replaces", {0, 999, 1}, {2000, 2100, 1}, {2000, 2100, 1}},
  };
  for (const Case& c : cases) {
    FootprintPipelineState s;
    record_requested_range(s, kKey, c.first.start, c.first.end, c.first.row_multiplier, false, false, false);
    record_requested_range(s, kKey, c.second.start, c.second.end, c.second.row_multiplier, false, false, false);
    EXPECT_EQ(queue_of(s), std::vector<Range>{c.expected}) << c.name;
  }
}

TEST(RecordRequestedRange, FlaggedWindowsQueueAheadOfThePlainOne) {
  FootprintPipelineState s;
  record_requested_range(s, kKey, 0, 9, 1, false, false, false);   // plain
  record_requested_range(s, kKey, 10, 19, 1, false, false, true);  // prefetch, older
  record_requested_range(s, kKey, 20, 29, 1, false, true, false);  // priority
  record_requested_range(s, kKey, 30, 39, 1, false, true, false);  // priority, newer
  record_requested_range(s, kKey, 40, 49, 1, false, false, true);  // prefetch, newer
  record_requested_range(s, kKey, 40, 49, 1, false, false, true);  // repeated
  record_requested_range(s, kKey, 60, 50, 1, false, true, false);  // end before start
  std::vector<std::uint64_t> starts;
  for (const Range& r : queue_of(s)) starts.push_back(r.start);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{30, 20, 40, 10, 0}));
}

TEST(TrimFootprintRequest, AnswersTheFirstStretchNotYetRequested) {
  FootprintPipelineState s;
  s.requested_windows.insert({0, 1, kBtc, Timeframe::M1, 99});
  s.requested_windows.insert({200, 1, kBtc, Timeframe::M1, 299});
  s.requested_windows.insert({100, 2, kBtc, Timeframe::M1, 199});  // another row

  const FootprintRequest rest{100, 1, kBtc, Timeframe::M1, 199};
  EXPECT_EQ(trim_footprint_request(s, {50, 1, kBtc, Timeframe::M1, 250}, false), TrimmedRequest{rest});
  EXPECT_EQ(trim_footprint_request(s, {120, 1, kBtc, Timeframe::M1, 180}, false), TrimmedRequest{TrimCovered{}});
  EXPECT_EQ(trim_footprint_request(s, {10, 1, kBtc, Timeframe::M1, 90}, false), TrimmedRequest{TrimCovered{}});

  mark_lookup_in_flight(s, {1000, 1, kBtc, Timeframe::M1, 1100}, false);
  EXPECT_EQ(trim_footprint_request(s, {1050, 1, kBtc, Timeframe::M1, 1200}, false), TrimmedRequest{TrimInFlight{}});
  EXPECT_TRUE(footprint_lookup_pending(s, kKey));
  // A prefetch waits while the pane's own lookup runs.
  EXPECT_EQ(trim_footprint_request(s, {5000, 1, kBtc, Timeframe::M1, 5100}, true), TrimmedRequest{TrimInFlight{}});
  mark_lookup_in_flight(s, {7000, 1, kBtc, Timeframe::M5, 7100}, true);
  EXPECT_FALSE(footprint_lookup_pending(s, {kBtc, Timeframe::M5}));
}

TEST(PrefetchBursts, StepCountsDownAndSpentNeedsZero) {
  FootprintPipelineState s;
  EXPECT_EQ(prefetch_burst_step(s, kKey), 0);
  EXPECT_FALSE(prefetch_burst_spent(s, kKey));
  s.prefetch_bursts[kKey] = 3;
  EXPECT_EQ(prefetch_burst_step(s, kKey), 2);
  EXPECT_EQ(s.prefetch_bursts[kKey], 2u);
  EXPECT_EQ(prefetch_burst_step(s, kKey), 2);
  EXPECT_EQ(prefetch_burst_step(s, kKey), 1);
  EXPECT_FALSE(s.prefetch_bursts.contains(kKey));
  s.prefetch_bursts[kKey] = 0;
  EXPECT_TRUE(prefetch_burst_spent(s, kKey));
}

TEST(DeliveredBars, OnlySettledAndClosedBarsAreMarked) {
  testing::FakeClock clock(10 * 60'000 + 30'000);
  FootprintPipelineState s;
  mark_closed_bars_delivered(s, kKey, 1, {8 * 60'000, 9 * 60'000, 10 * 60'000}, clock);
  const auto& set = s.delivered_bars[DeliveredKey{kKey, 1}];
  EXPECT_EQ(set, (std::unordered_set<std::uint64_t>{8 * 60'000, 9 * 60'000}));

  const TickerTimeframe hourly{kBtc, Timeframe::M1};
  SettledBars settled;
  settled.listed = SettledBars::Listed{{3'600'000, 7'200'000, 7'260'000, 9'000'000}, 8'000'000, {7'200'000}};
  settled.finished = std::unordered_set<std::uint64_t>{42};
  mark_result_bars_delivered(s, hourly, 2, settled);
  EXPECT_EQ((s.delivered_bars[DeliveredKey{hourly, 2}]), (std::unordered_set<std::uint64_t>{3'600'000, 42}));
}

TEST(FootprintRowHeight, ClampsTheMultiplierAndSaturates) {
  market::TickerInfo info = market::default_ticker_info(kBtc);  // tick 0.1
  const std::int64_t step = info.min_ticksize.to_price_step().units;
  EXPECT_EQ(footprint_row_height(info, 0), step);
  EXPECT_EQ(footprint_row_height(info, 20'000), step * 10'000);
  info.min_ticksize = market::Power10{7};
  EXPECT_EQ(footprint_row_height(info, 10'000), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(footprint_series_key_with_row(kBtc, Timeframe::M5, market::default_ticker_info(kBtc), 3).row_height,
            3 * step);
}

}  // namespace
}  // namespace qv::app
