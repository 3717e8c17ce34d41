#include "app/jobs/no_time_builder.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using storage::StoredTick;

// 2024-05-01 13:00:00 UTC.
constexpr std::uint64_t kEnd = 1714568400000ULL;
constexpr std::int64_t kStep = 1;

StoredTick tick(std::uint64_t time, std::uint64_t id, std::int64_t price = 1000, std::uint64_t qty = 5,
                bool sell = false) {
  return {time, id, price, qty, sell};
}

// A reader that hands the ticks over as one slice and counts its calls.
struct FakeReader {
  std::vector<StoredTick> ticks;
  int calls = 0;
  TickRangeReader reader() {
    return [this](const storage::TickVisitor& visit) -> storage::Result<void> {
      ++calls;
      if (!ticks.empty()) visit(ticks);
      return {};
    };
  }
};

class NoTimeStore : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::FakeClock clock{static_cast<std::int64_t>(kEnd)};
  storage::TickStore store = *storage::TickStore::open(dir.path() / "ticks", clock);
  CancelFlag cancel;

  void store_ticks(const Ticker& ticker, const std::vector<StoredTick>& ticks) {
    ASSERT_TRUE(store.write_backfill({ticker.exchange(), std::string(ticker.as_str())}, ticks));
  }
};

TEST(NoTimeBuilderLimits, BarLimitByLookback) {
  struct Case {
    bool footprint;
    std::uint32_t days;
    std::size_t limit;
  };
  const Case cases[] = {{false, 0, 50'000}, {false, 3, 50'000}, {true, 0, 2'000},   {true, 1, 2'000},
                        {true, 10, 20'000}, {true, 24, 48'000}, {true, 25, 50'000}, {true, 400, 50'000}};
  for (const Case& c : cases) {
    const auto b = tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), BarSpec::tick(10), c.days, 1, kStep,
                                      kStep, c.footprint);
    EXPECT_EQ(b.no_time_bar_limit(), c.limit) << c.footprint << " " << c.days;
  }
}

TEST(NoTimeBuilderSpec, ValidityAndText) {
  struct Case {
    BarSpec spec;
    bool valid;
    const char* text;
  };
  const Case cases[] = {
      {BarSpec::tick(0), false, "Tick(0)"},
      {BarSpec::tick(50), true, "Tick(50)"},
      {BarSpec::volume_of(market::Qty{0}), false, "Volume(0)"},
      {BarSpec::volume_of(market::Qty::from_f64(1.5)), true, "Volume(1.5)"},
      {BarSpec::range(0), false, "Range(0)"},
      {BarSpec::range(8), true, "Range(8)"},
      {BarSpec::renko(4), true, "Renko(4)"},
      {BarSpec::trend_reversal(3, 0), false, "TrendReversal(3, 0)"},
      {BarSpec::trend_reversal(3, 2), true, "TrendReversal(3, 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bar_spec_valid(c.spec), c.valid) << c.text;
    EXPECT_EQ(bar_spec_text(c.spec), c.text);
  }
}

TEST(NoTimeBuilderScan, InvalidBasisFailsWithoutReading) {
  for (const BarSpec& spec : {BarSpec::tick(0), BarSpec::volume_of(market::Qty{0})}) {
    auto b = tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), spec, 1, 1, kStep, kStep, false);
    FakeReader source{{tick(kEnd - 10, 1)}};
    EXPECT_EQ(b.scan_ticks(source.reader(), std::nullopt, CancelFlag()), ScanOutcome::Failed);
    EXPECT_EQ(source.calls, 0);
  }
}

TEST(NoTimeBuilderScan, DuplicatesAndOlderTradesAreSkipped) {
  // One bar per trade, so the bar count is the number of trades fed.
  auto b = tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), BarSpec::tick(1), 1, 1, kStep, kStep, false);
  FakeReader source{{
      tick(100, 0, 1000, 5, false),
      tick(100, 0, 1000, 5, false),  // same time, price, quantity, side, no id: fed once
      tick(100, 0, 1000, 5, true),   // other side: a different trade
      tick(100, 0, 999, 36, true),   // a price unit lower, 31 units more: yet another trade
      tick(100, 0, 999, 36, true),
      tick(100, 7),
      tick(100, 7),                  // same id in the same ms
      tick(101, 8),
      tick(100, 9),                  // older than the newest trade: skipped
      tick(101, 0, 1000, 5, false),  // a new millisecond forgets the earlier keys
  }};
  EXPECT_EQ(b.scan_ticks(source.reader(), std::nullopt, CancelFlag()), ScanOutcome::Built);
  EXPECT_EQ(b.aggregator.bars().size(), 6u);
  EXPECT_EQ(b.newest_trade_time, 101u);

  b.reset(kStep);
  FakeReader empty;
  EXPECT_EQ(b.scan_ticks(empty.reader(), std::nullopt, CancelFlag()), ScanOutcome::Empty);
  EXPECT_TRUE(b.aggregator.bars().empty());
}

