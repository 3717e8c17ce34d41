#include "app/storage_runtime/storage_runtime.hpp"

#include "base/runtime.hpp"
#include "storage/footprint_folder.hpp"
#include "storage/hour_stores.hpp"
#include "storage/kline_store.hpp"
#include "storage/metric_store.hpp"
#include "storage/tick_store.hpp"
#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using market::Exchange;
using market::Timeframe;
using storage::SeriesKey;

constexpr std::uint64_t kDayMs = 86'400'000;
constexpr std::string_view kTarget = "app::storage_runtime";

std::vector<std::string> lines_of(const testing::LogCapture& logs, std::string_view target) {
  std::vector<std::string> out;
  for (const auto& r : logs.records()) {
    if (r.target == target) out.push_back(r.text);
  }
  return out;
}

class StorageRuntimeTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path data = dir.path() / "data";
  testing::FakeClock clock;
  Runtime runtime{RuntimeOptions{.name = "stores", .worker_threads = 1, .blocking_threads = 1}};
  RuntimeHandle handle{runtime};

  std::vector<std::string> folders(const fs::path& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(StorageRuntimeTest, FixtureModeOpensAndCreatesNothing) {
  DataAdminSettings settings;
  settings.tick_retention_days = 9;
  const StorageRuntime stores =
      open_local_stores(FixtureScenario::FootprintDemo, handle, settings, data, std::nullopt,
                        /*shared_core_window=*/false, clock);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(stores.root, data);
  EXPECT_EQ(stores.settings, settings);
  EXPECT_FALSE(stores.kline_store || stores.footprint_store || stores.tick_store || stores.shared_tick_store ||
               stores.metric_store || stores.ob_store || stores.liquidation_store);
}

TEST_F(StorageRuntimeTest, JoinedWindowOpensOnlyTheMainTicksReadOnlyWhenTheyExist) {
  const fs::path cache_root = dir.path() / "window";
  StorageRuntime none = open_local_stores(std::nullopt, handle, {}, data, cache_root, /*shared_core_window=*/true, clock);
  EXPECT_FALSE(none.shared_tick_store);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(cache_root));

  fs::create_directories(data / "ticks");
  DataAdminSettings settings;
  settings.tick_retention_days = 0;
  testing::LogCapture logs;
  StorageRuntime joined = open_local_stores(std::nullopt, handle, settings, data, cache_root, true, clock);
  ASSERT_TRUE(joined.shared_tick_store);
  EXPECT_TRUE(joined.shared_tick_store->read_only());
  EXPECT_EQ(joined.shared_tick_store->root(), data / "ticks");
  EXPECT_EQ(joined.shared_tick_store->retention_days(), 1u);
  EXPECT_FALSE(joined.tick_store || joined.kline_store || joined.footprint_store || joined.metric_store ||
               joined.ob_store || joined.liquidation_store);
  EXPECT_EQ(joined.root, cache_root);
  EXPECT_EQ(folders(data), std::vector<std::string>{"ticks"});
  EXPECT_FALSE(fs::exists(cache_root));
  EXPECT_TRUE(lines_of(logs, kTarget).empty());
}

TEST_F(StorageRuntimeTest, NormalStartOpensTheSixStoresInOrder) {
  DataAdminSettings settings;
  settings.tick_retention_days = 0;  // counted as 1
  settings.kline_retention.h4 = 12;
  testing::LogCapture logs;
  StorageRuntime stores = open_local_stores(std::nullopt, handle, settings, data, std::nullopt, false, clock);
  EXPECT_EQ(folders(data),
            (std::vector<std::string>{"footprints", "klines", "liquidations", "metrics", "order_books", "ticks"}));
  const std::string root = data.string();
  EXPECT_EQ(lines_of(logs, kTarget),
            (std::vector<std::string>{"kline storage: " + root + "/klines", "footprint storage: " + root + "/footprints",
                                      "tick storage: " + root + "/ticks (retention 1d)",
                                      "metric storage: " + root + "/metrics",
                                      "OB storage: " + root + "/order_books (sampling 1m, retention 7d)",
                                      "liquidation storage: " + root + "/liquidations"}));
  ASSERT_TRUE(stores.kline_store && stores.footprint_store && stores.tick_store && stores.metric_store &&
              stores.ob_store && stores.liquidation_store);
  EXPECT_EQ(stores.kline_store->retention(), settings.kline_retention);
  EXPECT_EQ(stores.tick_store->retention_days(), 1u);
  EXPECT_FALSE(stores.tick_store->read_only());
  EXPECT_EQ(stores.ob_store->retention_days(), 7u);
  EXPECT_TRUE(fs::exists(data / "footprints" / "aggregation-version"));
  EXPECT_FALSE(stores.shared_tick_store);
}

