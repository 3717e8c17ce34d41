#include "app/history/order_book_cache.hpp"

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using storage::StoredObSample;

constexpr std::uint64_t kHour = 3'600'000;
constexpr std::uint64_t kBase = 1'704'110'400'000;  // an hour start

StoredObSample sample(std::uint64_t time_ms, double mid) {
  StoredObSample s;
  s.time_ms = time_ms;
  s.source_time_ms = time_ms;
  s.mid_price = mid;
  s.best_bid = mid - 0.5;
  s.best_ask = mid + 0.5;
  s.heatmap_bids = {{mid - 1, 2.0}};
  return s;
}

struct OrderBookCacheTest : ::testing::Test {
  testing::TempDir dir;
  // The store keeps a few days of hours: its clock stands just after them.
  testing::FakeClock clock{static_cast<std::int64_t>(kBase + 2 * kHour)};
  // One blocking thread: a job queued after the persist job runs after it.
  Runtime rt{{.name = "ob-cache-test", .worker_threads = 1, .blocking_threads = 1}};
  RuntimeHandle handle{rt};
  Ticker ticker{"BTCUSDT", Exchange::BinanceLinear};

  void wait_for_jobs() {
    ASSERT_TRUE(rt.spawn_blocking("marker", [] { return 1; }).recv_blocking(std::chrono::seconds(30)).has_value());
  }
};

TEST_F(OrderBookCacheTest, SamplesReachTheStoreAcrossHours) {
  auto store = storage::ObStore::open(dir.path() / "order_books", clock);
  ASSERT_TRUE(store.has_value());
  std::optional<storage::ObStore> open(*store);
  std::vector<StoredObSample> samples{sample(kBase + 1000, 100), sample(kBase + kHour + 5, 101)};
  EXPECT_TRUE(persist_live_order_book_samples(handle, open, ticker, samples));
  wait_for_jobs();
  auto read = store->read_range(storage::InstrumentKey{Exchange::BinanceLinear, "BTCUSDT"}, kBase, kBase + 2 * kHour);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, samples);
}

TEST_F(OrderBookCacheTest, NothingStartsForAnEmptyListOrWithoutAStore) {
  auto store = storage::ObStore::open(dir.path() / "order_books", clock);
  ASSERT_TRUE(store.has_value());
  EXPECT_FALSE(persist_live_order_book_samples(handle, std::optional(*store), ticker, {}));
  EXPECT_FALSE(persist_live_order_book_samples(handle, std::nullopt, ticker, {sample(kBase, 1)}));
  wait_for_jobs();
  EXPECT_FALSE(std::filesystem::exists(store->series_dir(storage::InstrumentKey{Exchange::BinanceLinear, "BTCUSDT"})));
}

TEST_F(OrderBookCacheTest, AFailedWriteIsOnlyLogged) {
  auto store = storage::ObStore::open(dir.path() / "order_books", clock);
  ASSERT_TRUE(store.has_value());
  // A plain file where the series folder belongs makes the write fail.
  auto series = store->series_dir(storage::InstrumentKey{Exchange::BinanceLinear, "BTCUSDT"});
  std::filesystem::create_directories(series.parent_path());
  std::ofstream(series) << "x";
  testing::LogCapture logs(log::Level::Warn);
  EXPECT_TRUE(persist_live_order_book_samples(handle, std::optional(*store), ticker, {sample(kBase, 1)}));
  wait_for_jobs();
  auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "app::exchange_app");
  EXPECT_EQ(records[0].text.rfind("OB local live cache BTCUSDT: ", 0), 0u) << records[0].text;
}

}  // namespace
}  // namespace qv::app
