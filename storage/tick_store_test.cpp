#include "storage/fs_test_support.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"
#include "storage/tick_test_support.hpp"
#include "storage/tick_wal.hpp"

#include "testing/fake_clock.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

using namespace test_support;

struct Fixture {
  testing::TempDir dir;
  testing::FakeClock clock{static_cast<std::int64_t>(kH + 10)};
  TickStore store = *TickStore::open(dir.path() / "ticks", clock);
  fs::path series() const { return store.tick_series_dir(kBtc); }
  TickSeriesIndex index() const { return *TickSeriesIndex::read(series() / "index.bin"); }
};

TEST(TickStore, RoadOfALiveTrade) {
  Fixture f;
  ASSERT_EQ(*f.store.append_live(kBtc, {tick(kH + 1, 1), tick(kH + 2, 2)}), 2u);
  EXPECT_TRUE(fs::exists(wal_path(f.series(), kH)));
  EXPECT_FALSE(fs::exists(f.series() / "index.bin"));
  EXPECT_EQ(ids(*f.store.read_range(kBtc, kH, kH + kHourMs - 1)), (std::vector<std::uint64_t>{1, 2}));

  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + kHourMs + 5));
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + kHourMs + 1, 3)}));
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  auto idx = f.index();
  ASSERT_EQ(idx.shards.size(), 1u);
  EXPECT_EQ(idx.shards[0].day_id, "2024-05-01-13");
  EXPECT_EQ(idx.shards[0].tick_count, 2u);
  EXPECT_EQ(ids(*f.store.read_range(kBtc, kH, kH + 2 * kHourMs)), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(*f.store.latest_trade_id(kBtc), 3u);
  auto listed = *f.store.list_series();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].key, kBtc);
  EXPECT_EQ(*f.store.missing_hours(kBtc, {kH, kH + kHourMs}), std::vector<std::uint64_t>{kH + kHourMs});
  EXPECT_TRUE(*f.store.has_ticks_in_range(kBtc, kH + kHourMs, kH + kHourMs + 1));
}

TEST(TickStore, LiveBatchSpanningTwoHoursSealsThePastOne) {
  Fixture f;
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + kHourMs + 1));
  fs::create_directories(f.series());
  ASSERT_TRUE(append_wal_batch(f.series(), kH, {tick(kH + 5, 5)}));
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 6, 6), tick(kH + kHourMs + 2, 7), tick(kH + 3 * kHourMs, 8)}));
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  EXPECT_TRUE(fs::exists(wal_path(f.series(), kH + kHourMs)));
  // Ticks ahead of the clock go straight into their hour's shard.
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH + 3 * kHourMs)));
  auto idx = f.index();
  ASSERT_EQ(idx.shards.size(), 2u);
  EXPECT_EQ(*TickChunk::read_file(f.series() / "2024-05-01-13.qvt.zst"), (std::vector<StoredTick>{tick(kH + 5, 5), tick(kH + 6, 6)}));
}

