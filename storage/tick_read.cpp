// Range reads of the tick store: the shard walk, its read-time upkeep and the
// collecting form.
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "storage/keys.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"
#include "storage/tick_wal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace qv::storage {
namespace {

constexpr std::string_view kTraceTarget = log_target::kFootprint;
constexpr ReadMillis kSlowShardMs = 250;

std::uint64_t print_ms(ReadMillis ms) {
  return ms > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(ms);
}

bool hour_overlaps(std::uint64_t hour, std::uint64_t start_ms, std::uint64_t end_ms) {
  return hour <= end_ms && saturating_add(hour, kHourMs) - 1 >= start_ms;
}

bool shard_overlaps(const TickShardMeta& m, std::uint64_t start_ms, std::uint64_t end_ms) {
  return m.end_ms >= start_ms && m.start_ms <= end_ms;
}

std::vector<WalFileEntry> in_range_wals(std::vector<WalFileEntry> all, std::uint64_t start_ms, std::uint64_t end_ms) {
  std::erase_if(all, [&](const WalFileEntry& e) { return !hour_overlaps(e.hour_ms, start_ms, end_ms); });
  return all;
}

bool cancelled(const CancelFlag* cancel) { return cancel && cancel->is_cancelled(); }

// The in-range part of an ordered list.
std::span<const StoredTick> in_range(const std::vector<StoredTick>& ticks, std::uint64_t start_ms,
                                     std::uint64_t end_ms) {
  auto lo = std::partition_point(ticks.begin(), ticks.end(), [&](const auto& t) { return t.time_ms < start_ms; });
  auto hi = std::partition_point(lo, ticks.end(), [&](const auto& t) { return t.time_ms <= end_ms; });
  return {lo, hi};
}

}  // namespace

Result<TickSeriesIndex> TickStore::read_index_or_empty(const InstrumentKey& key, const fs::path& dir) const {
  auto path = dir / "index.bin";
  if (path_exists(path)) return TickSeriesIndex::read(path, *inner_->fs);
  TickSeriesIndex index;
  index.key = key;
  index.retention_days = retention_days();
  return index;
}

Result<void> TickStore::read_upkeep(const InstrumentKey& key, const fs::path& dir, std::uint64_t start_ms,
                                    std::uint64_t end_ms, TickSeriesIndex& index,
                                    std::vector<WalFileEntry>& wals) const {
  if (inner_->read_only) return {};
  std::uint64_t cur = current_hour();
  bool legacy = std::any_of(index.shards.begin(), index.shards.end(), [&](const auto& m) {
    return is_legacy_day_id(m.day_id) && shard_overlaps(m, start_ms, end_ms);
  });
  bool finished = std::any_of(wals.begin(), wals.end(), [&](const auto& e) { return e.hour_ms < cur; });
  if (!legacy && !finished) return {};

  // Handles share one state: the upkeep writes through a non-const one.
  TickStore self = *this;
  std::lock_guard lk(inner_->write_lock);
  auto fresh = read_index_or_empty(key, dir);
  if (!fresh) return fail(fresh.error());
  TickSeriesTxn txn{dir, std::move(*fresh), {}, false};
  std::vector<TickShardMeta> day_shards;
  for (const auto& m : txn.index.shards)
    if (is_legacy_day_id(m.day_id) && shard_overlaps(m, start_ms, end_ms)) day_shards.push_back(m);
  auto work = [&]() -> Result<void> {
    for (const auto& m : day_shards)
      if (auto r = self.migrate_day_shard(txn, m); !r) return r;
    for (const auto& e : wals) {
      if (e.hour_ms >= cur) continue;
      if (auto r = self.seal_hour(txn, tick_hour_stem(e.hour_ms), {}); !r) return fail(r.error());
    }
    return {};
  };
  auto r = work();
  // Hours sealed before a failure are committed, so their WAL can go.
  if (txn.changed || r) {
    auto c = self.finish_index(txn, false);
    if (r && !c) return c;
  }
  if (!r) return r;
  auto again = list_wal_files(dir);
  if (!again) return fail(again.error());
  wals = in_range_wals(std::move(*again), start_ms, end_ms);
  index = std::move(txn.index);
  return {};
}