TEST_F(StorageRuntimeTest, AStoreThatCannotOpenLeavesOnlyItsSlotEmpty) {
  fs::create_directories(data);
  std::ofstream(data / "klines") << "not a folder";
  std::ofstream(data / "order_books") << "not a folder";
  testing::LogCapture logs(log::Level::Warn);
  StorageRuntime stores = open_local_stores(std::nullopt, handle, {}, data, std::nullopt, false, clock);
  EXPECT_FALSE(stores.kline_store);
  EXPECT_FALSE(stores.ob_store);
  EXPECT_TRUE(stores.footprint_store && stores.tick_store && stores.metric_store && stores.liquidation_store);
  const auto warnings = lines_of(logs, kTarget);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].rfind("kline storage unavailable (" + (data / "klines").string() + "): io: ", 0), 0u)
      << warnings[0];
  EXPECT_EQ(warnings[1].rfind("OB storage unavailable (" + (data / "order_books").string() + "): io: ", 0), 0u)
      << warnings[1];
}

TEST_F(StorageRuntimeTest, ReopensReplaceTheirSlotAndLeaveOldHandlesWorking) {
  StorageRuntime stores = open_local_stores(std::nullopt, handle, {}, data, dir.path() / "root", false, clock);
  ASSERT_TRUE(stores.kline_store);
  const auto old_klines = stores.kline_store;
  const SeriesKey key{Exchange::BybitLinear, "SOLUSDT", Timeframe::M1};
  ASSERT_TRUE(old_klines->write(key, {storage::StoredBar{60'000, 1, 1, 1, 1, 0, 0}}));

  // The user clears the klines: the folder goes, the slot is reopened.
  fs::remove_all(dir.path() / "root" / "klines");
  stores.reopen_kline_store(handle);
  ASSERT_TRUE(stores.kline_store);
  EXPECT_NE(stores.kline_store, old_klines);
  EXPECT_EQ(stores.kline_store->retention(), stores.settings.kline_retention);
  EXPECT_TRUE(fs::exists(dir.path() / "root" / "klines"));
  EXPECT_TRUE(old_klines->list_series()) << "a job holding the old handle goes on";

  stores.settings.tick_retention_days = 40;
  stores.reopen_tick_store();
  ASSERT_TRUE(stores.tick_store);
  EXPECT_EQ(stores.tick_store->retention_days(), 40u);

  std::ofstream(dir.path() / "root" / "footprints" / "aggregation-version") << "1";
  fs::create_directories(dir.path() / "root" / "footprints" / "day");
  stores.reopen_footprint_store();
  ASSERT_TRUE(stores.footprint_store);
  EXPECT_FALSE(fs::exists(dir.path() / "root" / "footprints" / "day"));

  // A reopen that fails empties the slot and says why.
  testing::LogCapture logs(log::Level::Warn);
  fs::remove_all(dir.path() / "root" / "ticks");
  std::ofstream(dir.path() / "root" / "ticks") << "x";
  stores.reopen_tick_store();
  EXPECT_FALSE(stores.tick_store);
  ASSERT_EQ(lines_of(logs, kTarget).size(), 1u);
  EXPECT_EQ(lines_of(logs, kTarget)[0].rfind("reopen tick store: io: ", 0), 0u);
}

TEST_F(StorageRuntimeTest, AppliedSettingsReachBothTickSlotsAndTheKlineStore) {
  StorageRuntime stores = open_local_stores(std::nullopt, handle, {}, data, std::nullopt, false, clock);
  ASSERT_TRUE(stores.tick_store);
  stores.shared_tick_store = std::make_shared<storage::TickStore>(*storage::TickStore::open(data / "ticks", system_clock(), true));
  DataAdminSettings next;
  next.tick_retention_days = 0;
  next.kline_retention.m1 = 2;
  next.tick_allowlist = {"SOLUSDT"};
  apply_data_admin_settings(stores, handle, next);
  EXPECT_EQ(stores.tick_store->retention_days(), 1u);
  EXPECT_EQ(stores.shared_tick_store->retention_days(), 1u);
  EXPECT_EQ(stores.kline_store->retention().m1, 2u);
  EXPECT_EQ(stores.settings, next);
}

// A kline store holding, per series, one bar 60 days old and one a day old.
class KlinePruneTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  storage::KlineStore store = *storage::KlineStore::open(dir.path() / "klines");
  testing::FakeClock clock;
  DataAdminSettings settings;

  void add(const SeriesKey& key, std::initializer_list<std::uint64_t> times) {
    std::vector<storage::StoredBar> bars;
    for (std::uint64_t t : times) bars.push_back({market::floor_time(key.timeframe, t), 1, 1, 1, 1, 1, 0});
    ASSERT_TRUE(store.write(key, bars));
  }

  std::uint64_t shards(const SeriesKey& key) { return (*store.series_info(key))->shard_count; }
};

TEST_F(KlinePruneTest, EachSeriesFollowsItsTimeframesDaysUnlessAllowlisted) {
  const auto now = static_cast<std::uint64_t>(clock.unix_millis());
  const SeriesKey m3{Exchange::BybitLinear, "SOLUSDT", Timeframe::M3};
  const SeriesKey h8{Exchange::BybitLinear, "SOLUSDT", Timeframe::H8};
  const SeriesKey h12{Exchange::BybitLinear, "SOLUSDT", Timeframe::H12};
  const SeriesKey s30{Exchange::BybitLinear, "SOLUSDT", Timeframe::S30};
  const SeriesKey m15{Exchange::BybitLinear, "SOLUSDT", Timeframe::M15};
  const SeriesKey listed{Exchange::BinanceLinear, "BTCUSDT", Timeframe::M3};
  for (const SeriesKey& key : {m3, h8, h12, s30, m15, listed}) add(key, {now - 60 * kDayMs, now - kDayMs});
  ASSERT_EQ(shards(m3), 2u);
  store.set_retention({/*m1=*/100, /*m5=*/30, /*m15=*/0, /*h1=*/0, /*h4=*/30, /*d1=*/0});
  settings.tick_allowlist = {"BTCUSDT"};

  auto removed = prune_kline_retention(store, settings, clock);
  ASSERT_TRUE(removed) << removed.error().to_string();
  EXPECT_EQ(*removed, 3u);
  EXPECT_EQ(shards(m3), 1u) << "M3 follows m5";
  EXPECT_EQ(shards(h8), 1u) << "H8 follows h4";
  EXPECT_EQ(shards(h12), 1u) << "H12 follows h4";
  EXPECT_EQ(shards(s30), 2u) << "S30 follows m1";
  EXPECT_EQ(shards(m15), 2u) << "0 days keeps the series whole";
  EXPECT_EQ(shards(listed), 2u) << "allowlisted instruments are never pruned";
}

TEST_F(KlinePruneTest, TheCutoffStopsAtTheEpoch) {
  clock.set_unix_millis(kDayMs);  // 1970-01-02: less than three days since the epoch
  const SeriesKey key{Exchange::BybitLinear, "SOLUSDT", Timeframe::M1};
  add(key, {0});
  store.set_retention({3, 0, 0, 0, 0, 0});
  auto removed = prune_kline_retention(store, settings, clock);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 0u);
  EXPECT_EQ(shards(key), 1u);
}

TEST_F(KlinePruneTest, TheJobLogsWhatItRemoved) {
  Runtime runtime{RuntimeOptions{.name = "prune", .worker_threads = 1, .blocking_threads = 1}};
  const auto now = static_cast<std::uint64_t>(system_clock().unix_millis());
  const SeriesKey key{Exchange::BybitLinear, "SOLUSDT", Timeframe::M1};
  add(key, {now - 60 * kDayMs, now - 50 * kDayMs});
  store.set_retention({1, 0, 0, 0, 0, 0});
  testing::LogCapture logs;
  spawn_kline_prune(RuntimeHandle(runtime), std::make_shared<storage::KlineStore>(store), settings, system_clock());
  EXPECT_TRUE(logs.wait_for_text("kline prune removed "));
  const auto lines = lines_of(logs, "app::kline_history");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "kline prune removed 2 week shards");

  // A listing failure is logged as a warning.
  fs::create_directories(dir.path() / "klines" / "BybitLinear__XRPUSDT__M1");
  std::ofstream(dir.path() / "klines" / "BybitLinear__XRPUSDT__M1" / "index.bin") << "garbage";
  logs.clear();
  spawn_kline_prune(RuntimeHandle(runtime), std::make_shared<storage::KlineStore>(store), settings, system_clock());
  EXPECT_TRUE(logs.wait_for_text("kline prune: "));
}

}  // namespace
}  // namespace qv::app
