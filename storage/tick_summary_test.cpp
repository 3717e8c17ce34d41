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
  fs::path series(const InstrumentKey& k = kBtc) const { return store.tick_series_dir(k); }

  void shards(const std::vector<std::pair<std::string, std::vector<StoredTick>>>& list,
              const InstrumentKey& k = kBtc) {
    fs::create_directories(series(k));
    TickSeriesIndex idx;
    idx.key = k;
    idx.retention_days = 7;
    for (const auto& [id, ticks] : list) {
      auto name = id + ".qvt.zst";
      ASSERT_TRUE(write_tick_chunk_file(series(k) / name, ticks));
      std::uint64_t a = ticks.empty() ? 0 : ticks.front().time_ms, b = ticks.empty() ? 0 : ticks.back().time_ms;
      idx.shards.push_back({id, a, b, static_cast<std::uint32_t>(ticks.size()), name, fs::file_size(series(k) / name)});
    }
    ASSERT_TRUE(TickSeriesIndex::write(idx, series(k) / "index.bin"));
  }
};

using Hours = std::vector<std::uint64_t>;

TEST(TickSummary, SeriesWithoutFolderHoldsNothing) {
  Fixture f;
  EXPECT_FALSE(*f.store.series_info(kBtc));
  EXPECT_EQ(*f.store.missing_hours(kBtc, {kH, kH}), (Hours{kH, kH}));
  EXPECT_FALSE(*f.store.has_hour(kBtc, kH));
  EXPECT_FALSE(*f.store.has_ticks_in_range(kBtc, 0, UINT64_MAX));
  EXPECT_TRUE(f.store.list_series()->empty());
  EXPECT_FALSE(*f.store.latest_trade_id(kBtc));
}

TEST(TickSummary, LiveWalIsSummarisedButNotStored) {
  Fixture f;
  ASSERT_TRUE(f.store.append_live(kBtc, {tick(kH + 3, 1), tick(kH + 7, 2)}));
  auto info = **f.store.series_info(kBtc);
  ASSERT_EQ(info.shards.size(), 1u);
  EXPECT_EQ(info.shards[0].day_id, fmt::format("wal:{}", kH));
  EXPECT_EQ(info.shards[0].file_name, fmt::format("active-{}.qvw", kH));
  EXPECT_EQ(info.shards[0].bytes, 4u + 2 * 33);
  EXPECT_EQ(info.first_ms, kH + 3);
  EXPECT_EQ(info.last_ms, kH + 7);
  EXPECT_EQ(info.total_ticks, 2u);
  EXPECT_EQ(info.total_bytes, 70u);
  EXPECT_EQ(*f.store.missing_hours(kBtc, {kH}), Hours{kH});
  EXPECT_TRUE(*f.store.has_ticks_in_range(kBtc, kH, kH));
  EXPECT_FALSE(fs::exists(f.series() / "index.bin"));

  // A WAL with a torn record only: no summary entry, yet the hour may hold ticks.
  std::ofstream(wal_path(f.series(), kH), std::ios::trunc | std::ios::binary) << "QVW1" << std::string(10, '\0');
  EXPECT_TRUE((*f.store.series_info(kBtc))->shards.empty());
  EXPECT_TRUE(*f.store.has_ticks_in_range(kBtc, kH + kHourMs - 1, kH + kHourMs));
  EXPECT_FALSE(*f.store.has_ticks_in_range(kBtc, kH + kHourMs, kH + 2 * kHourMs));
}

TEST(TickSummary, CoverageOfSealedEmptyLegacyAndDeletedShards) {
  Fixture f;
  const std::uint64_t day = kH - 13 * kHourMs;  // 2024-05-01 00:00
  const std::uint64_t next = day + 24 * kHourMs;
  f.shards({{"2024-05-01", {tick(day + 1, 1), tick(day + 23 * kHourMs, 2)}},
            {"2024-05-02-00", {}},
            {"2024-05-02-01", {tick(next + kHourMs + 1, 3)}},
            {"2024-05-02-02", {tick(next + 2 * kHourMs + 1, 4)}}});
  fs::remove(f.series() / "2024-05-02-02.qvt.zst");
  Hours asked = {day, day + 23 * kHourMs, next, next + kHourMs, next + 2 * kHourMs, next + 3 * kHourMs, day};
  EXPECT_EQ(*f.store.missing_hours(kBtc, asked), (Hours{next + 2 * kHourMs, next + 3 * kHourMs}));
  EXPECT_FALSE(*f.store.has_ticks_in_range(kBtc, next, next + kHourMs - 1));  // sealed empty
  EXPECT_FALSE(*f.store.has_ticks_in_range(kBtc, next + 2 * kHourMs, next + 3 * kHourMs));  // file gone
  EXPECT_TRUE(*f.store.has_ticks_in_range(kBtc, next + kHourMs + 1, next + kHourMs + 1));
  EXPECT_FALSE(*f.store.has_ticks_in_range(kBtc, next + kHourMs + 1, next + kHourMs));
}

