#include "storage/fs_test_support.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"
#include "storage/tick_test_support.hpp"
#include "storage/tick_wal.hpp"

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace qv::storage {
namespace {

using namespace test_support;

struct Fixture {
  explicit Fixture(bool read_only = false, FileSystem& fs = real_fs()) : fs_(&fs), read_only_(read_only) {
    fs::create_directories(dir.path() / "ticks");
  }
  testing::TempDir dir;
  testing::FakeClock clock{static_cast<std::int64_t>(kH + 10)};
  FileSystem* fs_;
  bool read_only_;
  TickStore store = *TickStore::open(dir.path() / "ticks", clock, read_only_, *fs_);
  fs::path series() const { return store.tick_series_dir(kBtc); }

  // Writes shard files and an index listing them in the given order.
  void shards(const std::vector<std::pair<std::string, std::vector<StoredTick>>>& list) {
    fs::create_directories(series());
    TickSeriesIndex idx;
    idx.key = kBtc;
    for (const auto& [id, ticks] : list) {
      auto name = id + ".qvt.zst";
      ASSERT_TRUE(write_tick_chunk_file(series() / name, ticks));
      idx.shards.push_back({id, ticks.front().time_ms, ticks.back().time_ms,
                            static_cast<std::uint32_t>(ticks.size()), name, fs::file_size(series() / name)});
    }
    ASSERT_TRUE(TickSeriesIndex::write(idx, series() / "index.bin"));
  }
  void wal(std::uint64_t hour, const std::vector<StoredTick>& ticks) {
    fs::create_directories(series());
    ASSERT_TRUE(append_wal_batch(series(), hour, ticks));
  }
  // Every slice the walk delivers.
  std::vector<std::vector<std::uint64_t>> slices(std::uint64_t a, std::uint64_t b, TickReadStats* stats = nullptr,
                                                 const CancelFlag* cancel = nullptr, bool stop_first = false) {
    std::vector<std::vector<std::uint64_t>> out;
    auto r = store.load_tick_shards(kBtc, a, b, cancel, [&](std::span<const StoredTick> s) {
      out.push_back(ids({s.begin(), s.end()}));
      return stop_first ? TickVisit::Stop : TickVisit::Continue;
    });
    EXPECT_TRUE(r) << r.error().to_string();
    if (r && stats) *stats = *r;
    return out;
  }
};

using Slices = std::vector<std::vector<std::uint64_t>>;

TEST(TickRead, CurrentHourComesFromTheWalWithInclusiveBounds) {
  Fixture f;
  f.wal(kH, {tick(kH, 1), tick(kH + 5, 2), tick(kH + 9, 3)});
  f.wal(kH - kHourMs, {tick(kH - 1, 9)});  // ends at start - 1: never considered
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + 10));
  TickReadStats stats;
  // The past hour's WAL lies outside the range, so it is neither read nor sealed.
  EXPECT_EQ(f.slices(kH, kH + 9, &stats), (Slices{{1, 2, 3}}));
  EXPECT_EQ(stats.visited_shards, 1u);
  EXPECT_EQ(f.slices(kH + 2, kH + 5), (Slices{{2}}));
  EXPECT_TRUE(fs::exists(wal_path(f.series(), kH - kHourMs)));
  EXPECT_FALSE(fs::exists(f.series() / "index.bin"));
}