// Sealing an hour held in its WAL alone: the shard holds the records
// de-duplicated and ordered, whatever order and repeats the live batches
// left in the file, and the index entry describes it.
TEST(TickStore, WalOnlySealOrdersAndDedupes) {
  StoredTick sell_byte_two = tick(kH + 3, 3);
  StoredTick no_id_a{kH + 4, 0, 7, 1, false}, no_id_b{kH + 4, 0, 6, 1, true};
  struct Case {
    const char* what;
    std::vector<StoredTick> wal;
    std::vector<StoredTick> shard;
    bool sell_byte_two = false;
  } cases[] = {
      {"in order", {tick(kH + 1, 1), tick(kH + 1, 2), tick(kH + 9, 3)}, {tick(kH + 1, 1), tick(kH + 1, 2), tick(kH + 9, 3)}},
      {"a reconnect repeats and reorders",
       {tick(kH + 1, 1), tick(kH + 5, 2), tick(kH + 1, 1, 50), tick(kH + 2, 4), tick(kH + 5, 2, 60)},
       {tick(kH + 1, 1, 50), tick(kH + 2, 4), tick(kH + 5, 2, 60)}},
      {"equal times, ids descending", {tick(kH + 1, 2), tick(kH + 1, 1)}, {tick(kH + 1, 1), tick(kH + 1, 2)}},
      {"id-less trades of one millisecond", {no_id_a, no_id_b}, {no_id_b, no_id_a}},
      {"any non-zero side byte is a sell", {tick(kH + 1, 1), sell_byte_two}, {tick(kH + 1, 1), {kH + 3, 3, 100, 1, true}}, true},
      {"nothing committed", {}, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    fs::create_directories(f.series());
    std::string wal = "QVW1";
    for (const auto& t : c.wal) append_tick_record(wal, t);
    if (c.sell_byte_two) wal.back() = 2;
    std::ofstream(wal_path(f.series(), kH), std::ios::binary) << wal;
    f.clock.set_unix_millis(static_cast<std::int64_t>(kH + kHourMs + 5));
    ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + kHourMs + 1, 99)})) << c.what;
    EXPECT_FALSE(fs::exists(wal_path(f.series(), kH))) << c.what;
    EXPECT_EQ(*TickChunk::read_file(f.series() / "2024-05-01-13.qvt.zst"), c.shard) << c.what;
    auto idx = f.index();
    ASSERT_EQ(idx.shards.size(), 1u) << c.what;
    EXPECT_EQ(idx.shards[0].tick_count, c.shard.size()) << c.what;
    EXPECT_EQ(idx.shards[0].start_ms, c.shard.empty() ? 0 : c.shard.front().time_ms) << c.what;
    EXPECT_EQ(idx.shards[0].end_ms, c.shard.empty() ? 0 : c.shard.back().time_ms) << c.what;
    EXPECT_EQ(idx.shards[0].bytes, fs::file_size(f.series() / "2024-05-01-13.qvt.zst")) << c.what;
  }
}

TEST(TickStore, OldWalWithoutPreviousHourStaysUntouched) {
  Fixture f;
  fs::create_directories(f.series());
  ASSERT_TRUE(append_wal_batch(f.series(), kH - 5 * kHourMs, {tick(kH - 5 * kHourMs, 1)}));
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 1, 2)}));
  EXPECT_TRUE(fs::exists(wal_path(f.series(), kH - 5 * kHourMs)));
}

TEST(TickStore, EmptyAndReadOnlyAppends) {
  Fixture f;
  EXPECT_EQ(*f.store.append_live(kBtc, {}), 0u);
  EXPECT_FALSE(fs::exists(f.series()));
  fs::create_directories(f.store.root());
  auto ro = TickStore::open(f.store.root(), f.clock, true);
  ASSERT_TRUE(ro);
  auto r = ro->append_live(kBtc, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "io: tick store is read-only");
}

TEST(TickStore, SealPrecedenceNewOverWalOverShard) {
  Fixture f;
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + 5 * kHourMs));
  ASSERT_TRUE(f.store.persist_hour(kBtc, kH, {tick(kH + 1, 1, 10), tick(kH + 2, 2, 10), tick(kH + 3, 3, 10)}));
  ASSERT_TRUE(append_wal_batch(f.series(), kH, {tick(kH + 2, 2, 20), tick(kH + 3, 3, 20)}));
  auto added = f.store.write_backfill(kBtc, {tick(kH + 3, 3, 30), tick(kH + 4, 4, 30)});
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, 1u);
  auto ticks = *TickChunk::read_file(f.series() / "2024-05-01-13.qvt.zst");
  std::vector<std::int64_t> prices;
  for (const auto& t : ticks) prices.push_back(t.price_units);
  EXPECT_EQ(prices, (std::vector<std::int64_t>{10, 20, 30, 30}));
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  // Sealing again with the same ticks adds nothing.
  EXPECT_EQ(*f.store.write_backfill(kBtc, {tick(kH + 3, 3, 30)}), 0u);
  // Id-less trades equal in time, price, quantity and side are one trade.
  EXPECT_EQ(*f.store.write_backfill(kBtc, {tick(kH + 9, 0), tick(kH + 9, 0)}), 1u);
}

