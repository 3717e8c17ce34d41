#include "app/storage_runtime/storage_runtime.hpp"

#include "base/log.hpp"
#include "platform/data_dirs.hpp"
#include "storage/footprint_folder.hpp"
#include "storage/hour_stores.hpp"
#include "storage/kline_store.hpp"
#include "storage/metric_store.hpp"
#include "storage/tick_store.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "app::storage_runtime";
constexpr std::string_view kPruneTarget = "app::kline_history";
constexpr std::uint64_t kDayMs = 86'400'000;

template <class Store>
std::shared_ptr<Store> shared(Store store) {
  return std::make_shared<Store>(std::move(store));
}

storage::Result<storage::KlineStore> open_klines(const fs::path& dir, const DataAdminSettings& settings) {
  auto store = storage::KlineStore::open(dir);
  if (store) store->set_retention(settings.kline_retention);
  return store;
}

storage::Result<storage::TickStore> open_ticks(const fs::path& dir, const DataAdminSettings& settings) {
  // The tick store itself leaves creating its folder to its writers.
  if (auto made = storage::real_fs().create_dirs(dir); !made) return std::unexpected(made.error());
  auto store = storage::TickStore::open(dir);
  if (store) store->set_retention_days(settings.tick_retention_days);
  return store;
}

storage::Result<storage::ObStore> open_order_books(const fs::path& dir) {
  if (auto made = storage::real_fs().create_dirs(dir); !made) return std::unexpected(made.error());
  auto store = storage::ObStore::open(dir);
  if (!store) return store;
  storage::ObStore held = storage::ObStore::with_retention_days(std::move(*store), kObRetentionDays);
  if (auto pruned = held.prune_all(); !pruned) return std::unexpected(pruned.error());
  return held;
}

void open_normal(StorageRuntime& out, const RuntimeHandle& runtime) {
  const fs::path klines = out.root / "klines";
  if (auto store = open_klines(klines, out.settings)) {
    out.kline_store = shared(std::move(*store));
    spawn_kline_prune(runtime, out.kline_store, out.settings);
    QV_LOG_INFO(kTarget, "kline storage: {}", klines.string());
  } else {
    QV_LOG_WARN(kTarget, "kline storage unavailable ({}): {}", klines.string(), store.error());
  }

  const fs::path footprints = out.root / "footprints";
  if (auto store = storage::FootprintFolder::open(footprints)) {
    out.footprint_store = shared(std::move(*store));
    QV_LOG_INFO(kTarget, "footprint storage: {}", footprints.string());
  } else {
    QV_LOG_WARN(kTarget, "footprint storage unavailable ({}): {}", footprints.string(), store.error());
  }

  const fs::path ticks = out.root / "ticks";
  if (auto store = open_ticks(ticks, out.settings)) {
    out.tick_store = shared(std::move(*store));
    QV_LOG_INFO(kTarget, "tick storage: {} (retention {}d)", ticks.string(), out.tick_store->retention_days());
  } else {
    QV_LOG_WARN(kTarget, "tick storage unavailable ({}): {}", ticks.string(), store.error());
  }

  const fs::path metrics = out.root / "metrics";
  if (auto store = storage::MetricStore::open(metrics)) {
    out.metric_store = shared(std::move(*store));
    QV_LOG_INFO(kTarget, "metric storage: {}", metrics.string());
  } else {
    QV_LOG_WARN(kTarget, "metric storage unavailable ({}): {}", metrics.string(), store.error());
  }

  const fs::path order_books = out.root / "order_books";
  if (auto store = open_order_books(order_books)) {
    out.ob_store = shared(std::move(*store));
    QV_LOG_INFO(kTarget, "OB storage: {} (sampling 1m, retention {}d)", order_books.string(), kObRetentionDays);
  } else {
    QV_LOG_WARN(kTarget, "OB storage unavailable ({}): {}", order_books.string(), store.error());
  }

  const fs::path liquidations = out.root / "liquidations";
  if (auto store = storage::LiquidationStore::open(liquidations)) {
    out.liquidation_store = shared(std::move(*store));
    QV_LOG_INFO(kTarget, "liquidation storage: {}", liquidations.string());
  } else {
    QV_LOG_WARN(kTarget, "liquidation storage unavailable ({}): {}", liquidations.string(), store.error());
  }
}

}  // namespace