TEST(TickRead, PastWalHourIsSealedByAWritableReadOnly) {
  for (bool read_only : {false, true}) {
    Fixture setup;
    setup.wal(kH - kHourMs, {tick(kH - 5, 1), tick(kH - 4, 2)});
    auto store = *TickStore::open(setup.dir.path() / "ticks", setup.clock, read_only);
    auto got = store.read_range(kBtc, kH - kHourMs, kH);
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(ids(*got), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(fs::exists(wal_path(setup.series(), kH - kHourMs)), read_only);
    EXPECT_EQ(fs::exists(setup.series() / "2024-05-01-12.qvt.zst"), !read_only);
    if (!read_only) {
      auto idx = *TickSeriesIndex::read(setup.series() / "index.bin");
      ASSERT_EQ(idx.shards.size(), 1u);
      EXPECT_EQ(idx.shards[0].day_id, "2024-05-01-12");
    } else {
      EXPECT_FALSE(fs::exists(setup.series() / "index.bin"));
    }
  }
}

TEST(TickRead, ShardAndWalOfOneHourMergeOnceAndMissingFilesAreSkipped) {
  Fixture f;
  f.clock.set_unix_millis(static_cast<std::int64_t>(kH + 10));
  f.shards({{"2024-05-01-11", {tick(kH - 2 * kHourMs + 1, 1)}},
            {"2024-05-01-12", {tick(kH - kHourMs + 1, 2)}},
            {"2024-05-01-13", {tick(kH + 1, 3), tick(kH + 2, 4, 50)}}});
  fs::remove(f.series() / "2024-05-01-12.qvt.zst");
  f.wal(kH, {tick(kH + 2, 4, 70), tick(kH + 3, 5)});  // the WAL copy of id 4 wins
  testing::LogCapture logs(log::Level::Warn);
  TickReadStats stats;
  auto got = f.slices(0, UINT64_MAX, &stats);
  EXPECT_EQ(got, (Slices{{1}, {3, 4, 5}}));
  EXPECT_EQ(stats.visited_shards, 2u);
  auto recs = logs.records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].target, "footprint");
  EXPECT_EQ(recs[0].text, "[FPTRACE][TICK_SHARD] missing file=2024-05-01-12.qvt.zst — skip");
  EXPECT_EQ((*f.store.read_range(kBtc, kH + 2, kH + 2))[0].price_units, 70);
}

TEST(TickRead, ReadOnlyDayShardTakesEveryWalHourOfItsDay) {
  Fixture setup;
  setup.shards({{"2024-05-01", {tick(kH - kHourMs + 1, 1), tick(kH + 1, 2)}}});
  setup.wal(kH - kHourMs, {tick(kH - kHourMs + 2, 3)});
  setup.wal(kH, {tick(kH + 2, 4)});
  auto store = *TickStore::open(setup.dir.path() / "ticks", setup.clock, true);
  std::vector<std::vector<std::uint64_t>> got;
  auto stats = store.load_tick_shards(kBtc, 0, UINT64_MAX, nullptr, [&](std::span<const StoredTick> s) {
    got.push_back(ids({s.begin(), s.end()}));
    return TickVisit::Continue;
  });
  ASSERT_TRUE(stats);
  EXPECT_EQ(got, (Slices{{1, 3, 2, 4}}));
  EXPECT_EQ(stats->visited_shards, 1u);
}

TEST(TickRead, StopAndCancelEndTheWalkWithoutAnError) {
  Fixture f;
  f.shards({{"2024-05-01-11", {tick(kH - 2 * kHourMs + 1, 1)}}, {"2024-05-01-12", {tick(kH - kHourMs + 1, 2)}}});
  f.wal(kH, {tick(kH + 1, 3)});
  TickReadStats stats;
  EXPECT_EQ(f.slices(0, UINT64_MAX, &stats, nullptr, true), (Slices{{1}}));
  EXPECT_EQ(stats.visited_shards, 1u);

  CancelFlag cancel;
  cancel.cancel();
  EXPECT_EQ(f.slices(0, UINT64_MAX, &stats, &cancel), Slices{});
  EXPECT_EQ(stats.visited_shards, 0u);
  EXPECT_EQ(stats.disk_bytes + stats.decoded_ticks + stats.cache_hits, 0u);
  EXPECT_FALSE(stats.slowest_file);
}