// Two id-less trades of one millisecond, the second one price unit higher
// and 31 quantity units lower, and a trade whose id equals the first one's
// 31-multiplier field hash: three trades, in the WAL view, in the sealed
// shard and its index entry.
TEST(TickStore, DistinctTradesSurviveWalAndSeal) {
  Fixture f;
  const StoredTick a{kH + 5, 0, 100, 40, false}, b{kH + 5, 0, 101, 9, false};
  const StoredTick by_id{kH + 6, ((kH + 5) * 31 + 100) * 31 * 31 + 40 * 31, 100, 1, true};
  const std::vector<StoredTick> want = {a, b, by_id};
  ASSERT_TRUE(f.store.append_live(kBtc, {a}));
  ASSERT_TRUE(f.store.append_live(kBtc, {b, by_id, a}));  // a repeated by a reconnect
  EXPECT_EQ(*f.store.read_range(kBtc, kH, kH + kHourMs - 1), want);

  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + kHourMs + 5));
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + kHourMs + 1, 99)}));
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  EXPECT_EQ(*TickChunk::read_file(f.series() / "2024-05-01-13.qvt.zst"), want);
  EXPECT_EQ(f.index().shards[0].tick_count, 3u);
  EXPECT_EQ(*f.store.read_range(kBtc, kH, kH + kHourMs - 1), want);
  // Back-filling the same trades again adds none.
  EXPECT_EQ(*f.store.write_backfill(kBtc, {b, a, by_id}), 0u);
  EXPECT_EQ(*f.store.read_range(kBtc, kH, kH + kHourMs - 1), want);
}