StorageRuntime open_local_stores(std::optional<FixtureScenario> fixture, const RuntimeHandle& runtime,
                                 DataAdminSettings settings, std::optional<fs::path> root_override,
                                 bool shared_core_window) {
  StorageRuntime out;
  out.root = root_override ? std::move(*root_override) : platform::data_path();
  out.settings = std::move(settings);
  out.opened_at = system_clock().now();
  if (fixture) return out;
  if (shared_core_window) {
    // The main process's ticks, whatever the root: read-only, and nothing is
    // created when the folder is missing.
    const fs::path ticks = platform::data_path("ticks");
    if (!storage::path_exists(ticks)) return out;
    if (auto store = storage::TickStore::open(ticks, system_clock(), /*read_only=*/true)) {
      store->set_retention_days(out.settings.tick_retention_days);
      out.shared_tick_store = shared(std::move(*store));
    }
    return out;
  }
  open_normal(out, runtime);
  return out;
}

void StorageRuntime::reopen_tick_store() {
  tick_store.reset();
  if (auto store = open_ticks(root / "ticks", settings)) {
    tick_store = shared(std::move(*store));
  } else {
    QV_LOG_WARN(kTarget, "reopen tick store: {}", store.error());
  }
}

void StorageRuntime::reopen_kline_store(const RuntimeHandle& runtime) {
  kline_store.reset();
  if (auto store = open_klines(root / "klines", settings)) {
    kline_store = shared(std::move(*store));
    spawn_kline_prune(runtime, kline_store, settings);
  } else {
    QV_LOG_WARN(kTarget, "reopen kline store: {}", store.error());
  }
}

void StorageRuntime::reopen_footprint_store() {
  footprint_store.reset();
  if (auto store = storage::FootprintFolder::open(root / "footprints")) {
    footprint_store = shared(std::move(*store));
  } else {
    QV_LOG_WARN(kTarget, "reopen footprint store: {}", store.error());
  }
}

void apply_data_admin_settings(StorageRuntime& stores, const RuntimeHandle& runtime, DataAdminSettings settings) {
  for (const auto& ticks : {stores.tick_store, stores.shared_tick_store}) {
    if (ticks) ticks->set_retention_days(settings.tick_retention_days);
  }
  if (stores.kline_store) {
    stores.kline_store->set_retention(settings.kline_retention);
    spawn_kline_prune(runtime, stores.kline_store, settings);
  }
  stores.settings = std::move(settings);
}

storage::Result<std::uint64_t> prune_kline_retention(storage::KlineStore& store, const DataAdminSettings& settings,
                                                     Clock& clock) {
  const auto lock = store.lock();
  const KlineRetentionDays retention = store.retention();
  const std::int64_t now_ms = clock.unix_millis();
  auto series = store.list_series();
  if (!series) return std::unexpected(series.error());
  std::uint64_t removed = 0;
  for (const storage::SeriesSummary& s : *series) {
    auto ticker = market::Ticker::create(s.key.symbol, s.key.exchange);
    if (ticker && settings.tick_allowlisted(*ticker)) continue;
    const std::uint32_t days = retention.for_timeframe(s.key.timeframe);
    if (days == 0) continue;
    const std::uint64_t now = now_ms > 0 ? static_cast<std::uint64_t>(now_ms) : 0;
    const std::uint64_t age = std::uint64_t{days} * kDayMs;
    const std::uint64_t cutoff = now > age ? now - age : 0;
    auto pruned = store.prune_series(s.key, cutoff);
    if (!pruned) return std::unexpected(pruned.error());
    removed += *pruned;
  }
  return removed;
}

void spawn_kline_prune(const RuntimeHandle& runtime, std::shared_ptr<storage::KlineStore> store,
                       DataAdminSettings settings) {
  spawn_app_blocking(runtime, "kline_prune", [store = std::move(store), settings = std::move(settings)] {
    auto removed = prune_kline_retention(*store, settings);
    if (!removed) {
      QV_LOG_WARN(kPruneTarget, "kline prune: {}", removed.error());
    } else if (*removed > 0) {
      QV_LOG_INFO(kPruneTarget, "kline prune removed {} week shards", *removed);
    }
  });
}

}  // namespace qv::app
