#include "storage/kline_store.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "storage/chunk.hpp"
#include "storage/series_dirs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>

namespace qv::storage {
namespace {

constexpr std::string_view kTarget = log_target::kStorageStore;
constexpr std::string_view kMagic = "QVK1";

// The exponent d of a scale 10^d (0..11), or none.
std::optional<int> scale_exponent(std::uint64_t scale) {
  std::uint64_t p = 1;
  for (int d = 0; d <= market::kAtomicScale; ++d, p *= 10)
    if (p == scale) return d;
  return std::nullopt;
}

std::int64_t price_to_scaled(market::Price p, std::uint64_t scale) {
  double v = static_cast<double>(p.units) / static_cast<double>(market::kPriceUnitsPerOne) *
             static_cast<double>(scale);
  return saturating_cast<std::int64_t>(round_half_away(v));
}

market::Price scaled_to_price(std::int64_t v, std::uint64_t scale, market::Power10 tick) {
  double p = static_cast<double>(v) / static_cast<double>(scale);
  market::Price out{saturating_cast<std::int64_t>(round_half_away(p * static_cast<double>(market::kPriceUnitsPerOne)))};
  return out.round_to_min_tick(tick);
}

std::uint64_t whole_units(market::Qty q) {
  return saturating_cast<std::uint64_t>(round_half_away(static_cast<double>(q.units) / 1e8));
}

market::Qty qty_of_whole(std::uint64_t v) {
  return market::Qty{saturating_cast<std::int64_t>(round_half_away(static_cast<double>(v) * 1e8))};
}

std::int64_t scale_up(std::int64_t v, std::uint64_t factor) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(v, static_cast<std::int64_t>(factor), &out))
    return v < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return out;
}

fs::path week_file(const fs::path& dir, std::string_view week) { return dir / fmt::format("{}.qvk.zst", week); }

ShardMeta bar_shard(std::string_view week, const std::vector<StoredBar>& bars, std::uint64_t bytes) {
  ShardMeta m;
  m.week_id = std::string(week);
  m.file_name = fmt::format("{}.qvk.zst", week);
  m.bar_count = static_cast<std::uint32_t>(bars.size());
  m.bytes = bytes;
  if (!bars.empty()) {
    auto [lo, hi] = std::minmax_element(bars.begin(), bars.end(),
                                        [](const StoredBar& a, const StoredBar& b) { return a.open_ms < b.open_ms; });
    m.start_ms = lo->open_ms;
    m.end_ms = hi->open_ms;
  }
  return m;
}

Result<KlineChunk> read_chunk(const fs::path& path, FileSystem& fs) {
  auto bytes = fs.read_file(path, kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  return KlineChunk::decode(*bytes);
}

std::uint64_t index_bytes(const SeriesIndex& idx) { return shard_totals(idx.shards).bytes; }

}  // namespace

std::uint64_t kline_price_scale(market::Power10 min_tick) {
  int decimals = std::clamp(-static_cast<int>(min_tick.power), 4, market::kAtomicScale);
  std::uint64_t s = 1;
  for (int i = 0; i < decimals; ++i) s *= 10;
  return s;
}

StoredBar stored_bar_from_kline(const market::Kline& k, std::uint64_t price_scale) {
  StoredBar b;
  b.open_ms = k.time;
  b.open = price_to_scaled(k.open, price_scale);
  b.high = price_to_scaled(k.high, price_scale);
  b.low = price_to_scaled(k.low, price_scale);
  b.close = price_to_scaled(k.close, price_scale);
  if (k.volume.is_split()) {
    b.buy_vol = whole_units(k.volume.buy());
    b.sell_vol = whole_units(k.volume.sell());
  } else {
    std::uint64_t v = whole_units(k.volume.total());
    b.buy_vol = v / 2;
    b.sell_vol = v - v / 2;
  }
  return b;
}

market::Kline stored_bar_to_kline(const StoredBar& b, std::uint64_t price_scale) {
  auto d = scale_exponent(price_scale);
  if (!d) d = 4, price_scale = kKlinePriceScale;
  market::Power10 tick{static_cast<std::int8_t>(-*d)};
  market::Kline k;
  k.time = b.open_ms;
  k.open = scaled_to_price(b.open, price_scale, tick);
  k.high = scaled_to_price(b.high, price_scale, tick);
  k.low = scaled_to_price(b.low, price_scale, tick);
  k.close = scaled_to_price(b.close, price_scale, tick);
  k.volume = market::KlineVolume::split(qty_of_whole(b.buy_vol), qty_of_whole(b.sell_vol));
  return k;
}

StoredBar rescale_bar(const StoredBar& b, std::uint64_t from, std::uint64_t to) {
  if (from == to || from == 0 || to < from) return b;
  std::uint64_t f = to / from;
  StoredBar out = b;
  out.open = scale_up(b.open, f);
  out.high = scale_up(b.high, f);
  out.low = scale_up(b.low, f);
  out.close = scale_up(b.close, f);
  return out;
}

