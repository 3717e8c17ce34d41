#include "storage/tick_store.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "storage/chunk.hpp"
#include "storage/series_dirs.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_wal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace qv::storage {
namespace {

constexpr std::string_view kTarget = log_target::kStorageTickStore;

std::uint64_t hour_of(std::uint64_t t) { return t - t % kHourMs; }

fs::path shard_path(const fs::path& dir, std::string_view stem) { return dir / fmt::format("{}.qvt.zst", stem); }

StorageError read_only_error() {
  return StorageError::io(std::make_error_code(std::errc::permission_denied), "tick store is read-only");
}


}  // namespace

bool is_legacy_day_id(std::string_view id) { return id.size() == 10 && id[4] == '-' && id[7] == '-'; }

std::optional<InstrumentKey> parse_series_dir_name(std::string_view name) {
  auto key = InstrumentKey::parse_dir_name(name);
  if (!key) return std::nullopt;
  return *key;
}

Result<TickStore> TickStore::open(fs::path root, Clock& clock, bool read_only, FileSystem& fs) {
  if (read_only && !path_exists(root))
    return fail(StorageError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  inner->clock = &clock;
  inner->fs = &fs;
  inner->read_only = read_only;
  inner->cache = std::make_unique<TickStoreCache>(fs);
  TickStore store(std::move(inner));
  if (!read_only) store.recover_interrupted_writes();
  return store;
}

std::uint32_t TickStore::retention_days() const {
  std::lock_guard lk(inner_->settings);
  return inner_->retention_days;
}

void TickStore::set_retention_days(std::uint32_t days) {
  std::lock_guard lk(inner_->settings);
  inner_->retention_days = std::max<std::uint32_t>(days, 1);
}

TickStore TickStore::with_retention_days(TickStore store, std::uint32_t days) {
  store.set_retention_days(days);
  return store;
}

fs::path TickStore::tick_series_dir(const InstrumentKey& key) const { return inner_->root / key.dir_name(); }

std::uint64_t TickStore::current_hour() const {
  std::int64_t now = inner_->clock->unix_millis();
  return hour_of(now < 0 ? 0 : static_cast<std::uint64_t>(now));
}

Result<void> TickStore::refuse_if_read_only() const {
  if (inner_->read_only) return fail(read_only_error());
  return {};
}

Result<TickSeriesTxn> TickStore::open_series(const InstrumentKey& key, bool create) {
  TickSeriesTxn txn;
  txn.dir = tick_series_dir(key);
  if (create) {
    if (auto r = inner_->fs->create_dirs(txn.dir); !r) return fail(r.error());
  }
  auto index_path = txn.dir / "index.bin";
  if (path_exists(index_path)) {
    auto idx = TickSeriesIndex::read(index_path, *inner_->fs);
    if (!idx) return fail(idx.error());
    txn.index = std::move(*idx);
  } else {
    txn.index.key = key;
    txn.index.retention_days = retention_days();
  }
  return txn;
}

Result<void> TickStore::finish_index(TickSeriesTxn& txn, bool retention) {
  auto& shards = txn.index.shards;
  std::stable_sort(shards.begin(), shards.end(), [](const auto& a, const auto& b) { return a.start_ms < b.start_ms; });
  if (retention) apply_retention(txn.index, txn.dir);
  // Shards written by this operation are already on the device; the index
  // follows the same way before any WAL they replace goes.
  auto d = txn.wal_after_commit.empty() ? Durability::Plain : Durability::Synced;
  if (auto r = TickSeriesIndex::write(txn.index, txn.dir / "index.bin", *inner_->fs, d); !r) return r;
  auto wals = std::move(txn.wal_after_commit);
  txn.wal_after_commit.clear();
  for (const auto& p : wals) {
    if (auto r = inner_->fs->remove_file(p); !r) return fail(r.error());
  }
  return {};
}

Result<std::uint64_t> TickStore::seal_hour(TickSeriesTxn& txn, std::string_view stem,
                                           const std::vector<StoredTick>& ticks) {
  auto path = shard_path(txn.dir, stem);
  std::vector<StoredTick> old;
  if (path_exists(path)) {
    auto r = TickChunk::read_file(path, *inner_->fs);
    if (!r) return fail(r.error());
    old = std::move(*r);
  }
  std::size_t existing = distinct_identities(old);
  auto wals = list_wal_files(txn.dir);
  if (!wals) return fail(wals.error());
  auto wal = std::find_if(wals->begin(), wals->end(), [&](const auto& e) { return tick_hour_stem(e.hour_ms) == stem; });
  bool has_wal = wal != wals->end();
  TickShardMeta meta;
  meta.day_id = std::string(stem);
  meta.file_name = path.filename().string();
  std::uint64_t count = 0;
  Result<void> written;
  std::vector<StoredTick> wal_ticks;
  bool sealed = false;
  if (has_wal && old.empty() && ticks.empty()) {
    // An hour sealed from its WAL alone, the usual case: records already in
    // shard order go into the shard as they lie in the file, without being
    // turned into ticks and back.
    auto body = read_wal_payload(wal->path, wal->hour_ms, kTickPayloadHeadBytes, *inner_->fs);
    if (!body) return fail(body.error());
    if (body->in_shard_order) {
      written = write_tick_payload_file(path, body->payload, *inner_->fs, Durability::Synced);
      count = body->records;
      if (count > 0) {
        meta.start_ms = body->first_ms;
        meta.end_ms = body->last_ms;
      }
      sealed = true;
    } else {
      wal_ticks.reserve(static_cast<std::size_t>(body->records));
      for (std::uint64_t i = 0; i < body->records; ++i)
        wal_ticks.push_back(read_tick_record(body->payload.data() + kTickPayloadHeadBytes + i * kTickBytes));
    }
  } else if (has_wal) {
    auto r = parse_tick_wal(wal->path, wal->hour_ms, *inner_->fs);
    if (!r) return fail(r.error());
    wal_ticks = std::move(*r);
  }
  if (!sealed) {
    auto merged = old.empty() && ticks.empty() ? dedupe_later_wins(std::move(wal_ticks))
                                               : merge_later_wins({old, wal_ticks, ticks});
    written = write_tick_chunk_file(path, merged, *inner_->fs, Durability::Synced);
    count = merged.size();
    if (!merged.empty()) {
      meta.start_ms = merged.front().time_ms;
      meta.end_ms = merged.back().time_ms;
    }
  }
  inner_->cache->evict_shard(path);
  if (!written) return fail(written.error());
  if (has_wal &&
      std::find(txn.wal_after_commit.begin(), txn.wal_after_commit.end(), wal->path) == txn.wal_after_commit.end())
    txn.wal_after_commit.push_back(wal->path);
  std::error_code ec;
  auto bytes = fs::file_size(path, ec);
  if (ec) return fail(StorageError::io(ec));
  meta.tick_count = static_cast<std::uint32_t>(count);
  meta.bytes = bytes;
  auto& shards = txn.index.shards;
  auto it = std::find_if(shards.begin(), shards.end(), [&](const auto& m) { return m.day_id == stem; });
  if (it != shards.end()) {
    *it = std::move(meta);
  } else {
    shards.push_back(std::move(meta));
  }
  txn.changed = true;
  return count > existing ? count - existing : 0;
}

std::uint32_t TickStore::apply_retention(TickSeriesIndex& index, const fs::path& dir) {
  std::uint32_t d = std::max<std::uint32_t>(retention_days(), 1);
  index.retention_days = d;
  std::int64_t now = inner_->clock->unix_millis();
  std::uint64_t now_ms = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  std::uint64_t span = static_cast<std::uint64_t>(d) * kDayMs;
  std::string cutoff = day_stem(now_ms > span ? now_ms - span : 0);
  std::uint32_t removed = 0;
  std::erase_if(index.shards, [&](const TickShardMeta& m) {
    if (stem_day_prefix(m.day_id) >= std::string_view(cutoff)) return false;
    if (auto p = child_path(dir, m.file_name)) remove_shard_file(*p);
    ++removed;
    return true;
  });
  return removed;
}

void TickStore::remove_shard_file(const fs::path& path) {
  (void)inner_->fs->remove_file(path);
  inner_->cache->evict_shard(path);
}

Result<void> TickStore::migrate_day_shard(TickSeriesTxn& txn, const TickShardMeta& legacy) {
  if (!is_legacy_day_id(legacy.day_id)) return {};
  auto file = child_path(txn.dir, legacy.file_name);
  std::vector<StoredTick> ticks;
  if (file && path_exists(*file)) {
    auto r = TickChunk::read_file(*file, *inner_->fs);
    if (!r) return fail(r.error());
    ticks = std::move(*r);
  }
  std::map<std::string, std::vector<StoredTick>> groups;
  for (const auto& t : ticks) groups[tick_hour_stem(t.time_ms)].push_back(t);
  for (const auto& [stem, group] : groups) {
    if (auto r = seal_hour(txn, stem, group); !r) return fail(r.error());
  }
  remove_shard_named(txn.index.shards, legacy.day_id);
  if (file) remove_shard_file(*file);
  txn.changed = true;
  return {};
}

Result<void> TickStore::migrate_legacy_overlapping(TickSeriesTxn& txn, std::uint64_t hour) {
  std::uint64_t last = saturating_add(hour, kHourMs - 1);
  for (const auto& m : txn.index.shards) {
    if (is_legacy_day_id(m.day_id) && m.end_ms >= hour && m.start_ms <= last) {
      TickShardMeta copy = m;
      return migrate_day_shard(txn, copy);
    }
  }
  return {};
}

Result<std::uint64_t> TickStore::append_live(const InstrumentKey& key, const std::vector<StoredTick>& ticks) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  if (ticks.empty()) return 0;
  std::lock_guard lk(inner_->write_lock);
  auto txn = open_series(key, true);
  if (!txn) return fail(txn.error());
  std::uint64_t cur = current_hour();
  std::map<std::uint64_t, std::vector<StoredTick>> groups;
  for (const auto& t : ticks) groups[hour_of(t.time_ms)].push_back(t);
  auto work = [&]() -> Result<void> {
    for (const auto& [hour, group] : groups) {
      if (hour != cur) {
        if (auto r = seal_hour(*txn, tick_hour_stem(hour), group); !r) return fail(r.error());
      } else {
        if (auto r = append_wal_batch(txn->dir, hour, group, *inner_->fs); !r) return r;
      }
    }
    std::uint64_t prev = cur >= kHourMs ? cur - kHourMs : 0;
    if (path_exists(wal_path(txn->dir, prev))) {
      auto wals = list_wal_files(txn->dir);
      if (!wals) return fail(wals.error());
      for (const auto& e : *wals) {
        if (e.hour_ms >= cur) continue;
        if (auto r = seal_hour(*txn, tick_hour_stem(e.hour_ms), {}); !r) return fail(r.error());
      }
    }
    return {};
  };
  auto r = work();
  // Hours sealed before a failure are still committed.
  if (txn->changed) {
    auto c = finish_index(*txn);
    if (r && !c) return fail(c.error());
  }
  if (!r) return fail(r.error());
  return ticks.size();
}