TEST(TickSummary, ListingKeepsOnlySeriesWithAnIndexInKeyOrder) {
  Fixture f;
  const InstrumentKey ada{Exchange::BinanceLinear, "ADAUSDT"};
  const InstrumentKey spot{Exchange::BinanceSpot, "ZZZ"};
  for (const auto& k : {kBtc, ada, spot}) f.shards({{"2024-05-01-12", {tick(kH - 5, 1)}}}, k);
  fs::create_directories(f.store.root() / "not a series");
  fs::create_directories(f.store.tick_series_dir({Exchange::BinanceLinear, "ETHUSDT"}));  // no index
  std::ofstream(f.store.root() / "loose.txt") << "x";
  auto listed = *f.store.list_series();
  std::vector<std::string> keys;
  for (const auto& s : listed) keys.push_back(s.key.fmt());
  std::vector<InstrumentKey> want = {ada, kBtc, spot};
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.fmt() < b.fmt(); });
  ASSERT_EQ(listed.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listed[i].key, want[i]);
  EXPECT_EQ(listed[0].retention_days, 7u);
  EXPECT_EQ(listed[0].total_ticks, 1u);
  EXPECT_EQ(listed[0].total_bytes, listed[0].shards[0].bytes);
}

TEST(TickSummary, LatestTradeIdComesFromTheNewestShardAndTheWals) {
  Fixture f;
  f.shards({{"2024-05-01-11", {tick(kH - 2 * kHourMs + 1, 500)}},
            {"2024-05-01-12", {tick(kH - 10, 99), tick(kH - 5, 100), tick(kH - 5, 0)}}});
  EXPECT_EQ(*f.store.latest_trade_id(kBtc), 100u);
  fs::create_directories(f.series());
  ASSERT_TRUE(append_wal_batch(f.series(), kH, {tick(kH + 1, 9), tick(kH + 1, 7), tick(kH + 1, 0)}));
  EXPECT_EQ(*f.store.latest_trade_id(kBtc), 9u);
  ASSERT_TRUE(append_wal_batch(f.series(), kH, {tick(kH + 2, 101)}));
  EXPECT_EQ(*f.store.latest_trade_id(kBtc), 101u);

  Fixture g;
  g.shards({{"2024-05-01-12", {tick(kH - 10, 0)}}});
  EXPECT_FALSE(*g.store.latest_trade_id(kBtc));
}

TEST(TickSummary, AuditSortsHoursIntoVerifiedFailedAndMissing) {
  Fixture f;
  const std::uint64_t a = kH - 3 * kHourMs, b = kH - 2 * kHourMs, c = kH - kHourMs;
  f.shards({{"2024-05-01-10", {tick(a + 1, 1), tick(a + 2, 2)}},
            {"2024-05-01-11", {tick(b + 1, 5), tick(b + 2, 7)}},
            {"2024-05-01-12", {tick(c + 1, 1)}}});
  fs::remove(f.series() / "2024-05-01-12.qvt.zst");
  TickHourAudit audit;
  audit.require_contiguous = true;
  ASSERT_TRUE(f.store.audit_hours(kBtc, {a, b, c, kH}, audit));
  ASSERT_EQ(audit.verified.size(), 1u);
  EXPECT_EQ(audit.verified.at(a).tick_count, 2u);
  ASSERT_EQ(audit.failures.size(), 1u);
  EXPECT_EQ(audit.failures[0], std::make_pair(b, std::string("non-contiguous aggTradeId range")));
  EXPECT_EQ(audit.missing, (Hours{b, c, kH}));

  TickHourAudit untouched;
  auto r = f.store.audit_hours(kBtc, {a, a + 1}, untouched);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "corrupt chunk: tick audit contains an unaligned hour");
  EXPECT_TRUE(untouched.verified.empty() && untouched.missing.empty());

  TickHourAudit none;
  ASSERT_TRUE(f.store.audit_hours({Exchange::BinanceLinear, "ETHUSDT"}, {a, b}, none));
  EXPECT_EQ(none.missing, (Hours{a, b}));
}

}  // namespace
}  // namespace qv::storage