Result<void> KlineChunk::write_file(const fs::path& path, const std::vector<StoredBar>& bars,
                                    std::uint64_t price_scale, FileSystem& fs) {
  Writer w(20 + kBarBytes * bars.size());
  w.u32(1);
  w.u64(price_scale);
  encode_list(w, bars);
  auto file = compress_chunk(kMagic, w.take());
  if (!file) return fail(file.error());
  return write_chunk_file(path, *file, fs);
}

Result<KlineChunk> KlineChunk::decode(std::string_view bytes) {
  if (bytes.size() < 8) return fail(StorageError::corrupt("chunk too small"));
  if (bytes.substr(0, 4) != kMagic) return fail(StorageError::corrupt("bad chunk magic"));
  auto payload = decompress_frame(bytes.substr(4));
  if (!payload) return fail(payload.error());
  Reader r(*payload);
  KlineChunk c;
  c.version = r.u32();
  c.price_scale = r.u64();
  c.bars = decode_list<StoredBar>(r);
  if (!r.ok()) return fail(StorageError::encoding(r.error()));
  if (c.version != 1) return fail(StorageError::corrupt(fmt::format("unsupported chunk version {}", c.version)));
  if (!scale_exponent(c.price_scale))
    return fail(StorageError::corrupt(fmt::format("unsupported price scale {}", c.price_scale)));
  return c;
}

std::uint32_t KlineRetentionDays::for_timeframe(Timeframe tf) const {
  using T = Timeframe;
  switch (tf) {
    case T::MS100: case T::MS200: case T::MS300: case T::MS500: case T::MS1000: case T::S5: case T::S15:
    case T::S30: case T::M1: return m1;
    case T::M3: case T::M5: return m5;
    case T::M15: case T::M30: return m15;
    case T::H1: case T::H2: return h1;
    case T::H4: case T::H8: case T::H12: return h4;
    case T::D1: return d1;
  }
  return 0;
}

Result<KlineStore> KlineStore::open(fs::path root, FileSystem& fs) {
  if (auto r = fs.create_dirs(root); !r) return fail(r.error());
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  inner->fs = &fs;
  return KlineStore(std::move(inner));
}

Result<SeriesIndex> KlineStore::load_or_new_index(const SeriesKey& key, const fs::path& dir) const {
  if (path_exists(dir / "index.bin")) return SeriesIndex::read(dir / "index.bin", *inner_->fs);
  SeriesIndex idx;
  idx.key = key;
  return idx;
}

Result<std::uint64_t> KlineStore::write(const SeriesKey& key, const std::vector<StoredBar>& bars,
                                        std::uint64_t price_scale) {
  if (bars.empty()) return 0;
  if (!scale_exponent(price_scale))
    return fail(StorageError::encoding(fmt::format("unsupported price scale {}", price_scale)));
  std::lock_guard lk(inner_->write_lock);
  FileSystem& fs = *inner_->fs;
  auto dir = series_dir(key);
  if (auto r = fs.create_dirs(dir); !r) return fail(r.error());
  auto idx = load_or_new_index(key, dir);
  if (!idx) return fail(idx.error());

  std::map<std::string, std::vector<const StoredBar*>> weeks;
  for (const auto& b : bars) weeks[week_stem(b.open_ms)].push_back(&b);

  std::uint64_t total = 0;
  for (const auto& [stem, group] : weeks) {
    auto path = week_file(dir, stem);
    std::uint64_t scale = price_scale;
    std::map<std::uint64_t, StoredBar> merged;
    if (path_exists(path)) {
      auto old = read_chunk(path, fs);
      if (!old && !old.error().is_decode_error()) return fail(old.error());
      if (!old) {
        QV_LOG_DEBUG(kTarget, "kline shard {} unreadable ({}); rewriting", path.string(), old.error());
      } else {
        scale = std::max(scale, old->price_scale);
        for (const auto& b : old->bars) merged[b.open_ms] = rescale_bar(b, old->price_scale, scale);
      }
    }
    for (const StoredBar* b : group) merged[b->open_ms] = rescale_bar(*b, price_scale, scale);
    std::vector<StoredBar> out;
    out.reserve(merged.size());
    for (auto& [t, b] : merged) out.push_back(b);
    if (auto r = KlineChunk::write_file(path, out, scale, fs); !r) return fail(r.error());
    auto size = stored_file_size(path);
    if (!size) return fail(size.error());
    upsert_shard(idx->shards, bar_shard(stem, out, *size));
    total += out.size();
  }
  if (auto r = SeriesIndex::write(*idx, dir / "index.bin", fs); !r) return fail(r.error());
  return total;
}

