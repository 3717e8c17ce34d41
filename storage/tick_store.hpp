// The tick store: one folder per instrument under the "ticks" root, one
// QVT1 shard per sealed UTC hour listed in index.bin, and the write-ahead
// log of hours not yet sealed.
//
// Sealing is crash-safe: the shard is flushed and renamed, the folder
// flushed, index.bin committed the same way, and only then is the hour's
// WAL removed. A crash at any point leaves every tick either in the WAL or
// in a listed shard (possibly both; readers and seals de-duplicate). A crash
// between the two renames of a re-sealed hour leaves its index entry
// describing the shard it replaced; a writable store mends such entries from
// their shards when it opens, and removes the temporary files of writes
// that never reached their rename.
#pragma once

#include "base/cancel.hpp"
#include "base/clock.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/index.hpp"
#include "storage/keys.hpp"
#include "storage/records.hpp"
#include "storage/tick_hour_validation.hpp"
#include "storage/tick_cache.hpp"
#include "storage/tick_wal.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::storage {

// A series folder's index while a writer holds the store's write lock,
// with the WAL files that may be removed once the index is committed.
struct TickSeriesTxn {
  fs::path dir;
  TickSeriesIndex index;
  std::vector<fs::path> wal_after_commit;
  bool changed = false;
};

enum class TickVisit : std::uint8_t { Continue, Stop };
// Called with one non-empty slice ordered by (time_ms, agg_trade_id).
using TickVisitor = std::function<TickVisit(std::span<const StoredTick>)>;

// What a tick series holds, from its index and its WAL files.
struct TickSeriesSummary {
  std::optional<std::uint64_t> first_ms;
  std::optional<std::uint64_t> last_ms;
  InstrumentKey key;
  // The index's shards plus one "wal:{hour}" entry per WAL file holding a
  // whole record, ordered by start_ms.
  std::vector<TickShardMeta> shards;
  std::uint64_t total_ticks = 0;
  std::uint64_t shard_count = 0;
  std::uint64_t total_bytes = 0;
  std::uint32_t retention_days = 0;
};

TickSeriesSummary summarize_series(const InstrumentKey& key, const TickSeriesIndex& index, std::uint64_t total_bytes,
                                   std::uint32_t retention_days);

// Which asked hours have a complete valid shard.
struct TickHourAudit {
  bool require_contiguous = false;
  std::map<std::uint64_t, TickHourSummary> verified;
  std::vector<std::pair<std::uint64_t, std::string>> failures;
  std::vector<std::uint64_t> missing;
};

bool is_legacy_day_id(std::string_view id);
std::optional<InstrumentKey> parse_series_dir_name(std::string_view name);

class TickStore {
 public:
  static constexpr std::uint32_t kDefaultRetentionDays = 30;

  // Opens the store at `root`. A read-only store requires the folder to exist.
  // A writable store first looks over its series folders: leftover "*.tmp"
  // files go, and an index entry whose size or tick count disagrees with
  // its shard file (its size, the count its head declares) is rewritten from
  // the decoded shard. What cannot be mended there is logged and left as it
  // is; the store opens all the same.
  static Result<TickStore> open(fs::path root, Clock& clock = system_clock(), bool read_only = false,
                                FileSystem& fs = real_fs());

  const fs::path& root() const { return inner_->root; }
  bool read_only() const { return inner_->read_only; }
  std::uint32_t retention_days() const;
  void set_retention_days(std::uint32_t days);
  static TickStore with_retention_days(TickStore store, std::uint32_t days);

  fs::path tick_series_dir(const InstrumentKey& key) const;

  // Writers (see the class comment for the durability order).
  Result<std::uint64_t> append_live(const InstrumentKey& key, const std::vector<StoredTick>& ticks);
  Result<std::uint64_t> persist_hour(const InstrumentKey& key, std::uint64_t hour, std::vector<StoredTick> ticks);
  Result<std::uint32_t> persist_verified_hour(const InstrumentKey& key, std::uint64_t hour, std::string_view chunk,
                                              const std::vector<StoredTick>& ticks);
  Result<std::uint32_t> write_verified_hour(const InstrumentKey& key, std::uint64_t hour, std::string_view chunk,
                                            std::uint32_t count, std::optional<std::uint64_t> first,
                                            std::optional<std::uint64_t> last,
                                            const std::vector<StoredTick>* ticks);
  Result<std::uint64_t> write_backfill(const InstrumentKey& key, const std::vector<StoredTick>& ticks);
  Result<std::uint32_t> migrate_legacy_shards(const InstrumentKey& key);
  Result<std::uint32_t> apply_retention_all();
  // Also removes the WAL files of those days, except the live hour's.
  Result<std::uint32_t> remove_days(const InstrumentKey& key, const std::vector<std::string>& days);
  // Removes the series folder; refuses a folder that is not directly inside the root.
  Result<void> delete_series(const InstrumentKey& key);