Result<TickReadStats> TickStore::load_tick_shards(const InstrumentKey& key, std::uint64_t start_ms,
                                                  std::uint64_t end_ms, const CancelFlag* cancel,
                                                  const TickVisitor& visitor) const {
  TickReadStats stats;
  if (start_ms > end_ms) return stats;
  Clock& clock = *inner_->clock;
  auto dir = tick_series_dir(key);
  auto listed = list_wal_files(dir);
  if (!listed) return fail(listed.error());
  auto wals = in_range_wals(std::move(*listed), start_ms, end_ms);

  auto t0 = clock.now();
  auto index = read_index_or_empty(key, dir);
  if (!index) return fail(index.error());
  auto t1 = clock.now();
  stats.index_ms = whole_ms(t1 - t0);
  if (auto r = read_upkeep(key, dir, start_ms, end_ms, *index, wals); !r) return fail(r.error());
  stats.migration_ms = whole_ms(clock.now() - t1);

  bool stopped = false;
  auto deliver = [&](const std::vector<StoredTick>& ticks) {
    auto slice = in_range(ticks, start_ms, end_ms);
    if (slice.empty()) return;
    auto v0 = clock.now();
    if (visitor(slice) == TickVisit::Stop) stopped = true;
    saturating_add_to(stats.visit_ms, whole_ms(clock.now() - v0));
  };

  std::set<std::uint64_t> merged_hours;
  for (const auto& m : index->shards) {
    if (stopped) break;
    if (!shard_overlaps(m, start_ms, end_ms)) continue;
    if (cancelled(cancel)) break;
    auto s0 = clock.now();
    auto file = child_path(dir, m.file_name);
    if (!file || !path_exists(*file)) {
      QV_LOG_WARN(kTraceTarget, "[FPTRACE][TICK_SHARD] missing file={} — skip", m.file_name);
      continue;
    }
    if (cancelled(cancel)) break;
    auto l0 = clock.now();
    auto load = load_shard(*file);
    if (!load) return fail(load.error());
    auto l1 = clock.now();
    ReadMillis decode = 0;
    if (load->from_cache) {
      saturating_add_to(stats.cache_hits, 1);
      saturating_add_to(stats.served_bytes, load->file_len);
      saturating_add_to(stats.cache_ticks, load->ticks->size());
      saturating_add_to(stats.cache_ms, whole_ms(l1 - l0));
    } else {
      decode = whole_ms(l1 - l0);
      saturating_add_to(stats.disk_bytes, load->file_len);
      saturating_add_to(stats.decoded_ticks, load->ticks->size());
    }
    SharedTicks ticks = load->ticks;
    bool legacy = is_legacy_day_id(m.day_id);
    bool any_merged = false;
    for (const auto& e : wals) {
      auto stem = tick_hour_stem(e.hour_ms);
      bool match = legacy ? stem.size() >= 10 && std::string_view(stem).substr(0, 10) == m.day_id : stem == m.day_id;
      if (!match) continue;
      auto view = load_wal_hour(e.path, e.hour_ms, ticks, stats);
      if (!view) return fail(view.error());
      ticks = std::move(*view);
      merged_hours.insert(e.hour_ms);
      any_merged = true;
    }
    auto s1 = clock.now();
    if (any_merged) saturating_add_to(stats.wal_merge_ms, whole_ms(s1 - l1));
    ReadMillis shard_ms = whole_ms(s1 - s0);
    saturating_add_to(stats.visited_shards, 1);
    saturating_add_to(stats.decode_ms, decode);
    if (!stats.slowest_file || shard_ms > stats.slowest_ms) {
      stats.slowest_ms = shard_ms;
      stats.slowest_file = m.file_name;
    }
    if (shard_ms >= kSlowShardMs)
      QV_LOG_WARN(kTraceTarget,
                  "[FPTRACE][SLOW][TICK_SHARD] file={} bytes={} ticks={} read={}ms decode={}ms total={}ms",
                  m.file_name, load->file_len, ticks->size(), 0, print_ms(decode), print_ms(shard_ms));
    deliver(*ticks);
  }
  for (const auto& e : wals) {
    if (stopped) break;
    if (merged_hours.contains(e.hour_ms)) continue;
    if (cancelled(cancel)) break;
    auto w0 = clock.now();
    auto view = load_wal_hour(e.path, e.hour_ms, nullptr, stats);
    if (!view) return fail(view.error());
    saturating_add_to(stats.visited_shards, 1);
    saturating_add_to(stats.wal_read_ms, whole_ms(clock.now() - w0));
    deliver(**view);
  }
  return stats;
}

Result<std::vector<StoredTick>> TickStore::read_range(const InstrumentKey& key, std::uint64_t start_ms,
                                                      std::uint64_t end_ms) const {
  std::vector<StoredTick> out;
  auto r = load_tick_shards(key, start_ms, end_ms, nullptr, [&](std::span<const StoredTick> slice) {
    out.insert(out.end(), slice.begin(), slice.end());
    return TickVisit::Continue;
  });
  if (!r) return fail(r.error());
  if (!std::is_sorted(out.begin(), out.end(), tick_less)) std::stable_sort(out.begin(), out.end(), tick_less);
  return out;
}

}  // namespace qv::storage
