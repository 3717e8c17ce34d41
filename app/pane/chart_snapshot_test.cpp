// Chart snapshots: views of the store's lists (no copies), cut for replay at
// the last millisecond of each bar, so no bar shows its future.
#include "app/pane/chart_snapshot.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

const market::Ticker kSnapTicker("BTCUSDT", market::Exchange::BinanceLinear);
constexpr std::uint64_t kT0 = 1'700'000'040'000;  // a minute boundary

SnapshotStore snapshot_store_fixture() {
  SnapshotStore store;
  auto& klines = store.klines[BarKey{kSnapTicker, market::Timeframe::M1}];
  for (std::uint64_t i = 0; i < 3; ++i) klines.push_back(market::Kline{.time = kT0 + i * 60'000});
  auto& trades = store.trades[kSnapTicker];
  for (std::uint64_t t : {kT0, kT0 + 30'000, kT0 + 90'000}) trades.push_back(market::Trade{.time = t});
  store.depth_books[kSnapTicker];
  auto& bars = store.no_time_klines[9];
  for (std::uint64_t t : {kT0, kT0 + 100, kT0 + 250}) bars.push_back(market::Kline{.time = t});
  return store;
}

TEST(ChartSnapshot, SharesTheStoresLists) {
  const SnapshotStore store = snapshot_store_fixture();
  const ChartSnapshot s = pane_chart_snapshot(store, kSnapTicker, market::Timeframe::M1);
  EXPECT_EQ(s.klines.data(), store.klines.at(BarKey{kSnapTicker, market::Timeframe::M1}).data());
  EXPECT_EQ(s.klines.size(), 3u);
  EXPECT_EQ(s.trades.data(), store.trades.at(kSnapTicker).data());
  EXPECT_NE(s.depth_book, nullptr);
  EXPECT_EQ(s.live_state, 0);
  // Another timeframe or market: empty views.
  EXPECT_TRUE(pane_chart_snapshot(store, kSnapTicker, market::Timeframe::M5).klines.empty());
  EXPECT_TRUE(pane_chart_snapshot(store, market::Ticker("ETHUSDT", market::Exchange::BinanceLinear),
                                  market::Timeframe::M1).trades.empty());
}

TEST(ChartSnapshot, ReplayCutKeepsOnlyEndedBars) {
  const SnapshotStore store = snapshot_store_fixture();
  struct Case {
    std::uint64_t cut;
    std::size_t klines, trades;
  };
  const Case cases[] = {
      {kT0 - 1, 0, 0},
      {kT0 + 59'998, 0, 2},   // the first bar is still forming
      {kT0 + 59'999, 1, 2},   // its last millisecond
      {kT0 + 119'999, 2, 3},
      {kT0 + 10'000'000, 3, 3},
  };
  for (const Case& c : cases) {
    const ChartSnapshot s = pane_chart_snapshot(store, kSnapTicker, market::Timeframe::M1, c.cut);
    EXPECT_EQ(s.klines.size(), c.klines) << c.cut - kT0;
    EXPECT_EQ(s.trades.size(), c.trades) << c.cut - kT0;
    EXPECT_EQ(s.depth_book, nullptr) << "a cut clears the live book";
    EXPECT_EQ(s.live_state, 3);
  }
  // A no-time bar has ended once the next one opened.
  for (const auto& [cut, bars] : {std::pair{kT0 + 99, 0u}, std::pair{kT0 + 100, 1u}, std::pair{kT0 + 260, 2u}}) {
    EXPECT_EQ(pane_bars_snapshot(store, 9, kSnapTicker, cut).klines.size(), bars) << cut - kT0;
  }
  EXPECT_EQ(pane_bars_snapshot(store, 9, kSnapTicker).klines.size(), 3u);
}

}  // namespace
}  // namespace qv::app