TEST(TickRead, CollectedRangeIsOrderedAndKeepsDuplicates) {
  Fixture setup;
  // Listed out of time order, with a day shard repeating an hour's trade.
  setup.shards({{"2024-05-01-13", {tick(kH + 1, 3)}},
                {"2024-05-01", {tick(kH - kHourMs + 1, 1), tick(kH + 1, 3)}},
                {"2024-04-30-23", {tick(kH - 14 * kHourMs, 0)}}});
  auto store = *TickStore::open(setup.dir.path() / "ticks", setup.clock, true);
  EXPECT_EQ(ids(*store.read_range(kBtc, 0, UINT64_MAX)), (std::vector<std::uint64_t>{0, 1, 3, 3}));
  // An inverted range is empty, not an error.
  EXPECT_TRUE(store.read_range(kBtc, 10, 5)->empty());
}

// A file system whose reads of one file advance a fake clock.
class SlowFs : public FileSystem {
 public:
  testing::FakeClock* clock = nullptr;
  std::string slow_name;
  Clock::Duration step{};
  std::error_code before(FsOp op, const fs::path& path) override {
    if (op == FsOp::Open && path.filename() == slow_name) clock->advance(step);
    return {};
  }
};

TEST(TickRead, SlowShardWarningFromTwoHundredFiftyMilliseconds) {
  for (int ms : {249, 250}) {
    SlowFs sfs;
    Fixture f(false, sfs);
    sfs.clock = &f.clock;
    sfs.slow_name = "2024-05-01-12.qvt.zst";
    sfs.step = std::chrono::milliseconds(ms);
    f.shards({{"2024-05-01-12", {tick(kH - kHourMs + 1, 1), tick(kH - kHourMs + 2, 2)}}});
    testing::LogCapture logs(log::Level::Warn);
    TickReadStats stats;
    f.slices(0, UINT64_MAX, &stats);
    EXPECT_EQ(stats.slowest_file, "2024-05-01-12.qvt.zst");
    EXPECT_EQ(stats.slowest_ms, static_cast<ReadMillis>(ms));
    EXPECT_EQ(stats.decode_ms, static_cast<ReadMillis>(ms));
    auto bytes = fs::file_size(f.series() / "2024-05-01-12.qvt.zst");
    EXPECT_EQ(logs.contains(fmt::format(
                  "[FPTRACE][SLOW][TICK_SHARD] file=2024-05-01-12.qvt.zst bytes={} ticks=2 read=0ms decode=250ms total=250ms",
                  bytes)),
              ms == 250);
  }
}

TEST(TickCache, RepeatedReadsComeFromTheCacheAndSeeRewrites) {
  Fixture f;
  f.shards({{"2024-05-01-12", {tick(kH - kHourMs + 1, 1)}}});
  f.wal(kH, {tick(kH + 1, 2)});
  TickReadStats cold, warm;
  f.slices(0, UINT64_MAX, &cold);
  EXPECT_EQ(cold.cache_hits, 0u);
  EXPECT_EQ(cold.decoded_ticks, 2u);  // one shard tick, one WAL record
  EXPECT_EQ(f.slices(0, UINT64_MAX, &warm), (Slices{{1}, {2}}));
  EXPECT_EQ(warm.cache_hits, 2u);
  EXPECT_EQ(warm.wal_hits, 1u);
  EXPECT_EQ(warm.decoded_ticks, 0u);
  EXPECT_EQ(warm.cache_ticks, 2u);

  // A grown WAL and a back-filled shard are seen at once.
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 3, 3)}));
  ASSERT_TRUE(f.store.write_backfill(kBtc, {tick(kH - kHourMs + 2, 4)}));
  EXPECT_EQ(f.slices(0, UINT64_MAX, &warm), (Slices{{1, 4}, {2, 3}}));
  EXPECT_EQ(warm.cache_hits, 0u);
}

TEST(TickCache, ConcurrentLoadsOfOneShardDecodeItOnce) {
  Fixture f;
  std::vector<StoredTick> hour;
  for (std::uint64_t i = 0; i < 20000; ++i) hour.push_back(tick(kH - kHourMs + i, i + 1));
  f.shards({{"2024-05-01-12", hour}});
  auto path = f.series() / "2024-05-01-12.qvt.zst";
  std::vector<ShardLoad> loads(4);
  std::vector<std::thread> threads;
  for (auto& l : loads) threads.emplace_back([&] { l = *f.store.load_shard(path); });
  for (auto& t : threads) t.join();
  int decoded = 0;
  for (const auto& l : loads) {
    decoded += l.from_cache ? 0 : 1;
    EXPECT_EQ(l.ticks, loads[0].ticks);  // one shared list
  }
  EXPECT_EQ(decoded, 1);
}

