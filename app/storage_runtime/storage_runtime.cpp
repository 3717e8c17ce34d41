#include "app/storage_runtime/storage_runtime.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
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

constexpr std::string_view kTarget = log_target::kAppStorageRuntime;
constexpr std::string_view kPruneTarget = log_target::kAppKlineHistory;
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

storage::Result<storage::TickStore> open_ticks(const fs::path& dir, const DataAdminSettings& settings,
                                               Clock& clock) {
  // The tick store itself leaves creating its folder to its writers.
  if (auto made = storage::real_fs().create_dirs(dir); !made) return std::unexpected(made.error());
  auto store = storage::TickStore::open(dir, clock);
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

// The store's slot value, with its line: "{label} storage: {folder}{detail}"
// when it opened, a warning with the error when not.
template <class Store>
std::shared_ptr<Store> open_slot(std::string_view label, const fs::path& dir, storage::Result<Store> opened,
                                 std::string_view detail = {}) {
  if (!opened) {
    QV_LOG_WARN(kTarget, "{} storage unavailable ({}): {}", label, dir.string(), opened.error());
    return nullptr;
  }
  QV_LOG_INFO(kTarget, "{} storage: {}{}", label, dir.string(), detail);
  return shared(std::move(*opened));
}

// A reopened slot's value; a warning "reopen {label} store: {error}" when the
// store did not open.
template <class Store>
std::shared_ptr<Store> reopened(std::string_view label, storage::Result<Store> opened) {
  if (!opened) {
    QV_LOG_WARN(kTarget, "reopen {} store: {}", label, opened.error());
    return nullptr;
  }
  return shared(std::move(*opened));
}

void open_normal(StorageRuntime& out, const RuntimeHandle& runtime) {
  const fs::path& root = out.root;
  out.kline_store = open_slot("kline", root / "klines", open_klines(root / "klines", out.settings));
  if (out.kline_store) spawn_kline_prune(runtime, out.kline_store, out.settings, *out.clock);
  out.footprint_store = open_slot("footprint", root / "footprints", storage::FootprintFolder::open(root / "footprints"));
  auto ticks = open_ticks(root / "ticks", out.settings, *out.clock);
  const std::string retention = ticks ? fmt::format(" (retention {}d)", ticks->retention_days()) : std::string();
  out.tick_store = open_slot("tick", root / "ticks", std::move(ticks), retention);
  out.metric_store = open_slot("metric", root / "metrics", storage::MetricStore::open(root / "metrics"));
  out.ob_store = open_slot("OB", root / "order_books", open_order_books(root / "order_books"),
                           fmt::format(" (sampling 1m, retention {}d)", kObRetentionDays));
  out.liquidation_store =
      open_slot("liquidation", root / "liquidations", storage::LiquidationStore::open(root / "liquidations"));
}

}  // namespace

StorageRuntime open_local_stores(std::optional<FixtureScenario> fixture, const RuntimeHandle& runtime,
                                 DataAdminSettings settings, const fs::path& data_dir,
                                 std::optional<fs::path> root_override, bool shared_core_window, Clock& clock) {
  StorageRuntime out;
  out.root = root_override ? std::move(*root_override) : data_dir;
  out.settings = std::move(settings);
  out.clock = &clock;
  out.opened_at = clock.now();
  if (fixture) return out;
  if (shared_core_window) {
    // The main process's ticks, whatever the root: read-only, and nothing is
    // created when the folder is missing.
    const fs::path ticks = data_dir / "ticks";
    if (!storage::path_exists(ticks)) return out;
    if (auto store = storage::TickStore::open(ticks, clock, /*read_only=*/true)) {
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
  tick_store = reopened("tick", open_ticks(root / "ticks", settings, *clock));
}

void StorageRuntime::reopen_kline_store(const RuntimeHandle& runtime) {
  kline_store.reset();
  kline_store = reopened("kline", open_klines(root / "klines", settings));
  if (kline_store) spawn_kline_prune(runtime, kline_store, settings, *clock);
}

void StorageRuntime::reopen_footprint_store() {
  footprint_store.reset();
  footprint_store = reopened("footprint", storage::FootprintFolder::open(root / "footprints"));
}

void apply_data_admin_settings(StorageRuntime& stores, const RuntimeHandle& runtime, DataAdminSettings settings) {
  for (const auto& ticks : {stores.tick_store, stores.shared_tick_store}) {
    if (ticks) ticks->set_retention_days(settings.tick_retention_days);
  }
  if (stores.kline_store) {
    stores.kline_store->set_retention(settings.kline_retention);
    spawn_kline_prune(runtime, stores.kline_store, settings, *stores.clock);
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
                       DataAdminSettings settings, Clock& clock) {
  spawn_app_blocking(runtime, "kline_prune", [store = std::move(store), settings = std::move(settings), &clock] {
    auto removed = prune_kline_retention(*store, settings, clock);
    if (!removed) {
      QV_LOG_WARN(kPruneTarget, "kline prune: {}", removed.error());
    } else if (*removed > 0) {
      QV_LOG_INFO(kPruneTarget, "kline prune removed {} week shards", *removed);
    }
  });
}

}  // namespace qv::app
