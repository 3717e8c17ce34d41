// The application's owner of the local market-data store: the six stores
// (klines, footprints, ticks, metrics, order-book samples, liquidations)
// under the data root, opened once at start-up with the data-administration
// settings, and reopened one by one after the user clears a kind of data.
// A store that cannot be opened is absent; the pipelines that need it skip
// their disk steps.
//
// Handles are shared: a background job that uses a store keeps its own copy,
// so replacing a slot drops only the runtime's reference.
#pragma once

#include "app/state/data_admin_settings.hpp"
#include "app/fixture/fixture_scenario.hpp"
#include "app/jobs/task.hpp"
#include "base/clock.hpp"
#include "storage/error.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace qv::storage {
class KlineStore;
class FootprintFolder;
class TickStore;
class MetricStore;
class ObStore;
class LiquidationStore;
}  // namespace qv::storage

namespace qv::app {

inline constexpr std::uint32_t kObRetentionDays = 7;

struct StorageRuntime {
  std::filesystem::path root;
  // The active data-administration settings.
  DataAdminSettings settings;
  Clock::Instant opened_at;
  // The clock of the stores and their prune jobs.
  Clock* clock = nullptr;
  std::shared_ptr<storage::KlineStore> kline_store;
  std::shared_ptr<storage::FootprintFolder> footprint_store;
  std::shared_ptr<storage::TickStore> tick_store;
  // Read-only ticks of the main process, for an isolated window joined to
  // the shared Core.
  std::shared_ptr<storage::TickStore> shared_tick_store;
  std::shared_ptr<storage::MetricStore> metric_store;
  std::shared_ptr<storage::ObStore> ob_store;
  std::uint64_t ob_history_next_id = 0;
  std::shared_ptr<storage::LiquidationStore> liquidation_store;

  // Open root/"ticks" again with the settings' retention; empty on failure.
  void reopen_tick_store();
  // Open root/"klines" again, set its retention and start a prune; empty on
  // failure (no prune).
  void reopen_kline_store(const RuntimeHandle& runtime);
  // Open root/"footprints" again (with its aggregation-version check).
  void reopen_footprint_store();
};

// Opens the stores for this process. With a fixture scenario nothing is
// opened or created. In an isolated window joined to the shared Core only the
// data directory's "ticks" is opened, read-only, and only when it exists.
// Otherwise the six stores are opened under `root_override` (else the data
// directory `data_dir`), each independently of the others. Never fails.
StorageRuntime open_local_stores(std::optional<FixtureScenario> fixture, const RuntimeHandle& runtime,
                                 DataAdminSettings settings, const std::filesystem::path& data_dir,
                                 std::optional<std::filesystem::path> root_override, bool shared_core_window,
                                 Clock& clock);

// Makes `settings` the active record: the tick retention goes to both tick
// slots, the kline retention to the kline store followed by a prune job.
void apply_data_admin_settings(StorageRuntime& stores, const RuntimeHandle& runtime, DataAdminSettings settings);

// Removes the week shards older than their timeframe's retention from every
// series whose instrument is not on the settings' tick allowlist; a day
// count of 0 keeps a series whole. Holds the store's write lock throughout.
// Returns the number of shards removed; the first failure ends the run.
storage::Result<std::uint64_t> prune_kline_retention(storage::KlineStore& store,
                                                     const DataAdminSettings& settings, Clock& clock);

// Runs prune_kline_retention on the blocking pool and logs its outcome.
// `clock` outlives the runtime's jobs.
void spawn_kline_prune(const RuntimeHandle& runtime, std::shared_ptr<storage::KlineStore> store,
                       DataAdminSettings settings, Clock& clock);

}  // namespace qv::app