// A late trade re-seals an hour and the process dies between the shard's
// rename and the index's: the new shard is in place, index.bin still lists
// the old one and index.tmp is left over. Opening the store mends the entry
// from the shard and removes the leftovers of its own folders only.
TEST(TickStore, OpeningMendsAnIndexEntryLeftBehindByItsShard) {
  testing::TempDir dir;
  testing::FakeClock clock(static_cast<std::int64_t>(kH + 5 * kHourMs));
  test_support::ScriptedFs sfs;
  const fs::path root = dir.path() / "ticks";
  auto store = *TickStore::open(root, clock, false, sfs);
  ASSERT_TRUE(store.write_backfill(kBtc, {tick(kH + 10, 1), tick(kH + 20, 2)}));
  const fs::path series = store.tick_series_dir(kBtc), shard = series / "2024-05-01-13.qvt.zst";
  const TickSeriesIndex old_index = *TickSeriesIndex::read(series / "index.bin");
  sfs.fails = [](FsOp op, const fs::path& p) { return op == FsOp::Rename && p.filename() == "index.bin"; };
  ASSERT_FALSE(store.write_backfill(kBtc, {tick(kH + 3000, 3)}));
  sfs.fails = nullptr;
  ASSERT_EQ(TickChunk::read_file(shard)->size(), 3u);
  ASSERT_EQ(TickSeriesIndex::read(series / "index.bin")->shards, old_index.shards);
  ASSERT_TRUE(fs::exists(series / "index.tmp"));
  EXPECT_FALSE(*store.has_ticks_in_range(kBtc, kH + 3000, kH + 3000));  // the stale entry ends at kH + 20

  // A shard that cannot be decoded keeps its entry; the store opens all the same.
  const InstrumentKey eth{Exchange::BinanceLinear, "ETHUSDT"};
  ASSERT_TRUE(store.write_backfill(eth, {tick(kH + 1, 1)}));
  std::ofstream(store.tick_series_dir(eth) / "2024-05-01-13.qvt.zst", std::ios::trunc) << "QVT1 garbage";
  const TickSeriesIndex eth_index = *TickSeriesIndex::read(store.tick_series_dir(eth) / "index.bin");

  std::ofstream(series / "2024-05-01-14.qvt.tmp") << "cut";
  std::ofstream(series / "2024-05-01-15.qvt.zst.tmp") << "cut";
  fs::create_directories(root / "notes");
  std::ofstream(root / "notes" / "draft.tmp") << "not the store's";
  std::ofstream(dir.path() / "outside.tmp") << "not the store's";

  // A read-only store (another process may be writing) changes nothing.
  ASSERT_TRUE(TickStore::open(root, clock, true));
  EXPECT_TRUE(fs::exists(series / "index.tmp"));
  EXPECT_EQ(TickSeriesIndex::read(series / "index.bin")->shards, old_index.shards);

  auto reopened = TickStore::open(root, clock);
  ASSERT_TRUE(reopened);
  const TickSeriesIndex mended = *TickSeriesIndex::read(series / "index.bin");
  ASSERT_EQ(mended.shards.size(), 1u);
  EXPECT_EQ(mended.shards[0],
            (TickShardMeta{"2024-05-01-13", kH + 10, kH + 3000, 3, "2024-05-01-13.qvt.zst", fs::file_size(shard)}));
  EXPECT_EQ(mended.key, old_index.key);
  EXPECT_EQ(mended.retention_days, old_index.retention_days);
  EXPECT_EQ((*reopened->series_info(kBtc))->total_ticks, 3u);
  EXPECT_TRUE(*reopened->has_ticks_in_range(kBtc, kH + 3000, kH + 3000));
  EXPECT_EQ(ids(*reopened->read_range(kBtc, kH + 2000, kH + kHourMs - 1)), std::vector<std::uint64_t>{3});
  EXPECT_EQ(TickSeriesIndex::read(reopened->tick_series_dir(eth) / "index.bin")->shards, eth_index.shards);
  for (const char* name : {"index.tmp", "2024-05-01-14.qvt.tmp", "2024-05-01-15.qvt.zst.tmp"})
    EXPECT_FALSE(fs::exists(series / name)) << name;
  EXPECT_TRUE(fs::exists(root / "notes" / "draft.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "outside.tmp"));
}

// A file system that fails the k-th operation of the chosen kinds.
class FailingFs : public FileSystem {
 public:
  int fail_at = -1;
  int count = 0;
  std::error_code before(FsOp op, const fs::path&) override {
    if (op == FsOp::Read || op == FsOp::Open || op == FsOp::CreateDirs) return {};
    if (count++ == fail_at) return std::make_error_code(std::errc::io_error);
    return {};
  }
};

// Whatever step of a boundary seal fails, every tick stays readable.
TEST(TickStore, NoTickIsLostWhenASealStepFails) {
  for (int k = 0;; ++k) {
    testing::TempDir dir;
    testing::FakeClock clock(static_cast<std::int64_t>(kH + 1));
    FailingFs ffs;
    auto store = *TickStore::open(dir.path(), clock, false, ffs);
    ASSERT_TRUE(store.append_live(kBtc, {tick(kH + 1, 1), tick(kH + 2, 2)}));
    ASSERT_TRUE(store.persist_hour(kBtc, kH - kHourMs, {tick(kH - 10, 0)}));
    ASSERT_TRUE(store.append_live(kBtc, {tick(kH + 3, 3)}));
    clock.set_unix_millis(static_cast<std::int64_t>(kH + kHourMs));
    ffs.count = 0;
    ffs.fail_at = k;
    auto r = store.append_live(kBtc, {tick(kH + kHourMs, 4)});
    ffs.fail_at = -1;
    auto all = store.read_range(kBtc, 0, UINT64_MAX);
    ASSERT_TRUE(all) << k << ": " << all.error().to_string();
    auto got = ids(*all);
    for (std::uint64_t id : {1, 2, 3}) EXPECT_NE(std::find(got.begin(), got.end(), id), got.end()) << "step " << k;
    if (r) break;  // every step passed: all failure points covered
    ASSERT_LT(k, 50);
    // A later append heals the series.
    ASSERT_TRUE(store.append_live(kBtc, {tick(kH + kHourMs + 1, 5)}));
    EXPECT_EQ(ids(*store.read_range(kBtc, kH, kH + kHourMs - 1)), (std::vector<std::uint64_t>{1, 2, 3}));
  }
}

TEST(TickStore, PersistHourChecksAndReplaces) {
  Fixture f;
  EXPECT_EQ(f.store.persist_hour(kBtc, kH + 1, {}).error().to_string(), "corrupt chunk: unaligned tick hour 1714568400001");
  EXPECT_EQ(f.store.persist_hour(kBtc, kH, {tick(kH + kHourMs, 1)}).error().to_string(),
            "corrupt chunk: authoritative ticks cross the target UTC hour");
  EXPECT_FALSE(fs::exists(f.series()));

  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 1, 1)}));
  ASSERT_EQ(*f.store.persist_hour(kBtc, kH, {}), 0u);
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  auto idx = f.index();
  ASSERT_EQ(idx.shards.size(), 1u);
  EXPECT_EQ(idx.shards[0].start_ms, kH);
  EXPECT_EQ(idx.shards[0].end_ms, kH + kHourMs - 1);
  ASSERT_EQ(*f.store.persist_hour(kBtc, kH, {tick(kH + 7, 7), tick(kH + 5, 5), tick(kH + 5, 5)}), 3u);
  EXPECT_EQ(f.index().shards.size(), 1u);
  EXPECT_EQ(ids(*f.store.read_range(kBtc, kH, kH + kHourMs)), (std::vector<std::uint64_t>{5, 5, 7}));
}

