#include "storage/chunk.hpp"
#include "storage/metric_store.hpp"
#include "storage/fs_test_support.hpp"

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

constexpr std::uint64_t kMon = 1706486400000ULL;  // 2024-01-29 00:00 UTC, Monday of 2024-W05
constexpr std::uint64_t kMin = 60'000;
const MetricSeriesKey kOi{Exchange::BinanceLinear, "BTCUSDT", MetricKind::Oi, "5m"};
const MetricSeriesKey kDelta{Exchange::BinanceLinear, "BTCUSDT", MetricKind::Delta, "1m"};

StoredMetricPoint pt(std::uint64_t t, double v = 1) { return {t, v, 0, 0, {}}; }
StoredMetricPoint candle(std::uint64_t t, double v, DeltaOhlcSource src, std::uint64_t trades = 0) {
  StoredDeltaOhlc c;
  c.source = src;
  c.trade_count = trades;
  return {t, v, 0, 0, c};
}

std::vector<std::uint64_t> times(const std::vector<StoredMetricPoint>& ps) {
  std::vector<std::uint64_t> out;
  for (const auto& p : ps) out.push_back(p.time_ms);
  return out;
}

void put_file(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string chunk_with(std::uint32_t version, auto&& write_records) {
  Writer w(64);
  w.u32(version);
  write_records(w);
  return *compress_chunk("QVM1", w.take());
}

struct Fixture {
  testing::TempDir dir;
  testing::FakeClock clock{1'700'000'000'000};
  MetricStore store = *MetricStore::open(dir.path() / "metrics", clock);
  fs::path series(const MetricSeriesKey& k = kOi) const { return store.series_dir(k); }
  double value_at(const MetricSeriesKey& k, std::uint64_t t) const { return store.read_range(k, t, t)->at(0).v0; }
};

TEST(MetricStore, WritesWeeksAndReplacesEqualTimes) {
  Fixture f;
  EXPECT_EQ(*f.store.write(kOi, {}), 0u);
  EXPECT_FALSE(fs::exists(f.series()));
  const std::uint64_t dec30 = 1735516800000ULL;  // 2024-12-30, ISO week 2025-W01
  ASSERT_EQ(*f.store.write(kOi, {pt(kMon, 1), pt(kMon + kMin, 2), pt(dec30)}), 3u);
  EXPECT_TRUE(fs::exists(f.series() / "2024-W05.qvm.zst"));
  EXPECT_TRUE(fs::exists(f.series() / "2025-W01.qvm.zst"));
  EXPECT_EQ(*f.store.write(kOi, {pt(kMon, 5)}), 2u);
  EXPECT_EQ(f.value_at(kOi, kMon), 5);
  EXPECT_EQ(times(*f.store.read_range(kOi, 0, UINT64_MAX)), (std::vector<std::uint64_t>{kMon, kMon + kMin, dec30}));
  auto s = **f.store.summary(kOi);
  EXPECT_EQ(s.total_points, 3u);
  EXPECT_EQ(s.first_ms, kMon);
  EXPECT_EQ(s.last_ms, dec30);
  EXPECT_FALSE(*f.store.summary(kDelta));
  EXPECT_TRUE(f.store.read_range(kDelta, 0, UINT64_MAX)->empty());
}

// Which of a stored and a new delta point at one time survives.
TEST(MetricStore, DeltaSourcePriority) {
  using S = DeltaOhlcSource;
  struct Case {
    StoredMetricPoint stored, incoming;
    bool replaced;
  } cases[] = {
      {candle(0, 1, S::Tick, 5), candle(0, 2, S::LegacyUnknown), false},
      {candle(0, 1, S::Tick, 5), candle(0, 2, S::KlineFallback), false},
      {candle(0, 1, S::Tick, 5), pt(0, 2), false},
      {candle(0, 1, S::Tick, 5), candle(0, 2, S::Tick, 4), false},
      {candle(0, 1, S::Tick, 5), candle(0, 2, S::Tick, 5), true},
      {candle(0, 1, S::LegacyUnknown), pt(0, 2), true},
      {pt(0, 1), pt(0, 2), true},
      {candle(0, 1, S::LegacyUnknown), candle(0, 2, S::KlineFallback), false},
      {pt(0, 1), candle(0, 2, S::KlineFallback), false},
      {candle(0, 1, S::KlineFallback), candle(0, 2, S::KlineFallback), true},
      {candle(0, 1, S::KlineFallback), pt(0, 2), true},
  };
  int i = 0;
  for (auto c : cases) {
    Fixture f;
    c.stored.time_ms = c.incoming.time_ms = kMon;
    ASSERT_TRUE(f.store.write(kDelta, {c.stored}));
    ASSERT_TRUE(f.store.write(kDelta, {c.incoming}));
    EXPECT_EQ(f.value_at(kDelta, kMon), c.replaced ? 2 : 1) << "case " << i;
    ++i;
  }
}

TEST(MetricChunk, DecodeVersionsAndFailures) {
  auto v1 = chunk_with(1, [](Writer& w) {
    w.u64(1);
    w.u64(kMon);
    w.f64(1.5);
    w.f64(2);
    w.f64(3);
  });
  auto c = *MetricChunk::decode(v1);
  EXPECT_EQ(c.version, 2u);
  ASSERT_EQ(c.points.size(), 1u);
  EXPECT_EQ(c.points[0], (StoredMetricPoint{kMon, 1.5, 2, 3, {}}));

  struct Case {
    std::string bytes, error;
  } cases[] = {
      {"QVM1abc", "corrupt chunk: metric chunk too small"},
      {"QVMXabcdefgh", "corrupt chunk: bad metric chunk magic"},
      {*compress_chunk("QVM1", "ab"), "corrupt chunk: metric chunk payload too small"},
      {chunk_with(7, [](Writer& w) { encode_list(w, std::vector{pt(kMon)}); }),
       "corrupt chunk: unsupported metric chunk version 7"},
      {chunk_with(7, [](Writer& w) { w.u64(3); }), "bincode: unexpected end of input"},
  };
  for (const auto& k : cases) {
    auto r = MetricChunk::decode(k.bytes);
    ASSERT_FALSE(r) << k.error;
    EXPECT_EQ(r.error().to_string(), k.error);
  }
}

TEST(MetricStore, UndecodableWeekIsQuarantinedAndRebuilt) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kOi, {pt(kMon)}));
  put_file(f.series() / "2024-W05.qvm.zst", "QVMXgarbage");
  testing::LogCapture logs;
  ASSERT_EQ(*f.store.write(kOi, {pt(kMon + kMin)}), 1u);
  EXPECT_TRUE(fs::exists(f.series() / "2024-W05.qvm.zst.corrupt-1700000000000"));
  EXPECT_TRUE(logs.contains("quarantined as"));
  EXPECT_EQ(times(*f.store.read_range(kOi, 0, UINT64_MAX)), std::vector<std::uint64_t>{kMon + kMin});

  // Version-1 chunks are rewritten as version 2 by the next write.
  put_file(f.series() / "2024-W05.qvm.zst", chunk_with(1, [](Writer& w) {
             w.u64(1);
             w.u64(kMon);
             w.f64(4);
             w.f64(0);
             w.f64(0);
           }));
  ASSERT_EQ(*f.store.write(kOi, {pt(kMon + 2 * kMin)}), 2u);
  auto bytes = *real_fs().read_file(f.series() / "2024-W05.qvm.zst", 1 << 20);
  EXPECT_EQ(decompress_frame(bytes.substr(4))->at(0), 2);
}