TEST(NoTimeBuilderScan, SeedSkipsEarlierTradesOfItsMillisecond) {
  auto b = tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), BarSpec::tick(1), 1, 1, kStep, kStep, false);
  FakeReader source{{tick(50, 10), tick(50, 11), tick(50, 12), tick(51, 13)}};
  EXPECT_EQ(b.scan_ticks(source.reader(), tick(50, 11), CancelFlag()), ScanOutcome::Built);
  ASSERT_EQ(b.aggregator.bars().size(), 3u);
  EXPECT_EQ(b.aggregator.bars().front().first_trade.agg_trade_id, 11u);

  // A seed that never comes fails the scan.
  b.reset(kStep);
  EXPECT_EQ(b.scan_ticks(source.reader(), tick(50, 99), CancelFlag()), ScanOutcome::Failed);
}

TEST(NoTimeBuilderScan, CancelledScanFails) {
  auto b = tick_lookback_scan(Ticker("BTCUSDT", Exchange::BinanceLinear), BarSpec::tick(1), 1, 1, kStep, kStep, false);
  CancelFlag cancel;
  cancel.cancel();
  FakeReader source{{tick(50, 1), tick(51, 2)}};
  EXPECT_EQ(b.scan_ticks(source.reader(), std::nullopt, cancel), ScanOutcome::Failed);
  EXPECT_TRUE(b.aggregator.bars().empty());
}

TEST_F(NoTimeStore, GapsInTradeIdsExceptOnLighter) {
  // 100, 101, 105 in one 1000-trade bar: a gap breaks the bar.
  const std::vector<StoredTick> ticks = {tick(kEnd - 30, 100), tick(kEnd - 20, 101), tick(kEnd - 10, 105)};
  struct Case {
    Exchange exchange;
    std::uint64_t gaps;
    std::size_t bars;
  };
  for (const Case& c : {Case{Exchange::BinanceLinear, 1, 2}, Case{Exchange::LighterLinear, 0, 1}}) {
    const Ticker ticker("ETHUSDT", c.exchange);
    store_ticks(ticker, ticks);
    auto b = tick_lookback_scan(ticker, BarSpec::tick(1000), 1, 1, kStep, kStep, false);
    ASSERT_TRUE(b.run_lookback(store, kEnd, kStep, cancel));
    EXPECT_EQ(b.gaps, c.gaps);
    EXPECT_EQ(b.aggregator.bars().size(), c.bars);
  }
}

TEST_F(NoTimeStore, LookbackWindowAndLogLine) {
  const Ticker ticker("BTCUSDT", Exchange::BinanceLinear);
  // One trade 2 days back, two within the last day.
  store_ticks(ticker, {tick(kEnd - 2 * kDayMs, 1), tick(kEnd - 3'600'000, 2), tick(kEnd - 1000, 3)});

  testing::LogCapture logs(log::Level::Info);
  auto b = tick_lookback_scan(ticker, BarSpec::tick(1), 0, 1, kStep, kStep, true);
  ASSERT_TRUE(b.run_lookback(store, kEnd, 7, cancel));
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.row_height, 7);
  EXPECT_EQ(b.scan_start, kEnd - kDayMs);
  EXPECT_EQ(b.aggregator.bars().size(), 2u);
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].target, "kline_history");
  EXPECT_EQ(logs.records()[0].text,
            "[NO_TIME] BTCUSDT Tick(1) lookback=0D requested=2024-04-30 13:00:00 UTC "
            "scan=2024-04-30 13:00:00 UTC..2024-05-01 13:00:00 UTC bars=2 first=2024-05-01 12:00:00 UTC "
            "last=2024-05-01 12:59:59 UTC gaps=0 capped=false max=2000");

  // 400 days count as 182; an end inside the span starts at the epoch; an
  // empty window is no failure.
  struct Case {
    std::uint32_t days;
    std::uint64_t end;
    std::uint64_t requested;
  };
  for (const Case& c : {Case{400, kEnd, kEnd - 182 * kDayMs}, Case{3, 2 * kDayMs, 0}, Case{1, 0, 0}}) {
    logs.clear();
    auto w = tick_lookback_scan(ticker, BarSpec::tick(1), c.days, 1, kStep, kStep, false);
    ASSERT_TRUE(w.run_lookback(store, c.end, kStep, cancel));
    EXPECT_EQ(w.scan_start, c.requested) << c.days;
    ASSERT_EQ(logs.records().size(), 1u);
    if (c.end < kEnd) {
      EXPECT_NE(logs.records()[0].text.find(" bars=0 first=- last=- "), std::string::npos) << logs.records()[0].text;
    }
  }
}

