// What a tick series holds without reading its ticks: the summary, the
// coverage questions, the listing, the newest trade id and the hour audit.
#include "storage/chunk.hpp"
#include "storage/series_dirs.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"
#include "storage/tick_wal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace qv::storage {
namespace {

bool is_wal_entry(const TickShardMeta& m) { return m.day_id.starts_with("wal:"); }

bool file_in(const fs::path& dir, const std::string& name) {
  auto p = child_path(dir, name);
  return p && path_exists(*p);
}

// The larger of two optional ticks by (time_ms, agg_trade_id).
void keep_newest(std::optional<StoredTick>& best, const StoredTick& t) {
  if (t.agg_trade_id != 0 && (!best || tick_less(*best, t))) best = t;
}

}  // namespace

TickSeriesSummary summarize_series(const InstrumentKey& key, const TickSeriesIndex& index, std::uint64_t total_bytes,
                                   std::uint32_t retention_days) {
  auto totals = shard_totals(index.shards);
  return {totals.first_ms, totals.last_ms,   key,         index.shards,
          totals.records,  index.shards.size(), total_bytes, retention_days};
}

Result<std::optional<TickSeriesSummary>> TickStore::series_info(const InstrumentKey& key) const {
  auto dir = tick_series_dir(key);
  auto wals = list_wal_files(dir);
  if (!wals) return fail(wals.error());
  if (!path_exists(dir / "index.bin") && wals->empty()) return std::optional<TickSeriesSummary>{};
  auto index = read_index_or_empty(key, dir);
  if (!index) return fail(index.error());
  for (const auto& e : *wals) {
    auto sum = wal_file_summary(e.path, e.hour_ms, *inner_->fs);
    if (!sum) return fail(sum.error());
    if (!*sum) continue;  // nothing committed yet
    auto name = e.path.has_filename() ? e.path.filename().string() : fmt::format("active-{}.qvw", e.hour_ms);
    index->shards.push_back({fmt::format("wal:{}", e.hour_ms), (*sum)->first_ms, (*sum)->last_ms,
                             static_cast<std::uint32_t>(std::min<std::uint64_t>((*sum)->record_count, UINT32_MAX)),
                             std::move(name), (*sum)->file_bytes});
  }
  std::stable_sort(index->shards.begin(), index->shards.end(),
                   [](const auto& a, const auto& b) { return a.start_ms < b.start_ms; });
  return summarize_series(key, *index, shard_totals(index->shards).bytes, retention_days());
}

Result<std::vector<std::uint64_t>> TickStore::missing_hours(const InstrumentKey& key,
                                                            const std::vector<std::uint64_t>& hours) const {
  if (hours.empty()) return std::vector<std::uint64_t>{};
  auto info = series_info(key);
  if (!info) return fail(info.error());
  if (!*info) return hours;
  auto dir = tick_series_dir(key);
  std::vector<std::uint64_t> out;
  for (std::uint64_t h : hours) {
    auto stem = tick_hour_stem(h);
    std::uint64_t last = saturating_add(h, kHourMs) - 1;
    bool stored = std::any_of((*info)->shards.begin(), (*info)->shards.end(), [&](const TickShardMeta& m) {
      bool covers = m.day_id == stem ||
                    (is_legacy_day_id(m.day_id) && m.tick_count != 0 && m.end_ms >= h && m.start_ms <= last);
      return covers && file_in(dir, m.file_name);
    });
    if (!stored) out.push_back(h);
  }
  return out;
}

Result<bool> TickStore::has_hour(const InstrumentKey& key, std::uint64_t hour) const {
  auto missing = missing_hours(key, {hour});
  if (!missing) return fail(missing.error());
  return missing->empty();
}