// Read failures that are not corruption never cost stored points: the write
// fails, and so does a write whose quarantine rename fails.
TEST(MetricStore, IoErrorsFailTheWriteAndKeepTheChunk) {
  testing::TempDir dir;
  testing::FakeClock clock{5};
  test_support::ScriptedFs sfs;
  auto store = *MetricStore::open(dir.path(), clock, sfs);
  ASSERT_TRUE(store.write(kOi, {pt(kMon)}));
  auto chunk = store.series_dir(kOi) / "2024-W05.qvm.zst";
  sfs.fails = [&](FsOp op, const fs::path& p) { return op == FsOp::Read && p == chunk; };
  auto r = store.write(kOi, {pt(kMon + kMin)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_io());

  put_file(chunk, "QVMXgarbage");
  sfs.fails = [](FsOp op, const fs::path&) { return op == FsOp::Rename; };
  EXPECT_FALSE(store.write(kOi, {pt(kMon + kMin)}));
  sfs.fails = nullptr;
  EXPECT_EQ(*real_fs().read_file(chunk, 100), "QVMXgarbage");
}

TEST(MetricStore, ReadRangeFailsForAListedChunkThatIsGone) {
  Fixture f;
  ASSERT_TRUE(f.store.write(kOi, {pt(kMon)}));
  fs::remove(f.series() / "2024-W05.qvm.zst");
  auto r = f.store.read_range(kOi, 0, UINT64_MAX);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_io());
}

TEST(FillMetricSteps, RepeatsPointsOnTheStepGrid) {
  EXPECT_TRUE(fill_metric_steps({}, 60, 1000).empty());
  EXPECT_TRUE(fill_metric_steps({pt(5)}, 0, 1000).empty());
  // Sorted, first of equal times kept, repeated up to the next point's step.
  auto out = fill_metric_steps({pt(250, 2), pt(70, 1), pt(70, 9)}, 60, 250);
  EXPECT_EQ(times(out), (std::vector<std::uint64_t>{60, 120, 180, 240}));
  EXPECT_EQ(out[0].v0, 1);
  EXPECT_EQ(out[3].v0, 2);
  // Two points inside one step: one emission at that step.
  EXPECT_EQ(times(fill_metric_steps({pt(61), pt(62)}, 60, 62)), std::vector<std::uint64_t>{60});
  // A run that would pass the u64 range ends there.
  auto top = fill_metric_steps({pt(UINT64_MAX - 5)}, 4, UINT64_MAX);
  EXPECT_EQ(times(top), std::vector<std::uint64_t>{UINT64_MAX - 7});
}