TEST_F(NoTimeStore, CancelledOrInvalidPassFailsWithoutLogLine) {
  const Ticker ticker("BTCUSDT", Exchange::BinanceLinear);
  store_ticks(ticker, {tick(kEnd - 1000, 1)});
  testing::LogCapture logs(log::Level::Info);

  auto invalid = tick_lookback_scan(ticker, BarSpec::volume_of(market::Qty{0}), 1, 1, kStep, kStep, false);
  EXPECT_FALSE(invalid.run_lookback(store, kEnd, kStep, cancel));
  EXPECT_FALSE(invalid.ok);

  CancelFlag cancelled;
  cancelled.cancel();
  auto b = tick_lookback_scan(ticker, BarSpec::range(4), 1, 1, kStep, kStep, true);
  EXPECT_FALSE(b.run_lookback(store, kEnd, kStep, cancelled));
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(NoTimeStore, RangeFootprintsStartAtTheCheapPassBoundary) {
  const Ticker ticker("BTCUSDT", Exchange::BinanceLinear);
  // Each trade is 10 price steps above the previous one, so every trade opens
  // a Range(1) bar. 7 trades share each millisecond.
  constexpr std::uint64_t kTrades = 60'000;
  const std::uint64_t t0 = kEnd - 3'600'000;
  std::vector<StoredTick> ticks;
  for (std::uint64_t i = 0; i < kTrades; ++i) {
    ticks.push_back(tick(t0 + i / 7, i + 1, static_cast<std::int64_t>(1000 + 10 * i)));
  }
  store_ticks(ticker, ticks);

  // The cheap pass keeps the newest 50,000 bars: its oldest kept bar opens
  // with trade 10,000 (id 10,001), whose millisecond holds 4 earlier trades.
  testing::LogCapture logs(log::Level::Info);
  auto b = tick_lookback_scan(ticker, BarSpec::range(1), 1, 1, kStep, kStep, true);
  ASSERT_TRUE(b.run_lookback(store, kEnd, kStep, cancel));
  EXPECT_EQ(b.aggregator.bars().size(), 2000u);
  EXPECT_EQ(b.aggregator.bars().back().first_trade.agg_trade_id, kTrades);
  ASSERT_EQ(logs.records().size(), 1u);
  const std::string scan = "scan=" + utc_time_text(t0 + 10'000 / 7) + "..";
  EXPECT_NE(logs.records()[0].text.find(scan), std::string::npos) << logs.records()[0].text;
  EXPECT_NE(logs.records()[0].text.find("bars=2000 "), std::string::npos);
  EXPECT_NE(logs.records()[0].text.find("capped=true max=2000"), std::string::npos);

  // A window with fewer bars than the limit is scanned from its start.
  const Ticker few("ETHUSDT", Exchange::BinanceLinear);
  store_ticks(few, std::vector<StoredTick>(ticks.begin(), ticks.begin() + 100));
  auto small = tick_lookback_scan(few, BarSpec::range(1), 1, 1, kStep, kStep, true);
  logs.clear();
  ASSERT_TRUE(small.run_lookback(store, kEnd, kStep, cancel));
  EXPECT_EQ(small.aggregator.bars().size(), 100u);
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_NE(logs.records()[0].text.find("scan=" + utc_time_text(kEnd - kDayMs) + ".."), std::string::npos);
}

}  // namespace
}  // namespace qv::app
