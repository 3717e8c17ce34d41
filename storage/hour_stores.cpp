#include "storage/hour_stores.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "storage/chunk.hpp"
#include "storage/series_dirs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

namespace qv::storage {
namespace {

constexpr std::string_view kObTarget = log_target::kStorageObStore;
constexpr std::string_view kLiqTarget = log_target::kStorageLiquidationStore;
constexpr std::string_view kObMagic = "QVO1";
constexpr std::string_view kLiqMagic = "QVL1";

std::uint64_t hour_of(std::uint64_t t) { return t - t % kHourMs; }

// Groups records by UTC hour, ascending.
template <class T>
std::map<std::uint64_t, std::vector<const T*>> by_hour(const std::vector<T>& records) {
  std::map<std::uint64_t, std::vector<const T*>> out;
  for (const auto& r : records) out[hour_of(r.time_ms)].push_back(&r);
  return out;
}

template <class T>
Result<std::string> encode_chunk(std::string_view magic, const std::vector<T>& records) {
  Writer w(4 + encoded_list_size(records));
  w.u32(1);
  encode_list(w, records);
  return compress_chunk(magic, w.take());
}

// Reads an hour file for a reader: none when it is missing, or undecodable
// (with a warning); an I/O error is returned.
template <class Decode>
auto read_hour_file(const fs::path& path, Decode decode, std::string_view target, FileSystem& fs)
    -> Result<std::optional<typename decltype(decode(std::string_view()))::value_type>> {
  using Chunk = typename decltype(decode(std::string_view()))::value_type;
  if (!path_exists(path)) return std::optional<Chunk>();
  auto bytes = fs.read_file(path, kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  auto c = decode(*bytes);
  if (!c) {
    QV_LOG_WARN(target, "skipping unreadable hour file {}: {}", path.string(), c.error());
    return std::optional<Chunk>();
  }
  return std::optional<Chunk>(std::move(*c));
}

bool liq_less(const StoredLiquidation& a, const StoredLiquidation& b) {
  return std::tie(a.time_ms, a.price_units, a.qty_units, a.is_sell) <
         std::tie(b.time_ms, b.price_units, b.qty_units, b.is_sell);
}

void sort_unique_liquidations(std::vector<StoredLiquidation>& v) {
  std::stable_sort(v.begin(), v.end(), liq_less);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Hour starts of "hour-{ms}.qvl1" files in `dir` within [first, last].
std::vector<std::uint64_t> listed_hours(const fs::path& dir, std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with("hour-") || !name.ends_with(".qvl1")) continue;
    std::string_view digits(name.data() + 5, name.size() - 10);
    std::uint64_t h = 0;
    auto [p, e] = std::from_chars(digits.data(), digits.data() + digits.size(), h);
    if (e == std::errc() && p == digits.data() + digits.size() && !digits.empty() && h >= first && h <= last)
      out.push_back(h);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// ---- order-book samples ----

Result<std::string> ObChunk::encode(const std::vector<StoredObSample>& samples) {
  return encode_chunk(kObMagic, samples);
}

Result<void> ObChunk::write_file(const fs::path& path, const std::vector<StoredObSample>& samples, FileSystem& fs) {
  auto bytes = encode(samples);
  if (!bytes) return fail(bytes.error());
  return write_chunk_file(path, *bytes, fs);
}

Result<ObChunk> ObChunk::decode(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != kObMagic) return fail(StorageError::corrupt("bad OB chunk header"));
  auto payload = decompress_frame(bytes.substr(4));
  if (!payload) return fail(payload.error());
  Reader r(*payload);
  ObChunk c;
  c.version = r.u32();
  c.samples = decode_list<StoredObSample>(r);
  if (!r.ok()) return fail(StorageError::encoding(r.error()));
  if (c.version != 1) return fail(StorageError::corrupt(fmt::format("unsupported OB chunk version {}", c.version)));
  return c;
}

fs::path r2ok_marker_path(const fs::path& hour_file) {
  fs::path p = hour_file;
  p += ".r2ok";
  return p;
}

void dedup_ob_samples_by_time(std::vector<StoredObSample>& samples) {
  samples.erase(std::unique(samples.begin(), samples.end(),
                            [](const auto& a, const auto& b) { return a.time_ms == b.time_ms; }),
                samples.end());
}

Result<ObStore> ObStore::open(fs::path root, Clock& clock, FileSystem& fs) {
  if (auto r = fs.create_dirs(root); !r) return fail(r.error());
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  inner->clock = &clock;
  inner->fs = &fs;
  return ObStore(std::move(inner));
}

fs::path ObStore::hour_path(const InstrumentKey& key, std::uint64_t hour_ms) const {
  return series_dir(key) / fmt::format("hour-{}.qvo.zst", hour_ms);
}

std::uint32_t ObStore::retention_days() const {
  std::lock_guard lk(inner_->settings);
  return inner_->retention_days;
}

ObStore ObStore::with_retention_days(ObStore store, std::uint32_t days) {
  std::lock_guard lk(store.inner_->settings);
  store.inner_->retention_days = std::max<std::uint32_t>(days, 1);
  return store;
}

Result<std::uint64_t> ObStore::prune_shards(const fs::path& dir, ObSeriesIndex& index, std::uint32_t days) const {
  std::int64_t now_raw = inner_->clock->unix_millis();
  std::uint64_t now = now_raw < 0 ? 0 : static_cast<std::uint64_t>(now_raw);
  std::uint64_t window = static_cast<std::uint64_t>(days) * kDayMs;
  std::uint64_t cutoff = hour_of(now > window ? now - window : 0);
  std::uint64_t removed = 0;
  std::vector<ObShardMeta> kept;
  for (auto& s : index.shards) {
    if (hour_of(s.start_ms) >= cutoff) {
      kept.push_back(std::move(s));
      continue;
    }
    if (auto p = child_path(dir, s.file_name)) {
      if (auto r = inner_->fs->remove_file(*p); !r) return fail(r.error());
      if (auto r = inner_->fs->remove_file(r2ok_marker_path(*p)); !r) return fail(r.error());
    }
    ++removed;
  }
  index.shards = std::move(kept);
  return removed;
}

Result<std::uint64_t> ObStore::write_hour(const InstrumentKey& key, const std::vector<StoredObSample>& samples) {
  if (samples.empty()) return 0;
  std::lock_guard lk(inner_->lock);
  FileSystem& fs = *inner_->fs;
  auto dir = series_dir(key);
  if (auto r = fs.create_dirs(dir); !r) return fail(r.error());
  ObSeriesIndex idx;
  if (path_exists(dir / "index.bin")) {
    auto read = ObSeriesIndex::read(dir / "index.bin", fs);
    if (!read) return fail(read.error());
    idx = std::move(*read);
  } else {
    idx.key = key;
  }
  std::uint32_t days = retention_days();
  idx.retention_days = days;
  for (const auto& [hour, group] : by_hour(samples)) {
    auto path = hour_path(key, hour);
    auto old = load_for_rewrite(path, ObChunk::decode, "order-book", kObTarget, *inner_->clock, fs);
    if (!old) return fail(old.error());
    std::map<std::uint64_t, StoredObSample> merged;
    if (*old)
      for (auto& s : (*old)->samples) merged[s.time_ms] = std::move(s);
    for (const StoredObSample* s : group) {
      auto [it, inserted] = merged.try_emplace(s->time_ms, *s);
      if (!inserted && s->source_time_ms >= it->second.source_time_ms) it->second = *s;
    }
    std::vector<StoredObSample> out;
    out.reserve(merged.size());
    for (auto& [t, s] : merged) out.push_back(std::move(s));
    if (auto r = ObChunk::write_file(path, out, fs); !r) return fail(r.error());
    (void)fs.remove_file(r2ok_marker_path(path));
    auto size = stored_file_size(path);
    if (!size) return fail(size.error());
    ObShardMeta m;
    m.hour_id = tick_hour_stem(hour);
    m.start_ms = out.front().time_ms;
    m.end_ms = out.back().time_ms;
    m.sample_count = static_cast<std::uint32_t>(out.size());
    m.file_name = path.filename().string();
    m.bytes = *size;
    upsert_shard(idx.shards, std::move(m));
  }
  if (auto r = prune_shards(dir, idx, days); !r) return fail(r.error());
  if (auto r = ObSeriesIndex::write(idx, dir / "index.bin", fs); !r) return fail(r.error());
  return samples.size();
}

Result<std::uint64_t> ObStore::import_hour(const InstrumentKey& key, std::uint64_t hour_ms, std::string_view bytes) {
  auto chunk = ObChunk::decode(bytes);
  if (!chunk) return fail(chunk.error());
  for (const auto& s : chunk->samples)
    if (hour_of(s.time_ms) != hour_of(hour_ms))
      return fail(StorageError::corrupt("OB shard contains a sample outside its UTC hour"));
  return write_hour(key, chunk->samples);
}

Result<std::vector<StoredObSample>> ObStore::read_range(const InstrumentKey& key, std::uint64_t from_ms,
                                                        std::uint64_t to_ms) const {
  std::vector<StoredObSample> out;
  auto dir = series_dir(key);
  if (!path_exists(dir / "index.bin")) return out;
  auto idx = ObSeriesIndex::read(dir / "index.bin", *inner_->fs);
  if (!idx) return fail(idx.error());
  for (const auto& s : idx->shards) {
    if (s.end_ms < from_ms || s.start_ms > to_ms) continue;
    auto path = child_path(dir, s.file_name);
    if (!path) continue;
    auto chunk = read_hour_file(*path, ObChunk::decode, kObTarget, *inner_->fs);
    if (!chunk) return fail(chunk.error());
    if (!*chunk) continue;
    for (auto& x : (*chunk)->samples)
      if (x.time_ms >= from_ms && x.time_ms <= to_ms) out.push_back(std::move(x));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; });
  dedup_ob_samples_by_time(out);
  return out;
}

bool ObStore::has_hour(const InstrumentKey& key, std::uint64_t hour_ms) const {
  return path_exists(hour_path(key, hour_ms));
}

Result<std::uint64_t> ObStore::prune_all() {
  std::lock_guard lk(inner_->lock);
  auto dirs = list_series_dirs(inner_->root);
  if (!dirs) return fail(dirs.error());
  std::uint32_t days = retention_days();
  std::uint64_t total = 0;
  for (const auto& dir : *dirs) {
    if (!path_exists(dir / "index.bin")) continue;
    auto idx = ObSeriesIndex::read(dir / "index.bin", *inner_->fs);
    if (!idx) return fail(idx.error());
    auto n = prune_shards(dir, *idx, days);
    if (!n) return fail(n.error());
    idx->retention_days = days;
    if (auto r = ObSeriesIndex::write(*idx, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
    total += *n;
  }
  return total;
}

// ---- liquidations ----

StoredLiquidation liquidation_from_event(const LiquidationEvent& e) {
  return {e.time_ms, e.price.units, e.qty.units < 0 ? 0 : static_cast<std::uint64_t>(e.qty.units), e.is_sell};
}

LiquidationEvent liquidation_to_event(const StoredLiquidation& l) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return {l.time_ms, market::Price{l.price_units}, market::Qty{static_cast<std::int64_t>(std::min(l.qty_units, kMax))},
          l.is_sell};
}

Result<std::string> LiquidationChunk::encode(const std::vector<StoredLiquidation>& events) {
  return encode_chunk(kLiqMagic, events);
}

Result<void> LiquidationChunk::write_file(const fs::path& path, const std::vector<StoredLiquidation>& events,
                                          FileSystem& fs) {
  auto bytes = encode(events);
  if (!bytes) return fail(bytes.error());
  return fs.replace_file(path, tmp_replacing_extension(path), *bytes);
}

Result<LiquidationChunk> LiquidationChunk::decode(std::string_view bytes) {
  if (bytes.size() <= 7) return fail(StorageError::corrupt("liq chunk too small"));
  if (bytes.substr(0, 4) != kLiqMagic) return fail(StorageError::corrupt("bad liq chunk magic"));
  auto payload = decompress_frame(bytes.substr(4));
  if (!payload) return fail(payload.error());
  Reader r(*payload);
  LiquidationChunk c;
  c.version = r.u32();
  c.events = decode_list<StoredLiquidation>(r);
  if (!r.ok()) return fail(StorageError::encoding(r.error()));
  if (c.version != 1) return fail(StorageError::corrupt(fmt::format("unsupported liq chunk version {}", c.version)));
  return c;
}

std::vector<StoredLiquidation> merge_liquidations(std::vector<StoredLiquidation> stored,
                                                  const std::vector<StoredLiquidation>& incoming) {
  stored.insert(stored.end(), incoming.begin(), incoming.end());
  sort_unique_liquidations(stored);
  return stored;
}

Result<LiquidationStore> LiquidationStore::open(fs::path root, Clock& clock, FileSystem& fs) {
  if (auto r = fs.create_dirs(root); !r) return fail(r.error());
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  inner->clock = &clock;
  inner->fs = &fs;
  return LiquidationStore(std::move(inner));
}

Result<std::uint64_t> LiquidationStore::write_hour(const InstrumentKey& key,
                                                   const std::vector<StoredLiquidation>& events) {
  if (events.empty()) return 0;
  std::lock_guard lk(inner_->lock);
  FileSystem& fs = *inner_->fs;
  auto dir = series_dir(key);
  if (auto r = fs.create_dirs(dir); !r) return fail(r.error());
  std::uint64_t total = 0;
  for (const auto& [hour, group] : by_hour(events)) {
    auto path = dir / fmt::format("hour-{}.qvl1", hour);
    auto old = load_for_rewrite(path, LiquidationChunk::decode, "liquidation", kLiqTarget, *inner_->clock, fs);
    if (!old) return fail(old.error());
    std::vector<StoredLiquidation> stored = *old ? std::move((*old)->events) : std::vector<StoredLiquidation>{};
    std::size_t before = stored.size();
    std::vector<StoredLiquidation> incoming;
    incoming.reserve(group.size());
    for (const auto* e : group) incoming.push_back(*e);
    auto merged = merge_liquidations(std::move(stored), incoming);
    if (auto r = LiquidationChunk::write_file(path, merged, fs); !r) return fail(r.error());
    total += merged.size() > before ? merged.size() - before : 0;
  }
  return total;
}

Result<std::uint64_t> LiquidationStore::import_hour(const InstrumentKey& key, std::uint64_t hour_ms,
                                                    std::string_view bytes) {
  auto chunk = LiquidationChunk::decode(bytes);
  if (!chunk) return fail(chunk.error());
  for (const auto& e : chunk->events)
    if (hour_of(e.time_ms) != hour_ms)
      return fail(StorageError::corrupt(fmt::format("QVL1 event outside hour {}", hour_ms)));
  return write_hour(key, chunk->events);
}

Result<std::vector<StoredLiquidation>> LiquidationStore::read_range(const InstrumentKey& key, std::uint64_t from_ms,
                                                                    std::uint64_t to_ms) const {
  std::vector<StoredLiquidation> out;
  if (to_ms < from_ms) return out;
  auto dir = series_dir(key);
  std::uint64_t first = hour_of(from_ms), last = hour_of(to_ms);
  // Long ranges list the folder once instead of probing every hour.
  constexpr std::uint64_t kProbeHours = 4096;
  std::vector<std::uint64_t> hours;
  if ((last - first) / kHourMs < kProbeHours) {
    for (std::uint64_t h = first;; h += kHourMs) {
      hours.push_back(h);
      if (h == last) break;
    }
  } else {
    hours = listed_hours(dir, first, last);
  }
  for (std::uint64_t h : hours) {
    auto chunk = read_hour_file(dir / fmt::format("hour-{}.qvl1", h), LiquidationChunk::decode, kLiqTarget,
                                *inner_->fs);
    if (!chunk) return fail(chunk.error());
    if (!*chunk) continue;
    for (const auto& e : (*chunk)->events)
      if (e.time_ms >= from_ms && e.time_ms <= to_ms) out.push_back(e);
  }
  sort_unique_liquidations(out);
  return out;
}

bool LiquidationStore::has_hour(const InstrumentKey& key, std::uint64_t hour_ms) const {
  return path_exists(series_dir(key) / fmt::format("hour-{}.qvl1", hour_ms));
}

}  // namespace qv::storage