TEST(TickStore, VerifiedHourBounds) {
  Fixture f;
  EXPECT_EQ(f.store.write_verified_hour(kBtc, kH, "x", 0, kH, std::nullopt, nullptr).error().to_string(),
            "corrupt chunk: empty verified tick hour has non-empty bounds");
  std::vector<StoredTick> backwards = {tick(kH + 9, 1), tick(kH + 2, 2)};
  EXPECT_EQ(f.store.persist_verified_hour(kBtc, kH, "x", backwards).error().to_string(),
            "corrupt chunk: verified tick hour has invalid bounds");
  std::vector<StoredTick> ticks = {tick(kH + 2, 1), tick(kH + 9, 2)};
  auto chunk = *TickChunk::encode(ticks);
  ASSERT_EQ(*f.store.persist_verified_hour(kBtc, kH, chunk, ticks), 2u);
  auto idx = f.index();
  EXPECT_EQ(idx.shards[0].bytes, chunk.size());
  EXPECT_EQ(*f.store.read_range(kBtc, kH, kH + kHourMs), ticks);
}

TEST(TickStore, RetentionKeepsTheWindow) {
  Fixture f;
  const std::uint64_t day = kH - kH % kDayMs;
  f.store.set_retention_days(3);
  ASSERT_TRUE(f.store.persist_hour(kBtc, day - 4 * kDayMs, {}));  // outside at once
  EXPECT_TRUE(f.index().shards.empty());
  ASSERT_TRUE(f.store.persist_hour(kBtc, day - 3 * kDayMs, {}));
  EXPECT_EQ(f.index().shards.size(), 1u);
  f.store.set_retention_days(0);
  EXPECT_EQ(f.store.retention_days(), 1u);
  EXPECT_EQ(*f.store.apply_retention_all(), 1u);
  EXPECT_TRUE(f.index().shards.empty());
  EXPECT_FALSE(fs::exists(f.series() / "2024-04-28-00.qvt.zst"));
}