Result<std::uint64_t> TickStore::persist_hour(const InstrumentKey& key, std::uint64_t hour,
                                              std::vector<StoredTick> ticks) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  if (hour % kHourMs != 0) return fail(StorageError::corrupt(fmt::format("unaligned tick hour {}", hour)));
  std::uint64_t end = saturating_add(hour, kHourMs);
  for (const auto& t : ticks)
    if (t.time_ms < hour || t.time_ms >= end)
      return fail(StorageError::corrupt("authoritative ticks cross the target UTC hour"));
  std::lock_guard lk(inner_->write_lock);
  auto txn = open_series(key, true);
  if (!txn) return fail(txn.error());
  if (auto r = migrate_legacy_overlapping(*txn, hour); !r) return fail(r.error());
  std::string stem = tick_hour_stem(hour);
  auto path = shard_path(txn->dir, stem);
  remove_shard_named(txn->index.shards, stem);
  std::stable_sort(ticks.begin(), ticks.end(), tick_less);
  auto written = write_tick_chunk_file(path, ticks, *inner_->fs, Durability::Synced);
  inner_->cache->evict_shard(path);
  if (!written) return fail(written.error());
  txn->wal_after_commit.push_back(wal_path(txn->dir, hour));
  std::error_code ec;
  auto bytes = fs::file_size(path, ec);
  if (ec) return fail(StorageError::io(ec));
  TickShardMeta meta{stem, ticks.empty() ? hour : ticks.front().time_ms,
                     ticks.empty() ? hour + kHourMs - 1 : ticks.back().time_ms,
                     static_cast<std::uint32_t>(ticks.size()), path.filename().string(), bytes};
  txn->index.shards.push_back(std::move(meta));
  if (auto r = finish_index(*txn); !r) return fail(r.error());
  return ticks.size();
}

