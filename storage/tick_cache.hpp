// The tick store's in-memory cache: decoded hour shards and WAL views (the
// records of one WAL hour merged over a base list, normally the same hour's
// shard) under one byte budget. Entries are shared immutable lists, checked
// against the file's length and modification time before reuse and evicted
// least-recently-used first. Loads of one file are single-flight.
#pragma once

#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::storage {

// An immutable tick list ordered by (time_ms, agg_trade_id).
using SharedTicks = std::shared_ptr<const std::vector<StoredTick>>;

// Whole milliseconds; additions saturate.
using ReadMillis = unsigned __int128;

// Statistics of one range read; every addition saturates.
struct TickReadStats {
  ReadMillis index_ms = 0;
  ReadMillis migration_ms = 0;
  ReadMillis cache_ms = 0;
  ReadMillis wal_merge_ms = 0;
  ReadMillis wal_read_ms = 0;
  ReadMillis decode_ms = 0;
  ReadMillis visit_ms = 0;
  ReadMillis slowest_ms = 0;
  std::uint64_t visited_shards = 0;
  std::uint64_t disk_bytes = 0;
  std::uint64_t decoded_ticks = 0;
  std::uint64_t cache_hits = 0;
  std::uint64_t served_bytes = 0;
  std::uint64_t cache_ticks = 0;
  std::uint64_t wal_hits = 0;
  std::uint64_t wal_appends = 0;
  std::uint64_t wal_decoded = 0;
  std::uint64_t wal_cow_ticks = 0;
  std::optional<std::string> slowest_file;
};

struct ShardLoad {
  SharedTicks ticks;
  std::uint64_t file_len = 0;
  bool from_cache = false;
};

class TickStoreCache {
 public:
  static constexpr std::uint64_t kDefaultBudget = 134'217'728;
  static constexpr std::uint64_t kMinBudget = 16'777'216;
  static constexpr std::uint64_t kMaxBudget = 1'073'741'824;

  explicit TickStoreCache(FileSystem& fs) : fs_(&fs) {}

  Result<ShardLoad> load_shard(const fs::path& path);
  // The WAL hour's records merged over `base` (none: over nothing). Torn
  // tails are never read; a file holding no whole record adds nothing.
  Result<SharedTicks> load_wal_hour(const fs::path& path, std::uint64_t hour_ms, const SharedTicks& base,
                                    TickReadStats& stats);

  // Keeps a decoded shard when its cost fits the budget.
  void insert_shard(const fs::path& path, SharedTicks ticks, const FileStat& stat);
  // Forgets a shard whose file a writer replaced.
  void evict_shard(const fs::path& path);
  // Clamped to [16 MiB, 1 GiB]; evicts down to it.
  void set_budget(std::uint64_t bytes);

  std::uint64_t total_cost() const;
  bool holds_shard(const fs::path& path) const;
  bool holds_wal_view(const fs::path& path) const;

 private:
  struct ShardEntry {
    SharedTicks ticks;
    FileStat stat;
    std::uint64_t cost = 0;
    std::uint64_t stamp = 0;
  };
  struct WalView {
    FileStat stat;
    std::uint64_t valid_len = 0;
    bool has_base = false;
    std::weak_ptr<const std::vector<StoredTick>> base;
    std::shared_ptr<std::vector<StoredTick>> ticks;
    std::unordered_map<std::uint64_t, std::size_t> positions;  // by id, of the ticks with one
    bool has_zero_id = false;
    std::uint64_t cost = 0;
    std::uint64_t stamp = 0;
  };

  std::uint64_t budget() const { return budget_.value_or(kDefaultBudget); }
  std::uint64_t take_stamp();
  std::shared_ptr<std::mutex> load_lock(const fs::path& path);
  void evict_to_budget();
  void sub_cost(std::uint64_t c);
  Result<void> rebuild_view(WalView& view, std::uint64_t hour_ms, File& file, const SharedTicks& base,
                            TickReadStats& stats);

  FileSystem* fs_;
  mutable std::mutex mu_;
  std::optional<std::uint64_t> budget_;
  std::map<fs::path, ShardEntry> shard_entries_;
  std::map<fs::path, WalView> wal_views_;
  std::map<fs::path, std::weak_ptr<std::mutex>> load_locks_;
  std::uint64_t total_cost_ = 0;
  std::uint64_t next_stamp_ = 0;
};

}  // namespace qv::storage
