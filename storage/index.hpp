// Series index files ("index.bin"): one uncompressed record listing a
// series' chunk files with their time span, record count and size.
#pragma once

#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv::storage {

// Shard entries: the four kinds share one layout and differ in field names.
struct ShardMeta {
  std::string week_id;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint32_t bar_count = 0;
  std::string file_name;
  std::uint64_t bytes = 0;
  friend bool operator==(const ShardMeta&, const ShardMeta&) = default;
};

struct TickShardMeta {
  std::string day_id;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint32_t tick_count = 0;
  std::string file_name;
  std::uint64_t bytes = 0;
  friend bool operator==(const TickShardMeta&, const TickShardMeta&) = default;
};

struct MetricShardMeta {
  std::string week_id;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint32_t point_count = 0;
  std::string file_name;
  std::uint64_t bytes = 0;
  friend bool operator==(const MetricShardMeta&, const MetricShardMeta&) = default;
};

struct ObShardMeta {
  std::string hour_id;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint32_t sample_count = 0;
  std::string file_name;
  std::uint64_t bytes = 0;
  friend bool operator==(const ObShardMeta&, const ObShardMeta&) = default;
};

// The name (first text field) of any shard entry.
inline const std::string& shard_name(const ShardMeta& s) { return s.week_id; }
inline const std::string& shard_name(const TickShardMeta& s) { return s.day_id; }
inline const std::string& shard_name(const MetricShardMeta& s) { return s.week_id; }
inline const std::string& shard_name(const ObShardMeta& s) { return s.hour_id; }

inline std::uint32_t shard_records(const ShardMeta& s) { return s.bar_count; }
inline std::uint32_t shard_records(const TickShardMeta& s) { return s.tick_count; }
inline std::uint32_t shard_records(const MetricShardMeta& s) { return s.point_count; }
inline std::uint32_t shard_records(const ObShardMeta& s) { return s.sample_count; }

// The span of a shard list (smallest start, largest end; none when empty)
// and the sum of its record counts and file sizes.
struct ShardTotals {
  std::optional<std::uint64_t> first_ms;
  std::optional<std::uint64_t> last_ms;
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
};
template <class M>
ShardTotals shard_totals(const std::vector<M>& list) {
  ShardTotals t;
  for (const auto& m : list) {
    t.first_ms = t.first_ms ? std::min(*t.first_ms, m.start_ms) : m.start_ms;
    t.last_ms = t.last_ms ? std::max(*t.last_ms, m.end_ms) : m.end_ms;
    t.records += shard_records(m);
    t.bytes = m.bytes > UINT64_MAX - t.bytes ? UINT64_MAX : t.bytes + m.bytes;
  }
  return t;
}

struct SeriesSummary {
  std::optional<std::uint64_t> first_ms;
  std::optional<std::uint64_t> last_ms;
  SeriesKey key;
  std::vector<ShardMeta> shards;
  std::uint64_t total_bars = 0;
  std::uint64_t shard_count = 0;
  std::uint64_t total_bytes = 0;
};

struct SeriesIndex {
  std::uint32_t version = 1;
  SeriesKey key;
  std::vector<ShardMeta> shards;

  std::string to_bytes() const;
  static Result<SeriesIndex> read(const fs::path& path, FileSystem& fs = real_fs());
  // Creates the folder, writes "index.bin.tmp" and renames it.
  static Result<void> write(const SeriesIndex& index, const fs::path& path, FileSystem& fs = real_fs());
  static SeriesSummary summary(const SeriesIndex& index, std::uint64_t total_bytes);
};

struct TickSeriesIndex {
  std::uint32_t version = 1;
  InstrumentKey key;
  std::uint32_t retention_days = 0;
  std::vector<TickShardMeta> shards;

  std::string to_bytes() const;
  static Result<TickSeriesIndex> read(const fs::path& path, FileSystem& fs = real_fs());
  // Writes "index.tmp" and renames it; creates no folder.
  static Result<void> write(const TickSeriesIndex& index, const fs::path& path, FileSystem& fs = real_fs(),
                            Durability d = Durability::Plain);
};

struct MetricSeriesIndex {
  std::uint32_t version = 1;
  MetricSeriesKey key;
  std::optional<std::string> unit;
  std::vector<MetricShardMeta> shards;

  std::string to_bytes() const;
  static Result<MetricSeriesIndex> read(const fs::path& path, FileSystem& fs = real_fs());
  static Result<void> write(const MetricSeriesIndex& index, const fs::path& path, FileSystem& fs = real_fs());
};

struct ObSeriesIndex {
  std::uint32_t version = 1;
  InstrumentKey key;
  std::uint32_t retention_days = 0;
  std::vector<ObShardMeta> shards;

  std::string to_bytes() const;
  // A version other than 1 fails with "unsupported OB index version {}".
  static Result<ObSeriesIndex> read(const fs::path& path, FileSystem& fs = real_fs());
  static Result<void> write(const ObSeriesIndex& index, const fs::path& path, FileSystem& fs = real_fs());
};

// Shard-list operations (in place, order of the kept entries unchanged).
void remove_shard_named(std::vector<TickShardMeta>& list, std::string_view name);
// Drops every entry whose day text (first 10 bytes of its name) is in
// `days`, deleting its file in `dir` (failed deletes are ignored).
void remove_day_shards(std::vector<TickShardMeta>& list, const std::set<std::string>& days, const fs::path& dir,
                       FileSystem& fs = real_fs());

template <class M>
void remove_shards_named(std::vector<M>& list, const std::set<std::string>& names) {
  std::erase_if(list, [&](const M& m) { return names.contains(shard_name(m)); });
}

// Retention of a shard list: drops entries that ended before `cutoff`, deleting their files in `dir`
// and counting them in `removed`.
template <class M>
void shard_ended_before(std::vector<M>& list, std::uint64_t cutoff, const fs::path& dir,
                                std::uint64_t& removed, FileSystem& fs = real_fs()) {
  std::erase_if(list, [&](const M& m) {
    if (m.end_ms >= cutoff) return false;
    if (auto p = child_path(dir, m.file_name)) (void)fs.remove_file(*p);
    ++removed;
    return true;
  });
}

// Replaces the entry with the same name or appends, then keeps the list
// sorted by start_ms (stable).
template <class M>
void upsert_shard(std::vector<M>& list, M entry) {
  auto it = std::find_if(list.begin(), list.end(), [&](const M& m) { return shard_name(m) == shard_name(entry); });
  if (it != list.end()) {
    *it = std::move(entry);
  } else {
    list.push_back(std::move(entry));
  }
  std::stable_sort(list.begin(), list.end(), [](const M& a, const M& b) { return a.start_ms < b.start_ms; });
}

}  // namespace qv::storage