Result<std::uint32_t> TickStore::persist_verified_hour(const InstrumentKey& key, std::uint64_t hour,
                                                       std::string_view chunk, const std::vector<StoredTick>& ticks) {
  if (ticks.size() > UINT32_MAX) return fail(StorageError::corrupt("tick hour too large"));
  std::optional<std::uint64_t> first, last;
  if (!ticks.empty()) {
    first = ticks.front().time_ms;
    last = ticks.back().time_ms;
  }
  return write_verified_hour(key, hour, chunk, static_cast<std::uint32_t>(ticks.size()), first, last, &ticks);
}

Result<std::uint32_t> TickStore::write_verified_hour(const InstrumentKey& key, std::uint64_t hour,
                                                     std::string_view chunk, std::uint32_t count,
                                                     std::optional<std::uint64_t> first,
                                                     std::optional<std::uint64_t> last,
                                                     const std::vector<StoredTick>* ticks) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  if (hour % kHourMs != 0) return fail(StorageError::corrupt(fmt::format("unaligned tick hour {}", hour)));
  std::uint64_t start_ms = hour, end_ms = hour + kHourMs - 1;
  if (count == 0) {
    if (first || last) return fail(StorageError::corrupt("empty verified tick hour has non-empty bounds"));
  } else {
    if (!first || !last || *first < hour || *first > *last || *last >= saturating_add(hour, kHourMs))
      return fail(StorageError::corrupt("verified tick hour has invalid bounds"));
    start_ms = *first;
    end_ms = *last;
  }
  std::lock_guard lk(inner_->write_lock);
  auto txn = open_series(key, true);
  if (!txn) return fail(txn.error());
  if (auto r = migrate_legacy_overlapping(*txn, hour); !r) return fail(r.error());
  std::string stem = tick_hour_stem(hour);
  auto path = shard_path(txn->dir, stem);
  auto written = inner_->fs->replace_file(path, tmp_appending(path), chunk, Durability::Synced);
  inner_->cache->evict_shard(path);
  if (!written) return fail(written.error());
  // The verified ticks are this file's decoding: keep them for readers.
  if (ticks && std::is_sorted(ticks->begin(), ticks->end(), tick_less)) {
    if (auto st = stat_file(path))
      inner_->cache->insert_shard(path, std::make_shared<const std::vector<StoredTick>>(*ticks), *st);
  }
  txn->wal_after_commit.push_back(wal_path(txn->dir, hour));
  remove_shard_named(txn->index.shards, stem);
  txn->index.shards.push_back({stem, start_ms, end_ms, count, path.filename().string(), chunk.size()});
  if (auto r = finish_index(*txn); !r) return fail(r.error());
  return count;
}

