#include "storage/chunk.hpp"
#include "storage/hour_stores.hpp"
#include "storage/fs_test_support.hpp"

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

constexpr std::uint64_t kH = 1717200000000ULL;  // 2024-06-01 00:00 UTC
const InstrumentKey kBtc{Exchange::BinanceLinear, "BTCUSDT"};

StoredObSample sample(std::uint64_t t, std::uint64_t source, double mid = 1) {
  StoredObSample s;
  s.time_ms = t;
  s.source_time_ms = source;
  s.mid_price = mid;
  s.heatmap_bids = {{mid - 1, 2}};
  return s;
}

StoredLiquidation liq(std::uint64_t t, bool sell = false) { return {t, 100, 5, sell}; }

void put_file(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string versioned(std::string_view magic, std::uint32_t version, auto&& records) {
  Writer w(64);
  w.u32(version);
  encode_list(w, records);
  return *compress_chunk(magic, w.take());
}

struct ObFixture {
  testing::TempDir dir;
  testing::FakeClock clock{static_cast<std::int64_t>(kH + 2 * kHourMs)};
  ObStore store = ObStore::with_retention_days(*ObStore::open(dir.path() / "order_books", clock), 7);
  ObSeriesIndex index() const { return *ObSeriesIndex::read(store.series_dir(kBtc) / "index.bin"); }
};

TEST(ObStore, MergesBySourceTimeAndIndexesHours) {
  ObFixture f;
  ASSERT_EQ(*f.store.write_hour(kBtc, {sample(kH + 1, 10, 1), sample(kH + 1, 9, 2), sample(kH + kHourMs, 1)}), 3u);
  auto idx = f.index();
  ASSERT_EQ(idx.shards.size(), 2u);
  EXPECT_EQ(idx.shards[0].hour_id, "2024-06-01-00");
  EXPECT_EQ(idx.shards[1].hour_id, "2024-06-01-01");
  EXPECT_EQ(idx.retention_days, 7u);
  EXPECT_EQ(f.store.read_range(kBtc, kH, kH + 1)->at(0).mid_price, 1);  // an older source time is dropped
  ASSERT_TRUE(f.store.write_hour(kBtc, {sample(kH + 1, 10, 3)}));
  EXPECT_EQ(f.store.read_range(kBtc, kH, kH + 1)->at(0).mid_price, 3);  // an equal one replaces
  EXPECT_TRUE(f.store.has_hour(kBtc, kH + kHourMs));
  EXPECT_FALSE(f.store.has_hour(kBtc, kH + 2 * kHourMs));
  EXPECT_EQ(*f.store.write_hour(kBtc, {}), 0u);

  // A listed hour whose file is gone is skipped.
  fs::remove(f.store.hour_path(kBtc, kH));
  EXPECT_EQ(f.store.read_range(kBtc, 0, UINT64_MAX)->size(), 1u);
}

TEST(ObStore, RetentionDropsOldHoursAndTheirMarkers) {
  ObFixture f;
  const std::uint64_t old = kH - 8 * kDayMs;
  ASSERT_TRUE(f.store.write_hour(kBtc, {sample(kH, 1)}));
  auto keep_marker = r2ok_marker_path(f.store.hour_path(kBtc, kH));
  put_file(keep_marker, "");
  // Written and dropped by the same call: it is older than seven days.
  ASSERT_TRUE(f.store.write_hour(kBtc, {sample(old, 1)}));
  EXPECT_FALSE(fs::exists(f.store.hour_path(kBtc, old)));
  EXPECT_EQ(f.index().shards.size(), 1u);
  EXPECT_TRUE(fs::exists(keep_marker));
  ASSERT_TRUE(f.store.write_hour(kBtc, {sample(kH + 5, 1)}));
  EXPECT_FALSE(fs::exists(keep_marker));  // rewriting an hour drops its marker

  put_file(r2ok_marker_path(f.store.hour_path(kBtc, kH)), "");
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + 8 * kDayMs));
  EXPECT_EQ(*f.store.prune_all(), 1u);
  EXPECT_TRUE(f.index().shards.empty());
  EXPECT_FALSE(fs::exists(r2ok_marker_path(f.store.hour_path(kBtc, kH))));
  EXPECT_EQ(ObStore::with_retention_days(f.store, 0).retention_days(), 1u);
}

TEST(ObStore, ImportChecksTheHour) {
  ObFixture f;
  auto good = *ObChunk::encode({sample(kH, 1), sample(kH + kHourMs - 1, 1)});
  EXPECT_EQ(*f.store.import_hour(kBtc, kH, good), 2u);
  auto bad = *ObChunk::encode({sample(kH - 1, 1), sample(kH, 1)});
  auto r = f.store.import_hour(kBtc, kH, bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "corrupt chunk: OB shard contains a sample outside its UTC hour");
}