Result<bool> TickStore::has_ticks_in_range(const InstrumentKey& key, std::uint64_t from_ms,
                                           std::uint64_t to_ms) const {
  if (to_ms < from_ms) return false;
  auto info = series_info(key);
  if (!info) return fail(info.error());
  auto dir = tick_series_dir(key);
  if (*info) {
    for (const auto& m : (*info)->shards)
      if (m.tick_count != 0 && m.end_ms >= from_ms && m.start_ms <= to_ms && file_in(dir, m.file_name)) return true;
  }
  auto wals = list_wal_files(dir);
  if (!wals) return fail(wals.error());
  for (const auto& e : *wals) {
    if (saturating_add(e.hour_ms, kHourMs) - 1 < from_ms || e.hour_ms > to_ms) continue;
    if (auto st = stat_file(e.path); st && st->len > kWalHeaderBytes) return true;
  }
  return false;
}

Result<std::vector<TickSeriesSummary>> TickStore::list_series() const {
  auto dirs = list_series_dirs(inner_->root);
  if (!dirs) return fail(dirs.error());
  std::vector<TickSeriesSummary> out;
  for (const auto& dir : *dirs) {
    auto key = parse_series_dir_name(dir.filename().string());
    if (!key || !path_exists(dir / "index.bin")) continue;
    auto index = TickSeriesIndex::read(dir / "index.bin", *inner_->fs);
    if (!index) return fail(index.error());
    out.push_back(summarize_series(*key, *index, shard_totals(index->shards).bytes, index->retention_days));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key.fmt() < b.key.fmt(); });
  return out;
}

Result<std::optional<std::uint64_t>> TickStore::latest_trade_id(const InstrumentKey& key) const {
  auto info = series_info(key);
  if (!info) return fail(info.error());
  auto dir = tick_series_dir(key);
  std::optional<StoredTick> best;
  if (*info) {
    const TickShardMeta* newest = nullptr;
    for (const auto& m : (*info)->shards)
      if (!is_wal_entry(m) && (!newest || m.end_ms >= newest->end_ms)) newest = &m;
    if (newest && file_in(dir, newest->file_name)) {
      auto ticks = TickChunk::read_file(*child_path(dir, newest->file_name), *inner_->fs);
      if (!ticks) return fail(ticks.error());
      for (const auto& t : *ticks) keep_newest(best, t);
    }
  }
  auto wals = list_wal_files(dir);
  if (!wals) return fail(wals.error());
  for (const auto& e : *wals) {
    auto ticks = parse_tick_wal(e.path, e.hour_ms, *inner_->fs);
    if (!ticks) return fail(ticks.error());
    for (const auto& t : *ticks) keep_newest(best, t);
  }
  if (!best) return std::optional<std::uint64_t>{};
  return best->agg_trade_id;
}

Result<void> TickStore::audit_hours(const InstrumentKey& key, const std::vector<std::uint64_t>& hours,
                                    TickHourAudit& audit) const {
  if (std::any_of(hours.begin(), hours.end(), [](std::uint64_t h) { return h % kHourMs != 0; }))
    return fail(StorageError::corrupt("tick audit contains an unaligned hour"));
  auto dir = tick_series_dir(key);
  if (!path_exists(dir / "index.bin")) {
    audit.missing.insert(audit.missing.end(), hours.begin(), hours.end());
    return {};
  }
  auto index = TickSeriesIndex::read(dir / "index.bin", *inner_->fs);
  if (!index) return fail(index.error());
  std::unordered_map<std::string, std::string> files;
  for (const auto& m : index->shards)
    if (!is_legacy_day_id(m.day_id)) files[m.day_id] = m.file_name;
  for (std::uint64_t h : hours) {
    auto it = files.find(tick_hour_stem(h));
    auto path = it == files.end() ? std::nullopt : child_path(dir, it->second);
    if (!path) {
      audit.missing.push_back(h);
      continue;
    }
    auto bytes = inner_->fs->read_file(*path, kMaxFileBytes);
    if (!bytes) {
      if (bytes.error().code == std::errc::no_such_file_or_directory) {
        audit.missing.push_back(h);
        continue;
      }
      return fail(bytes.error());
    }
    auto checked = validate_tick_hour(h, *bytes, audit.require_contiguous);
    if (checked) {
      audit.verified.insert_or_assign(h, std::move(*checked));
    } else {
      audit.failures.emplace_back(h, checked.error());
      audit.missing.push_back(h);
    }
  }
  return {};
}

}  // namespace qv::storage