Result<KlineBars> KlineStore::read(const SeriesKey& key, std::uint64_t from_ms, std::uint64_t to_ms) const {
  KlineBars out;
  auto dir = series_dir(key);
  if (!path_exists(dir / "index.bin")) return out;
  auto idx = SeriesIndex::read(dir / "index.bin", *inner_->fs);
  if (!idx) return fail(idx.error());
  std::vector<KlineChunk> chunks;
  for (const auto& s : idx->shards) {
    if (s.end_ms < from_ms || s.start_ms > to_ms) continue;
    auto path = child_path(dir, s.file_name);
    auto chunk = path ? read_chunk(*path, *inner_->fs)
                      : Result<KlineChunk>(std::unexpected(StorageError::invalid_data("bad shard file name")));
    if (!chunk) {
      QV_LOG_DEBUG(kTarget, "skipping corrupt kline shard {}/{}: {}", key.fmt(), s.file_name, chunk.error());
      continue;
    }
    out.price_scale = chunks.empty() ? chunk->price_scale : std::max(out.price_scale, chunk->price_scale);
    chunks.push_back(std::move(*chunk));
  }
  for (const auto& c : chunks)
    for (const auto& b : c.bars)
      if (b.open_ms >= from_ms && b.open_ms <= to_ms) out.bars.push_back(rescale_bar(b, c.price_scale, out.price_scale));
  std::stable_sort(out.bars.begin(), out.bars.end(),
                   [](const StoredBar& a, const StoredBar& b) { return a.open_ms < b.open_ms; });
  return out;
}

Result<std::uint64_t> KlineStore::import_week(const SeriesKey& key, std::string_view week, std::string_view bytes) {
  auto chunk = KlineChunk::decode(bytes);
  if (!chunk) return fail(chunk.error());
  if (chunk->bars.empty()) return 0;
  auto dir = series_dir(key);
  auto path = child_path(dir, fmt::format("{}.qvk.zst", week));
  if (!path) return fail(StorageError::invalid_key(fmt::format("bad week name: {}", week)));
  std::lock_guard lk(inner_->write_lock);
  FileSystem& fs = *inner_->fs;
  if (auto r = fs.create_dirs(dir); !r) return fail(r.error());
  if (auto r = write_chunk_file(*path, bytes, fs); !r) return fail(r.error());
  auto idx = load_or_new_index(key, dir);
  if (!idx) return fail(idx.error());
  upsert_shard(idx->shards, bar_shard(week, chunk->bars, bytes.size()));
  if (auto r = SeriesIndex::write(*idx, dir / "index.bin", fs); !r) return fail(r.error());
  return chunk->bars.size();
}

bool KlineStore::has_week(const SeriesKey& key, std::string_view week) const {
  auto idx = SeriesIndex::read(series_dir(key) / "index.bin", *inner_->fs);
  if (!idx) return false;
  return std::any_of(idx->shards.begin(), idx->shards.end(),
                     [&](const ShardMeta& m) { return m.week_id == week && m.bar_count != 0; });
}

Result<std::optional<SeriesSummary>> KlineStore::series_info(const SeriesKey& key) const {
  auto path = series_dir(key) / "index.bin";
  if (!path_exists(path)) return std::optional<SeriesSummary>();
  auto idx = SeriesIndex::read(path, *inner_->fs);
  if (!idx) return fail(idx.error());
  return SeriesIndex::summary(*idx, index_bytes(*idx));
}

Result<std::vector<SeriesSummary>> KlineStore::list_series() const {
  auto dirs = list_series_dirs(inner_->root);
  if (!dirs) return fail(dirs.error());
  std::vector<SeriesSummary> out;
  for (const auto& dir : *dirs) {
    if (!path_exists(dir / "index.bin")) continue;
    auto idx = SeriesIndex::read(dir / "index.bin", *inner_->fs);
    if (!idx) return fail(idx.error());
    auto s = SeriesIndex::summary(*idx, index_bytes(*idx));
    auto name = dir.filename().string();
    if (is_valid_utf8(name))
      if (auto parsed = SeriesKey::parse_dir_name(name)) s.key = std::move(*parsed);
    out.push_back(std::move(s));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const SeriesSummary& a, const SeriesSummary& b) { return a.key.fmt() < b.key.fmt(); });
  return out;
}

Result<void> KlineStore::delete_series(const SeriesKey& key) {
  std::lock_guard lk(inner_->write_lock);
  return remove_series_dir(inner_->root, series_dir(key), *inner_->fs);
}

Result<std::uint32_t> KlineStore::prune_series(const SeriesKey& key, std::uint64_t cutoff_ms) {
  auto dir = series_dir(key);
  if (!path_exists(dir / "index.bin")) return 0u;
  auto idx = SeriesIndex::read(dir / "index.bin", *inner_->fs);
  if (!idx) return fail(idx.error());
  std::uint64_t removed = 0;
  shard_ended_before(idx->shards, cutoff_ms, dir, removed, *inner_->fs);
  if (removed != 0) {
    if (auto r = SeriesIndex::write(*idx, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
  }
  return static_cast<std::uint32_t>(removed);
}

void KlineStore::set_retention(KlineRetentionDays days) {
  std::lock_guard lk(inner_->retention_lock);
  inner_->retention = days;
}

KlineRetentionDays KlineStore::retention() const {
  std::lock_guard lk(inner_->retention_lock);
  return inner_->retention;
}

}  // namespace qv::storage
