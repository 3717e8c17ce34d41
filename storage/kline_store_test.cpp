#include "storage/chunk.hpp"
#include "storage/kline_store.hpp"
#include "storage/fs_test_support.hpp"

#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

constexpr std::uint64_t kMon = 1704067200000ULL;  // 2024-01-01 00:00 UTC, a Monday (2024-W01)
constexpr std::uint64_t kMin = 60'000;
const SeriesKey kKey{Exchange::BinanceLinear, "BTCUSDT", Timeframe::M1};

StoredBar bar(std::uint64_t t, std::int64_t close = 1) { return {t, close, close, close, close, 1, 1}; }

std::vector<std::uint64_t> times(const std::vector<StoredBar>& bars) {
  std::vector<std::uint64_t> out;
  for (const auto& b : bars) out.push_back(b.open_ms);
  return out;
}

void put_file(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string chunk_bytes(std::uint32_t version, std::uint64_t scale, const std::vector<StoredBar>& bars) {
  Writer w(20 + kBarBytes * bars.size());
  w.u32(version);
  w.u64(scale);
  encode_list(w, bars);
  return *compress_chunk("QVK1", w.take());
}

struct Fixture {
  testing::TempDir dir;
  KlineStore store = *KlineStore::open(dir.path() / "klines");
  fs::path series() const { return store.series_dir(kKey); }
  SeriesIndex index() const { return *SeriesIndex::read(series() / "index.bin"); }
};

TEST(KlineStore, WritesOneChunkPerIsoWeekAndMergesByOpenTime) {
  Fixture f;
  const std::uint64_t sun = kMon - 86'400'000;  // 2023-12-31, still 2023-W52
  ASSERT_EQ(*f.store.write(kKey, {bar(kMon), bar(sun), bar(kMon + kMin)}), 3u);
  EXPECT_TRUE(fs::exists(f.series() / "2024-W01.qvk.zst"));
  EXPECT_TRUE(fs::exists(f.series() / "2023-W52.qvk.zst"));
  auto idx = f.index();
  ASSERT_EQ(idx.shards.size(), 2u);
  EXPECT_EQ(idx.shards[0].week_id, "2023-W52");
  EXPECT_EQ(idx.shards[1].week_id, "2024-W01");
  EXPECT_EQ(idx.shards[1].start_ms, kMon);
  EXPECT_EQ(idx.shards[1].end_ms, kMon + kMin);
  EXPECT_EQ(idx.shards[1].bytes, fs::file_size(f.series() / "2024-W01.qvk.zst"));

  // A stored open time is replaced; the count is the whole week's; of two new
  // bars with one open time the later wins.
  EXPECT_EQ(*f.store.write(kKey, {bar(kMon, 7), bar(kMon + kMin, 8), bar(kMon + kMin, 9)}), 2u);
  auto got = f.store.read(kKey, kMon, kMon + kMin)->bars;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].close, 7);
  EXPECT_EQ(got[1].close, 9);
  EXPECT_EQ(f.index().shards[1].bar_count, 2u);

  EXPECT_EQ(times(f.store.read(kKey, 0, UINT64_MAX)->bars), (std::vector<std::uint64_t>{sun, kMon, kMon + kMin}));
  EXPECT_TRUE(f.store.read(kKey, kMon + 1, kMon)->bars.empty());
  EXPECT_EQ(times(f.store.read(kKey, kMon, kMon)->bars), std::vector<std::uint64_t>{kMon});
  EXPECT_EQ(*f.store.write(kKey, {}), 0u);
}