TEST(TickCache, LeastRecentlyUsedEntryLeavesAcrossBothMaps) {
  Fixture f;
  auto& cache = f.store.cache();
  cache.set_budget(0);  // clamped to 16 MiB
  auto big = [](std::size_t n) { return std::make_shared<const std::vector<StoredTick>>(n, tick(kH, 1)); };
  const std::size_t quarter = TickStoreCache::kMinBudget / 40 / 4;
  f.wal(kH, {tick(kH + 1, 1)});
  cache.insert_shard("/a", big(2 * quarter), {1, 1});
  TickReadStats stats;
  ASSERT_TRUE(f.store.load_wal_hour(wal_path(f.series(), kH), kH, nullptr, stats));
  cache.insert_shard("/b", big(quarter), {1, 1});
  EXPECT_TRUE(cache.holds_shard("/a"));
  cache.insert_shard("/c", big(quarter + 1), {1, 1});  // over budget: the oldest goes
  EXPECT_FALSE(cache.holds_shard("/a"));
  EXPECT_TRUE(cache.holds_wal_view(wal_path(f.series(), kH)));
  EXPECT_TRUE(cache.holds_shard("/b") && cache.holds_shard("/c"));
  EXPECT_LE(cache.total_cost(), TickStoreCache::kMinBudget);
  cache.insert_shard("/huge", big(TickStoreCache::kMinBudget / 40 + 1), {1, 1});  // never kept
  EXPECT_FALSE(cache.holds_shard("/huge"));
  EXPECT_TRUE(cache.holds_shard("/c"));
}

TEST(TickCache, WalViewMergesOverItsBaseAndRebuildsForAnotherBase) {
  Fixture f;
  f.wal(kH, {tick(kH + 5, 2, 7), tick(kH + 1, 9)});
  auto path = wal_path(f.series(), kH);
  auto base = std::make_shared<const std::vector<StoredTick>>(std::vector<StoredTick>{tick(kH + 2, 1), tick(kH + 3, 2, 5)});
  TickReadStats stats;
  auto v = *f.store.load_wal_hour(path, kH, base, stats);
  EXPECT_EQ(ids(*v), (std::vector<std::uint64_t>{9, 1, 2}));
  EXPECT_EQ(v->back().price_units, 7);
  EXPECT_EQ(stats.wal_decoded, 2u);
  auto other = std::make_shared<const std::vector<StoredTick>>(*base);
  auto w = *f.store.load_wal_hour(path, kH, other, stats);
  EXPECT_EQ(stats.wal_hits, 0u);
  EXPECT_EQ(stats.wal_decoded, 4u);
  EXPECT_EQ(*w, *v);
  (void)f.store.load_wal_hour(path, kH, other, stats);
  EXPECT_EQ(stats.wal_hits, 1u);

  // A file cut inside its header holds nothing committed: the view is the base.
  auto cut = wal_path(f.series(), kH - kHourMs);
  std::ofstream(cut, std::ios::binary) << "QV";
  EXPECT_EQ(**f.store.load_wal_hour(cut, kH - kHourMs, base, stats), *base);

  // A torn tail is never read; a bad hour is an error and leaves no view.
  std::ofstream(path, std::ios::app) << "xyz";
  EXPECT_EQ((*f.store.load_wal_hour(path, kH, nullptr, stats))->size(), 2u);
  auto moved = wal_path(f.series(), kH + kHourMs);
  fs::copy_file(path, moved);
  auto bad = f.store.load_wal_hour(moved, kH + kHourMs, nullptr, stats);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "corrupt chunk: tick WAL record crosses its UTC hour");
  EXPECT_FALSE(f.store.cache().holds_wal_view(moved));
}

}  // namespace
}  // namespace qv::storage