  // Merges the hour's old shard, its WAL and `ticks` (that precedence, newest
  // first) into the hour's shard. The WAL is queued in `txn` for removal
  // after the index is committed. Returns how many ticks the hour gained.
  Result<std::uint64_t> seal_hour(TickSeriesTxn& txn, std::string_view stem, const std::vector<StoredTick>& ticks);
  // Drops the shards of days before the retention window; returns their count.
  std::uint32_t apply_retention(TickSeriesIndex& index, const fs::path& dir);
  Result<void> migrate_day_shard(TickSeriesTxn& txn, const TickShardMeta& legacy);

  // Hands every tick in [start_ms, end_ms] (inclusive) to `visitor`, slice
  // by slice: the listed shards in index order, each with its hour's WAL
  // merged over it, then the WAL-only hours. A writable store first seals
  // finished hours still in the WAL and migrates overlapping day shards.
  // A set `cancel` or a Stop answer ends the walk without an error.
  Result<TickReadStats> load_tick_shards(const InstrumentKey& key, std::uint64_t start_ms, std::uint64_t end_ms,
                                         const CancelFlag* cancel, const TickVisitor& visitor) const;
  // The same walk collected into one list ordered by (time_ms, agg_trade_id).
  Result<std::vector<StoredTick>> read_range(const InstrumentKey& key, std::uint64_t start_ms,
                                             std::uint64_t end_ms) const;
  // The series under the root that have an index, ordered by key text.
  Result<std::vector<TickSeriesSummary>> list_series() const;
  // The id of the newest trade that has one: the latest shard's and the WAL files'.
  Result<std::optional<std::uint64_t>> latest_trade_id(const InstrumentKey& key) const;
  // Sorts the asked hours into verified, failed and missing. Entries added
  // before an error stay in `audit`.
  Result<void> audit_hours(const InstrumentKey& key, const std::vector<std::uint64_t>& hours,
                           TickHourAudit& audit) const;

  // None when the series has neither index nor WAL files. Nothing is written.
  Result<std::optional<TickSeriesSummary>> series_info(const InstrumentKey& key) const;
  // The asked hours (in order, repeats kept) without a stored shard; an
  // hour held only in a WAL file is missing, an hour sealed empty is not.
  Result<std::vector<std::uint64_t>> missing_hours(const InstrumentKey& key,
                                                   const std::vector<std::uint64_t>& hours) const;
  Result<bool> has_hour(const InstrumentKey& key, std::uint64_t hour) const;
  // Whether [from_ms, to_ms] (inclusive) may hold a stored tick.
  Result<bool> has_ticks_in_range(const InstrumentKey& key, std::uint64_t from_ms, std::uint64_t to_ms) const;

  std::uint64_t current_hour() const;

  // The cache of decoded shards and WAL views.
  Result<ShardLoad> load_shard(const fs::path& path) const { return inner_->cache->load_shard(path); }
  Result<SharedTicks> load_wal_hour(const fs::path& path, std::uint64_t hour_ms, const SharedTicks& base,
                                    TickReadStats& stats) const {
    return inner_->cache->load_wal_hour(path, hour_ms, base, stats);
  }
  void set_cache_budget(std::uint64_t bytes) { inner_->cache->set_budget(bytes); }
  TickStoreCache& cache() const { return *inner_->cache; }

 private:
  struct Inner {
    fs::path root;
    Clock* clock;
    FileSystem* fs;
    bool read_only;
    mutable std::mutex write_lock;
    std::mutex settings;
    std::uint32_t retention_days = kDefaultRetentionDays;
    std::unique_ptr<TickStoreCache> cache;
  };
  explicit TickStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}

  Result<void> refuse_if_read_only() const;
  // The look over the series folders of open (tick_recovery.cpp).
  void recover_interrupted_writes();
  void remove_leftover_tmp_files(const fs::path& dir);
  Result<void> mend_index_entries(const fs::path& dir);
  Result<TickSeriesTxn> open_series(const InstrumentKey& key, bool create);
  Result<void> finish_index(TickSeriesTxn& txn, bool retention = true);
  Result<void> migrate_legacy_overlapping(TickSeriesTxn& txn, std::uint64_t hour);
  Result<TickSeriesIndex> read_index_or_empty(const InstrumentKey& key, const fs::path& dir) const;
  Result<void> read_upkeep(const InstrumentKey& key, const fs::path& dir, std::uint64_t start_ms,
                           std::uint64_t end_ms, TickSeriesIndex& index, std::vector<WalFileEntry>& wals) const;
  void remove_shard_file(const fs::path& path);

  std::shared_ptr<Inner> inner_;
};

}  // namespace qv::storage