TEST(MetricStore, AppendPointFillsMinutesSinceTheLastPoint) {
  Fixture f;
  const std::uint64_t t0 = kMon + 10 * kMin + 7;
  ASSERT_EQ(*f.store.append_point(kOi, pt(t0, 1), 86'400'000, kMin), 1u);
  EXPECT_EQ(times(*f.store.read_range(kOi, 0, UINT64_MAX)), std::vector<std::uint64_t>{kMon + 10 * kMin});
  ASSERT_TRUE(f.store.append_point(kOi, pt(t0 + 3 * kMin, 2), 86'400'000, kMin));
  auto all = *f.store.read_range(kOi, 0, UINT64_MAX);
  EXPECT_EQ(times(all), (std::vector<std::uint64_t>{kMon + 10 * kMin, kMon + 11 * kMin, kMon + 12 * kMin,
                                                    kMon + 13 * kMin}));
  EXPECT_EQ(all[2].v0, 1);
  EXPECT_EQ(all[3].v0, 2);

  // A damaged chunk counts as no previous point; the write moves it aside.
  put_file(f.series() / "2024-W05.qvm.zst", "QVMXgarbage");
  ASSERT_TRUE(f.store.append_point(kOi, pt(t0 + 5 * kMin, 3), 86'400'000, kMin));
  EXPECT_EQ(times(*f.store.read_range(kOi, 0, UINT64_MAX)), std::vector<std::uint64_t>{kMon + 15 * kMin});
}

TEST(MetricStore, WeekCompleteNeedsEveryStep) {
  Fixture f;
  std::vector<StoredMetricPoint> week;
  for (std::uint64_t i = 0; i < 10080; ++i) week.push_back(pt(kMon + i * kMin));
  auto hole = week;
  hole.erase(hole.begin() + 5000);
  const MetricSeriesKey other{Exchange::BinanceLinear, "ETHUSDT", MetricKind::Oi, "1m"};
  ASSERT_TRUE(f.store.write(kOi, week));
  ASSERT_TRUE(f.store.write(other, hole));
  EXPECT_TRUE(f.store.week_complete(kOi, "2024-W05", kMin));
  EXPECT_TRUE(f.store.week_complete(kOi, "+2024-W+5", kMin) == false);  // id must match the entry exactly
  EXPECT_FALSE(f.store.week_complete(other, "2024-W05", kMin));
  for (std::string_view bad : {"2024-05", "x-W05", "2024-W", "1969-W10", "2024-W54"})
    EXPECT_FALSE(f.store.week_complete(kOi, bad, kMin)) << bad;
  ASSERT_TRUE(f.store.write(other, {pt(kMon + 5000 * kMin)}));
  EXPECT_TRUE(f.store.week_complete(other, "2024-W05", kMin));
}

TEST(MetricStore, ImportWeekMergesUnderTheGivenName) {
  Fixture f;
  auto empty = chunk_with(2, [](Writer& w) { w.u64(0); });
  EXPECT_EQ(*f.store.import_week(kOi, "2024-W05", empty), 0u);
  EXPECT_FALSE(fs::exists(f.series()));
  EXPECT_FALSE(f.store.import_week(kOi, "2024-W05", "QVM1bad!"));
  ASSERT_TRUE(f.store.write(kOi, {pt(kMon, 1)}));
  auto bytes = chunk_with(2, [](Writer& w) { encode_list(w, std::vector{pt(kMon, 7), pt(kMon + kMin, 8)}); });
  EXPECT_EQ(*f.store.import_week(kOi, "2024-W05", bytes), 2u);
  EXPECT_EQ(f.value_at(kOi, kMon), 7);
  EXPECT_FALSE(f.store.import_week(kOi, "../x", bytes));
}

TEST(MetricStore, ClearReturnsTheBytesItRemoved) {
  Fixture f;
  EXPECT_EQ(*f.store.clear(), 0u);
  ASSERT_TRUE(f.store.write(kOi, {pt(kMon)}));
  auto expect = fs::file_size(f.series() / "index.bin") + fs::file_size(f.series() / "2024-W05.qvm.zst");
  EXPECT_EQ(*f.store.clear(), expect);
  EXPECT_TRUE(fs::exists(f.store.root()));
  EXPECT_FALSE(fs::exists(f.series()));
  fs::remove_all(f.store.root());
  EXPECT_EQ(*f.store.clear(), 0u);
  EXPECT_TRUE(fs::exists(f.store.root()));
}

}  // namespace
}  // namespace qv::storage