Result<std::uint64_t> TickStore::write_backfill(const InstrumentKey& key, const std::vector<StoredTick>& ticks) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  if (ticks.empty()) return 0;
  std::lock_guard lk(inner_->write_lock);
  auto txn = open_series(key, true);
  if (!txn) return fail(txn.error());
  std::map<std::string, std::vector<StoredTick>> groups;
  for (const auto& t : ticks) groups[tick_hour_stem(t.time_ms)].push_back(t);
  std::uint64_t total = 0;
  for (const auto& [stem, group] : groups) {
    auto r = seal_hour(*txn, stem, group);
    if (!r) return fail(r.error());
    total += *r;
  }
  if (auto r = finish_index(*txn); !r) return fail(r.error());
  return total;
}

Result<std::uint32_t> TickStore::migrate_legacy_shards(const InstrumentKey& key) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  std::lock_guard lk(inner_->write_lock);
  if (!path_exists(tick_series_dir(key) / "index.bin")) return 0;
  auto txn = open_series(key, false);
  if (!txn) return fail(txn.error());
  std::vector<TickShardMeta> legacy;
  for (const auto& m : txn->index.shards)
    if (is_legacy_day_id(m.day_id)) legacy.push_back(m);
  if (legacy.empty()) return 0;
  for (const auto& m : legacy) {
    if (auto r = migrate_day_shard(*txn, m); !r) return fail(r.error());
  }
  if (auto r = finish_index(*txn, false); !r) return fail(r.error());
  return static_cast<std::uint32_t>(legacy.size());
}

