#include "storage/footprint_coverage.hpp"

#include <gtest/gtest.h>

namespace qv::storage {
namespace {

using market::Kline;
using market::KlineVolume;
using market::Qty;

// An in-memory footprint cache that records what it was asked.
class FakeFootprintStore : public FootprintStore {
 public:
  std::vector<StoredFootprintBar> bars;
  std::optional<StorageError> read_error;
  std::vector<FootprintSeriesKey> queried;
  int writes = 0;

  Result<std::vector<StoredFootprintBar>> query_range(const FootprintSeriesKey& key, std::uint64_t,
                                                     std::uint64_t) override {
    queried.push_back(key);
    if (read_error) return fail(*read_error);
    return bars;
  }
  Result<void> write(const FootprintSeriesKey&, const std::vector<StoredFootprintBar>&) override {
    ++writes;
    return {};
  }
};

Kline kline(std::uint64_t t, std::int64_t buy, std::int64_t sell, bool synthetic = false) {
  Kline k;
  k.time = t;
  k.volume = KlineVolume::split(Qty{buy}, Qty{sell});
  k.synthetic = synthetic;
  return k;
}

FootprintCoverageRequest request(FakeFootprintStore& store, std::uint32_t mult = 1) {
  FootprintCoverageRequest r;
  r.cache = &store;
  r.end_ms = 1'000'000;
  r.tick_multiplier = mult;
  r.ticker = market::Ticker("BTCUSDT", Exchange::BinanceLinear);
  r.info = market::TickerInfo::make(r.ticker, 0.1f, 0.001f, std::nullopt);
  r.timeframe = Timeframe::M1;
  return r;
}

TEST(FootprintCoverage, WhichKlinesNeedBars) {
  FakeFootprintStore store;
  EXPECT_TRUE(*footprint_disk_covers_klines(request(store), {}));
  EXPECT_TRUE(*footprint_disk_covers_klines(request(store), {kline(0, 5, 5, true), kline(60000, 0, 0)}));
  EXPECT_FALSE(*footprint_disk_covers_klines(request(store), {kline(0, 2, 3)}));
  store.bars = {{0, {}}};  // a bar without rows counts as missing
  EXPECT_FALSE(*footprint_disk_covers_klines(request(store), {kline(0, 2, 3)}));
  store.bars = {{0, {StoredLevel{1, 1, 1, 1, 1}}}};
  EXPECT_TRUE(*footprint_disk_covers_klines(request(store), {kline(0, 2, 3), kline(60000, 0, 0)}));
  EXPECT_FALSE(*footprint_disk_covers_klines(request(store), {kline(0, 2, 3), kline(60000, 1, 0)}));
}

TEST(FootprintCoverage, RowHeightAndKey) {
  FakeFootprintStore store;
  (void)footprint_disk_covers_klines(request(store, 0), {});
  (void)footprint_disk_covers_klines(request(store, 1), {});
  (void)footprint_disk_covers_klines(request(store, 20000), {});
  (void)footprint_disk_covers_klines(request(store, 10000), {});
  ASSERT_EQ(store.queried.size(), 4u);
  EXPECT_EQ(store.queried[0], store.queried[1]);
  EXPECT_EQ(store.queried[2], store.queried[3]);
  EXPECT_EQ(store.queried[1].tick_step_units, 10'000'000'000);  // 0.1 in price units
  EXPECT_EQ(store.queried[1].series.dir_name(), "binance-linear__BTCUSDT__1m");
}

TEST(FootprintCoverage, ReadErrorsAreTexts) {
  FakeFootprintStore store;
  store.read_error = StorageError::corrupt("bad footprint chunk");
  auto r = footprint_disk_covers_klines(request(store), {kline(0, 1, 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "corrupt chunk: bad footprint chunk");
}

TEST(FootprintCoverage, LockedWrites) {
  FakeFootprintStore store;
  FootprintSeriesKey key;
  ASSERT_TRUE(write_footprint_bars_locked(store, key, {}));
  EXPECT_EQ(store.writes, 0);
  ASSERT_TRUE(write_footprint_bars_locked(store, key, {{0, {}}}));
  EXPECT_EQ(store.writes, 1);
}

}  // namespace
}  // namespace qv::storage