TEST(KlineChunk, DecodeFailures) {
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {"QVK1abc", "corrupt chunk: chunk too small"},
      {"QVKXabcdefgh", "corrupt chunk: bad chunk magic"},
      {"QVK1abcdefgh", "zstd: Unknown frame descriptor"},
      {chunk_bytes(2, 10000, {bar(1)}), "corrupt chunk: unsupported chunk version 2"},
      {chunk_bytes(1, 7, {bar(1)}), "corrupt chunk: unsupported price scale 7"},
      {*compress_chunk("QVK1", std::string("\1\0\0\0", 4)), "bincode: unexpected end of input"},
  };
  for (const auto& c : cases) {
    auto r = KlineChunk::decode(c.bytes);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

TEST(KlineStore, DamagedWeekIsRewrittenOnWriteAndSkippedOnRead) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kKey, {bar(kMon), bar(kMon + kWeekMs)}));
  put_file(f.series() / "2024-W01.qvk.zst", "QVKXgarbage");
  testing::LogCapture logs;
  EXPECT_EQ(times(f.store.read(kKey, 0, UINT64_MAX)->bars), std::vector<std::uint64_t>{kMon + kWeekMs});
  EXPECT_TRUE(logs.contains("skipping corrupt kline shard binance-linear/BTCUSDT@1m/2024-W01.qvk.zst"));
  EXPECT_EQ(*f.store.write(kKey, {bar(kMon + kMin)}), 1u);
  EXPECT_TRUE(logs.contains("unreadable (corrupt chunk: bad chunk magic); rewriting"));
  EXPECT_EQ(times(f.store.read(kKey, 0, UINT64_MAX)->bars),
            (std::vector<std::uint64_t>{kMon + kMin, kMon + kWeekMs}));
}

// A chunk that cannot be read because of an I/O error is not corruption: the
// write fails and the stored week stays as it was.
TEST(KlineStore, IoErrorOnAStoredWeekFailsTheWriteWithoutLosingIt) {
  testing::TempDir dir;
  test_support::ScriptedFs sfs;
  auto store = *KlineStore::open(dir.path(), sfs);
  ASSERT_TRUE(store.write(kKey, {bar(kMon)}));
  sfs.fails = [](FsOp op, const fs::path& p) { return op == FsOp::Read && p.filename() == "2024-W01.qvk.zst"; };
  auto r = store.write(kKey, {bar(kMon + kMin)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_io());
  sfs.fails = nullptr;
  EXPECT_EQ(times(store.read(kKey, 0, UINT64_MAX)->bars), std::vector<std::uint64_t>{kMon});
}

TEST(KlineStore, ImportWeekAndHasWeek) {
  Fixture f;
  EXPECT_FALSE(f.store.has_week(kKey, "2024-W01"));
  EXPECT_FALSE(f.store.import_week(kKey, "2024-W01", "QVK1short"));
  EXPECT_FALSE(fs::exists(f.series()));
  EXPECT_EQ(*f.store.import_week(kKey, "2024-W01", chunk_bytes(1, 10000, {})), 0u);
  EXPECT_FALSE(fs::exists(f.series()));

  auto bytes = chunk_bytes(1, 10000, {bar(kMon + kMin), bar(kMon)});
  ASSERT_EQ(*f.store.import_week(kKey, "2024-W01", bytes), 2u);
  EXPECT_TRUE(f.store.has_week(kKey, "2024-W01"));
  auto idx = f.index();
  EXPECT_EQ(idx.shards[0].bytes, bytes.size());
  EXPECT_EQ(idx.shards[0].start_ms, kMon);
  EXPECT_EQ(idx.shards[0].end_ms, kMon + kMin);
  EXPECT_FALSE(f.store.import_week(kKey, "../evil", bytes));

  idx.shards[0].bar_count = 0;
  ASSERT_TRUE(SeriesIndex::write(idx, f.series() / "index.bin"));
  EXPECT_FALSE(f.store.has_week(kKey, "2024-W01"));
}

TEST(KlineStore, PruneKeepsAShardEndingAtTheCutoff) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kKey, {bar(kMon), bar(kMon + kWeekMs)}));
  auto lk = f.store.lock();
  EXPECT_EQ(*f.store.prune_series(kKey, kMon), 0u);
  EXPECT_EQ(*f.store.prune_series(kKey, kMon + 1), 1u);
  EXPECT_FALSE(fs::exists(f.series() / "2024-W01.qvk.zst"));
  EXPECT_EQ(f.index().shards.size(), 1u);
  EXPECT_EQ(*f.store.prune_series({Exchange::BinanceLinear, "NONE", Timeframe::M1}, 5), 0u);
}