TEST(HourChunks, DecodeFailures) {
  struct Case {
    std::function<Result<void>(std::string_view)> decode;
    std::string bytes, error;
  };
  auto ob = [](std::string_view b) -> Result<void> {
    if (auto r = ObChunk::decode(b); !r) return fail(r.error());
    return {};
  };
  auto lq = [](std::string_view b) -> Result<void> {
    if (auto r = LiquidationChunk::decode(b); !r) return fail(r.error());
    return {};
  };
  Case cases[] = {
      {ob, "QVO1abc", "corrupt chunk: bad OB chunk header"},
      {ob, "QVOXabcdefgh", "corrupt chunk: bad OB chunk header"},
      {ob, versioned("QVO1", 2, std::vector{sample(kH, 1)}), "corrupt chunk: unsupported OB chunk version 2"},
      {lq, "QVL1abc", "corrupt chunk: liq chunk too small"},
      {lq, "QVLXabcd", "corrupt chunk: bad liq chunk magic"},
      {lq, versioned("QVL1", 3, std::vector{liq(kH)}), "corrupt chunk: unsupported liq chunk version 3"},
  };
  for (const auto& c : cases) {
    auto r = c.decode(c.bytes);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

// An undecodable hour file is skipped by readers and moved aside by the next
// write of its hour; an I/O error keeps failing and never costs the file.
TEST(HourStores, UndecodableHourFilesAreSkippedThenQuarantined) {
  testing::TempDir dir;
  testing::FakeClock clock{static_cast<std::int64_t>(kH + 1)};
  test_support::ScriptedFs sfs;
  auto obs = *ObStore::open(dir.path() / "ob", clock, sfs);
  auto liqs = *LiquidationStore::open(dir.path() / "liq", clock, sfs);
  ASSERT_TRUE(obs.write_hour(kBtc, {sample(kH, 1), sample(kH + kHourMs, 1)}));
  ASSERT_TRUE(liqs.write_hour(kBtc, {liq(kH), liq(kH + kHourMs)}));
  auto ob_file = obs.hour_path(kBtc, kH);
  auto liq_file = liqs.series_dir(kBtc) / fmt::format("hour-{}.qvl1", kH);
  put_file(ob_file, "QVOXjunkjunk");
  put_file(liq_file, "QVLXjunkjunk");

  testing::LogCapture logs;
  EXPECT_EQ(obs.read_range(kBtc, 0, UINT64_MAX)->size(), 1u);
  EXPECT_EQ(liqs.read_range(kBtc, kH, kH + kHourMs)->size(), 1u);
  EXPECT_TRUE(logs.contains("skipping unreadable hour file"));

  sfs.fails = [&](FsOp op, const fs::path& p) { return op == FsOp::Read && (p == ob_file || p == liq_file); };
  EXPECT_FALSE(obs.write_hour(kBtc, {sample(kH + 2, 1)}));
  EXPECT_FALSE(liqs.write_hour(kBtc, {liq(kH + 2)}));
  EXPECT_FALSE(liqs.read_range(kBtc, kH, kH));
  sfs.fails = nullptr;

  ASSERT_TRUE(obs.write_hour(kBtc, {sample(kH + 2, 1)}));
  ASSERT_EQ(*liqs.write_hour(kBtc, {liq(kH + 2)}), 1u);
  EXPECT_TRUE(fs::exists(fs::path(ob_file) += fmt::format(".corrupt-{}", kH + 1)));
  EXPECT_TRUE(fs::exists(fs::path(liq_file) += fmt::format(".corrupt-{}", kH + 1)));
  EXPECT_EQ(obs.read_range(kBtc, kH, kH + 10)->size(), 1u);
  EXPECT_EQ(liqs.read_range(kBtc, kH, kH + 10)->size(), 1u);
}

TEST(LiquidationStore, DeduplicatesExactRecords) {
  testing::TempDir dir;
  auto store = *LiquidationStore::open(dir.path());
  EXPECT_EQ(*store.write_hour(kBtc, {}), 0u);
  ASSERT_EQ(*store.write_hour(kBtc, {liq(kH + 1, true), liq(kH + 1, false), liq(kH + kHourMs), liq(kH + 2 * kHourMs + 5)}),
            4u);
  EXPECT_EQ(*store.write_hour(kBtc, {liq(kH + 1, true)}), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store.has_hour(kBtc, kH + i * kHourMs));
  auto got = *store.read_range(kBtc, kH, kH + 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].is_sell);
  EXPECT_TRUE(got[1].is_sell);
  EXPECT_TRUE(store.read_range(kBtc, kH + 1, kH)->empty());
  // The whole time line: the folder is listed instead of probing every hour.
  EXPECT_EQ(store.read_range(kBtc, 0, UINT64_MAX)->size(), 4u);

  auto bytes = *LiquidationChunk::encode({liq(kH + 3 * kHourMs + 1)});
  auto r = store.import_hour(kBtc, kH + 3 * kHourMs + 1, bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), fmt::format("corrupt chunk: QVL1 event outside hour {}", kH + 3 * kHourMs + 1));
  EXPECT_EQ(*store.import_hour(kBtc, kH + 3 * kHourMs, bytes), 1u);
}

TEST(LiquidationStore, EventConversionClampsQuantities) {
  EXPECT_EQ(liquidation_from_event({1, market::Price{7}, market::Qty{-5}, true}), (StoredLiquidation{1, 7, 0, true}));
  EXPECT_EQ(liquidation_to_event({1, 7, UINT64_MAX, false}).qty.units, INT64_MAX);
}

}  // namespace
}  // namespace qv::storage