TEST(TickStore, RemoveDaysTakesTheirWalFilesButNotTheLiveHour) {
  Fixture f;
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + 2 * kHourMs));
  ASSERT_TRUE(f.store.persist_hour(kBtc, kH - kHourMs, {tick(kH - 5, 1)}));
  ASSERT_TRUE(append_wal_batch(f.series(), kH, {tick(kH + 1, 2)}));
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 2 * kHourMs + 1, 3)}));
  EXPECT_EQ(*f.store.remove_days(kBtc, {}), 0u);
  EXPECT_EQ(*f.store.remove_days(kBtc, {"2024-05-01"}), 1u);
  EXPECT_FALSE(fs::exists(wal_path(f.series(), kH)));
  EXPECT_TRUE(fs::exists(wal_path(f.series(), kH + 2 * kHourMs)));
  EXPECT_EQ(ids(*f.store.read_range(kBtc, 0, UINT64_MAX)), (std::vector<std::uint64_t>{3}));
}

TEST(TickStore, SeriesFoldersStayInsideTheRoot) {
  Fixture f;
  fs::create_directories(f.dir.path() / "x");
  std::ofstream(f.dir.path() / "x" / "keep") << "k";
  for (const char* sym : {"../x", "..", "A/B", "PURR/USDC"}) {
    InstrumentKey key{Exchange::HyperliquidSpot, sym};
    ASSERT_TRUE(f.store.append_live(key, {tick(kH + 1, 1)})) << sym;
    EXPECT_EQ(f.store.tick_series_dir(key).parent_path(), f.store.root());
    ASSERT_TRUE(f.store.delete_series(key));
    EXPECT_FALSE(fs::exists(f.store.tick_series_dir(key)));
  }
  EXPECT_TRUE(fs::exists(f.dir.path() / "x" / "keep"));
  EXPECT_TRUE(f.store.delete_series(InstrumentKey{Exchange::BybitSpot, "NONE"}));
  EXPECT_EQ(parse_series_dir_name("bybit-spot__FOO__BAR")->symbol, "FOO__BAR");
  EXPECT_FALSE(parse_series_dir_name("binance-futures__BTCUSDT"));
  EXPECT_FALSE(parse_series_dir_name("BTCUSDT"));
  EXPECT_TRUE(is_legacy_day_id("2024-05-01"));
  for (const char* id : {"2024-05-01-13", "ms-5", "2024_05_01"}) EXPECT_FALSE(is_legacy_day_id(id));
}

TEST(TickStore, LegacyDayShardsBecomeHours) {
  Fixture f;
  fs::create_directories(f.series());
  std::vector<StoredTick> day = {tick(kH - kHourMs + 1, 1), tick(kH + 1, 2), tick(kH + 2, 3)};
  ASSERT_TRUE(write_tick_chunk_file(f.series() / "2024-05-01.qvt.zst", day));
  TickSeriesIndex idx;
  idx.key = kBtc;
  idx.shards.push_back({"2024-05-01", day.front().time_ms, day.back().time_ms, 3, "2024-05-01.qvt.zst", 1});
  ASSERT_TRUE(TickSeriesIndex::write(idx, f.series() / "index.bin"));
  ASSERT_TRUE(f.store.persist_hour(kBtc, kH, {tick(kH + 9, 9)}));
  auto after = f.index();
  ASSERT_EQ(after.shards.size(), 2u);
  EXPECT_EQ(after.shards[0].day_id, "2024-05-01-12");
  EXPECT_EQ(after.shards[1].day_id, "2024-05-01-13");
  EXPECT_FALSE(fs::exists(f.series() / "2024-05-01.qvt.zst"));
  EXPECT_EQ(ids(*f.store.read_range(kBtc, 0, UINT64_MAX)), (std::vector<std::uint64_t>{1, 9}));
  EXPECT_EQ(*f.store.migrate_legacy_shards(kBtc), 0u);
}

}  // namespace
}  // namespace qv::storage