TEST(KlineStore, ListSeriesUsesFolderNameWhenItParses) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kKey, {bar(kMon)}));
  const SeriesKey spot{Exchange::HyperliquidSpot, "PURR/USDC", Timeframe::H1};
  ASSERT_TRUE(f.store.write(spot, {bar(kMon)}));
  fs::rename(f.series(), f.store.root() / "binance-linear__ETHUSDT__5m");
  fs::create_directories(f.store.root() / "no-index");
  fs::create_directories(f.store.root() / "odd");
  fs::copy_file(f.store.series_dir(spot) / "index.bin", f.store.root() / "odd" / "index.bin");
  auto list = *f.store.list_series();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].key.fmt(), "binance-linear/ETHUSDT@5m");
  EXPECT_EQ(list[1].key, spot);
  EXPECT_EQ(list[2].key, spot);
  EXPECT_EQ(list[0].total_bars, 1u);
}

TEST(KlineStore, DeleteSeriesStaysInsideTheRoot) {
  Fixture f;
  const SeriesKey evil{Exchange::BinanceLinear, "../../x", Timeframe::M1};
  fs::create_directories(f.dir.path() / "x__1m");
  ASSERT_TRUE(f.store.write(evil, {bar(kMon)}));
  EXPECT_EQ(f.store.series_dir(evil).parent_path(), f.store.root());
  ASSERT_TRUE(f.store.delete_series(evil));
  EXPECT_FALSE(fs::exists(f.store.series_dir(evil)));
  EXPECT_TRUE(fs::exists(f.dir.path() / "x__1m"));
  ASSERT_TRUE(f.store.delete_series(kKey));  // a missing series is fine
}

TEST(KlineBars, ConversionKeepsTheTickOfFinePricedInstruments) {
  market::Kline k;
  k.time = kMon;
  k.open = k.high = k.low = k.close = market::Price{123'456};  // 0.00000123456
  k.volume = market::KlineVolume::total_only(market::Qty{300'000'000});
  auto b = stored_bar_from_kline(k);
  EXPECT_EQ(b.close, 0);  // four decimals cannot hold it
  EXPECT_EQ(b.buy_vol, 1u);
  EXPECT_EQ(b.sell_vol, 2u);

  std::uint64_t scale = kline_price_scale(market::Power10{-11});
  EXPECT_EQ(scale, 100'000'000'000u);
  EXPECT_EQ(kline_price_scale(market::Power10{-2}), 10000u);
  auto fine = stored_bar_from_kline(k, scale);
  EXPECT_EQ(stored_bar_to_kline(fine, scale).close, k.close);

  k.volume = market::KlineVolume::split(market::Qty{40'000'000}, market::Qty{160'000'000});
  auto back = stored_bar_to_kline(stored_bar_from_kline(k));
  EXPECT_EQ(back.volume, market::KlineVolume::split(market::Qty{0}, market::Qty{200'000'000}));
}

// A week written at scale 10^4 and then at 10^8 keeps both sets of bars at
// the larger scale.
TEST(KlineStore, MixedScalesMergeAtTheLargerScale) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kKey, {bar(kMon, 12345)}));  // 1.2345
  ASSERT_TRUE(f.store.write(kKey, {bar(kMon + kMin, 123)}, 100'000'000));  // 0.00000123
  auto got = *f.store.read(kKey, 0, UINT64_MAX);
  EXPECT_EQ(got.price_scale, 100'000'000u);
  ASSERT_EQ(got.bars.size(), 2u);
  EXPECT_EQ(got.bars[0].close, 123'450'000);
  EXPECT_EQ(got.bars[1].close, 123);
}

TEST(KlineRetentionDays, GroupsByTimeframe) {
  KlineRetentionDays d{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(d.for_timeframe(Timeframe::MS100), 1u);
  EXPECT_EQ(d.for_timeframe(Timeframe::S30), 1u);
  EXPECT_EQ(d.for_timeframe(Timeframe::M3), 2u);
  EXPECT_EQ(d.for_timeframe(Timeframe::M30), 3u);
  EXPECT_EQ(d.for_timeframe(Timeframe::H2), 4u);
  EXPECT_EQ(d.for_timeframe(Timeframe::H8), 5u);
  EXPECT_EQ(d.for_timeframe(Timeframe::D1), 6u);
}

}  // namespace
}  // namespace qv::storage