Result<std::uint32_t> TickStore::apply_retention_all() {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  std::lock_guard lk(inner_->write_lock);
  auto series = list_series();
  if (!series) return fail(series.error());
  std::uint32_t total = 0;
  for (const auto& summary : *series) {
    const auto& key = summary.key;
    auto dir = tick_series_dir(key);
    if (!path_exists(dir / "index.bin")) continue;
    auto txn = open_series(key, false);
    if (!txn) return fail(txn.error());
    total += apply_retention(txn->index, txn->dir);
    if (auto r = TickSeriesIndex::write(txn->index, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
  }
  return total;
}

Result<std::uint32_t> TickStore::remove_days(const InstrumentKey& key, const std::vector<std::string>& days) {
  if (auto r = refuse_if_read_only(); !r) return fail(r.error());
  if (days.empty()) return 0;
  std::lock_guard lk(inner_->write_lock);
  auto dir = tick_series_dir(key);
  std::set<std::string> day_set(days.begin(), days.end());
  // The WAL files of those days go too; the live hour's stays.
  auto wals = list_wal_files(dir);
  if (!wals) return fail(wals.error());
  std::uint64_t cur = current_hour();
  for (const auto& e : *wals) {
    if (e.hour_ms == cur || !day_set.contains(day_stem(e.hour_ms))) continue;
    if (auto r = inner_->fs->remove_file(e.path); !r) return fail(r.error());
  }
  if (!path_exists(dir / "index.bin")) return 0;
  auto txn = open_series(key, false);
  if (!txn) return fail(txn.error());
  std::size_t before = txn->index.shards.size();
  remove_day_shards(txn->index.shards, day_set, dir, *inner_->fs);
  auto removed = static_cast<std::uint32_t>(before - txn->index.shards.size());
  if (removed > 0) {
    if (auto r = TickSeriesIndex::write(txn->index, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
  }
  return removed;
}

Result<void> TickStore::delete_series(const InstrumentKey& key) {
  if (auto r = refuse_if_read_only(); !r) return r;
  std::lock_guard lk(inner_->write_lock);
  return remove_series_dir(inner_->root, tick_series_dir(key), *inner_->fs);
}

}  // namespace qv::storage
