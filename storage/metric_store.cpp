#include "storage/metric_store.hpp"

#include "base/log_targets.hpp"
#include "storage/chunk.hpp"
#include "storage/series_dirs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace qv::storage {
namespace {

constexpr std::string_view kTarget = log_target::kStorageMetricStore;
constexpr std::string_view kMagic = "QVM1";

fs::path week_file(const fs::path& dir, std::string_view week) { return dir / fmt::format("{}.qvm.zst", week); }

// Priority of a delta point's candle source: tick candles beat plain points,
// which beat candles rebuilt from klines.
int delta_source_rank(const StoredMetricPoint& p) {
  if (!p.delta_ohlc) return 1;
  switch (p.delta_ohlc->source) {
    case DeltaOhlcSource::LegacyUnknown: return 1;
    case DeltaOhlcSource::KlineFallback: return 0;
    case DeltaOhlcSource::Tick: return 2;
  }
  return 1;
}

bool new_point_wins(MetricKind kind, const StoredMetricPoint& stored, const StoredMetricPoint& incoming) {
  if (kind != MetricKind::Delta) return true;
  int a = delta_source_rank(stored), b = delta_source_rank(incoming);
  if (a != b) return b > a;
  if (b == 2) return incoming.delta_ohlc->trade_count >= stored.delta_ohlc->trade_count;
  return true;
}

std::uint64_t floor_to(std::uint64_t t, std::uint64_t step) { return t - t % step; }

// A signed decimal with an optional sign ("+" always, "-" when allowed).
std::optional<std::int64_t> parse_signed(std::string_view s, bool allow_minus) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s[0] == '-' || s[0] == '+') return std::nullopt;
  return neg ? -v : v;
}

// Monday 00:00 UTC of an ISO week id "{year}-W{week}", or none.
std::optional<std::uint64_t> week_start(std::string_view id) {
  auto sep = id.find("-W");
  if (sep == std::string_view::npos) return std::nullopt;
  auto y = parse_signed(id.substr(0, sep), true);
  auto w = parse_signed(id.substr(sep + 2), false);
  if (!y || !w || *y < 1970 || *y > 9999 || *w < 1 || *w > 53) return std::nullopt;
  return parse_week_stem(fmt::format("{:04}-W{:02}", *y, *w));
}

MetricShardMeta point_shard(std::string_view week, const std::vector<StoredMetricPoint>& points,
                            std::uint64_t bytes) {
  MetricShardMeta m;
  m.week_id = std::string(week);
  m.file_name = fmt::format("{}.qvm.zst", week);
  m.point_count = static_cast<std::uint32_t>(points.size());
  m.bytes = bytes;
  if (!points.empty()) {
    m.start_ms = points.front().time_ms;
    m.end_ms = points.back().time_ms;
  }
  return m;
}

Result<MetricChunk> read_chunk(const fs::path& path, FileSystem& fs) {
  auto bytes = fs.read_file(path, kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  return MetricChunk::decode(*bytes);
}

}  // namespace

std::vector<StoredMetricPoint> fill_metric_steps(std::vector<StoredMetricPoint> points, std::uint64_t step,
                                                 std::uint64_t end_ms) {
  std::vector<StoredMetricPoint> out;
  if (points.empty() || step == 0) return out;
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const auto& a, const auto& b) { return a.time_ms == b.time_ms; }),
               points.end());
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::uint64_t s = floor_to(points[i].time_ms, step);
    std::uint64_t next = floor_to(i + 1 < points.size() ? points[i + 1].time_ms : end_ms, step);
    if (s >= next) {
      if (out.empty() || out.back().time_ms != s) {
        out.push_back(points[i]);
        out.back().time_ms = s;
      }
      continue;
    }
    for (;;) {
      out.push_back(points[i]);
      out.back().time_ms = s;
      if (s > UINT64_MAX - step || s + step >= next) break;
      s += step;
    }
  }
  return out;
}

Result<std::string> MetricChunk::encode(const std::vector<StoredMetricPoint>& points, std::uint32_t version) {
  Writer w(4 + encoded_list_size(points));
  w.u32(version);
  encode_list(w, points);
  auto framed = compress_chunk("", w.take());
  if (!framed) return fail(framed.error());
  return framed;
}

Result<void> MetricChunk::write_file(const fs::path& path, const std::vector<StoredMetricPoint>& points,
                                     FileSystem& fs) {
  auto frame = encode(points, 2);
  if (!frame) return fail(frame.error());
  std::string file;
  file.reserve(kMagic.size() + frame->size());
  file.append(kMagic).append(*frame);
  return fs.replace_file(path, tmp_replacing_extension(path), file);
}

Result<MetricChunk> MetricChunk::decode(std::string_view bytes) {
  if (bytes.size() < 8) return fail(StorageError::corrupt("metric chunk too small"));
  if (bytes.substr(0, 4) != kMagic) return fail(StorageError::corrupt("bad metric chunk magic"));
  auto payload = decompress_frame(bytes.substr(4));
  if (!payload) return fail(payload.error());
  if (payload->size() < 4) return fail(StorageError::corrupt("metric chunk payload too small"));
  Reader r(*payload);
  MetricChunk c;
  std::uint32_t version = r.u32();
  if (version == 1) {
    for (const auto& p : decode_list<LegacyMetricPoint>(r)) c.points.push_back({p.time_ms, p.v0, p.v1, p.v2, {}});
    if (!r.ok()) return fail(StorageError::encoding(r.error()));
    return c;
  }
  c.points = decode_list<StoredMetricPoint>(r);
  if (!r.ok()) return fail(StorageError::encoding(r.error()));
  if (version != 2) return fail(StorageError::corrupt(fmt::format("unsupported metric chunk version {}", version)));
  return c;
}

MetricSeriesSummary MetricSeriesSummary::build(const MetricSeriesIndex& index, std::uint64_t total_bytes) {
  MetricSeriesSummary s;
  s.key = index.key;
  s.unit = index.unit;
  s.shards = index.shards;
  auto t = shard_totals(index.shards);
  s.first_ms = t.first_ms;
  s.last_ms = t.last_ms;
  s.total_points = t.records;
  s.total_bytes = total_bytes;
  return s;
}

Result<MetricStore> MetricStore::open(fs::path root, Clock& clock, FileSystem& fs) {
  if (auto r = fs.create_dirs(root); !r) return fail(r.error());
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  inner->clock = &clock;
  inner->fs = &fs;
  return MetricStore(std::move(inner));
}

Result<MetricSeriesIndex> MetricStore::load_or_new_index(const MetricSeriesKey& key, const fs::path& dir) const {
  if (path_exists(dir / "index.bin")) return MetricSeriesIndex::read(dir / "index.bin", *inner_->fs);
  MetricSeriesIndex idx;
  idx.key = key;
  return idx;
}

Result<std::uint64_t> MetricStore::merge_week(const MetricSeriesKey& key, const fs::path& dir,
                                              MetricSeriesIndex& index, std::string_view week,
                                              const std::vector<const StoredMetricPoint*>& points) {
  FileSystem& fs = *inner_->fs;
  auto path = child_path(dir, fmt::format("{}.qvm.zst", week));
  if (!path) return fail(StorageError::invalid_key(fmt::format("bad week name: {}", week)));
  std::map<std::uint64_t, StoredMetricPoint> merged;
  auto old = load_for_rewrite(*path, MetricChunk::decode, "metric", kTarget, *inner_->clock, fs);
  if (!old) return fail(old.error());
  if (*old)
    for (auto& p : (*old)->points) merged[p.time_ms] = std::move(p);
  for (const StoredMetricPoint* p : points) {
    auto [it, inserted] = merged.try_emplace(p->time_ms, *p);
    if (!inserted && new_point_wins(key.kind, it->second, *p)) it->second = *p;
  }
  std::vector<StoredMetricPoint> out;
  out.reserve(merged.size());
  for (auto& [t, p] : merged) out.push_back(std::move(p));
  if (auto r = MetricChunk::write_file(*path, out, fs); !r) return fail(r.error());
  auto size = stored_file_size(*path);
  if (!size) return fail(size.error());
  upsert_shard(index.shards, point_shard(week, out, *size));
  return out.size();
}

Result<std::uint64_t> MetricStore::write(const MetricSeriesKey& key, const std::vector<StoredMetricPoint>& points) {
  if (points.empty()) return 0;
  std::lock_guard lk(inner_->lock);
  return write_locked(key, points);
}

Result<std::uint64_t> MetricStore::write_locked(const MetricSeriesKey& key,
                                                const std::vector<StoredMetricPoint>& points) {
  if (points.empty()) return 0;
  auto dir = series_dir(key);
  if (auto r = inner_->fs->create_dirs(dir); !r) return fail(r.error());
  auto idx = load_or_new_index(key, dir);
  if (!idx) return fail(idx.error());
  std::map<std::string, std::vector<const StoredMetricPoint*>> weeks;
  for (const auto& p : points) weeks[week_stem(p.time_ms)].push_back(&p);
  std::uint64_t total = 0;
  for (const auto& [stem, group] : weeks) {
    auto n = merge_week(key, dir, *idx, stem, group);
    if (!n) return fail(n.error());
    total += *n;
  }
  if (auto r = MetricSeriesIndex::write(*idx, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
  return total;
}

Result<std::uint64_t> MetricStore::append_point(const MetricSeriesKey& key, const StoredMetricPoint& point,
                                                std::uint64_t lookback_ms, std::uint64_t step_ms) {
  std::lock_guard lk(inner_->lock);
  std::uint64_t t = point.time_ms;
  std::uint64_t from = lookback_ms > t ? 0 : t - lookback_ms;
  std::uint64_t to = t == 0 ? 0 : t - 1;
  std::vector<StoredMetricPoint> list;
  auto prev = read_range(key, from, to);
  if (prev) {
    if (!prev->empty()) list.push_back(prev->back());
  } else if (!prev.error().is_decode_error() && prev.error().code != std::errc::no_such_file_or_directory) {
    return fail(prev.error());
  }
  // An unreadable chunk counts as no previous point; the write below moves it aside.
  list.push_back(point);
  return write_locked(key, fill_metric_steps(std::move(list), step_ms, saturating_add(t, step_ms)));
}

Result<std::vector<StoredMetricPoint>> MetricStore::read_range(const MetricSeriesKey& key, std::uint64_t from_ms,
                                                               std::uint64_t to_ms) const {
  std::vector<StoredMetricPoint> out;
  auto dir = series_dir(key);
  if (!path_exists(dir / "index.bin")) return out;
  auto idx = MetricSeriesIndex::read(dir / "index.bin", *inner_->fs);
  if (!idx) return fail(idx.error());
  for (const auto& s : idx->shards) {
    if (s.end_ms < from_ms || s.start_ms > to_ms) continue;
    auto path = child_path(dir, s.file_name);
    if (!path) return fail(StorageError::invalid_data(fmt::format("bad shard file name: {}", s.file_name)));
    auto chunk = read_chunk(*path, *inner_->fs);
    if (!chunk) return fail(chunk.error());
    for (auto& p : chunk->points)
      if (p.time_ms >= from_ms && p.time_ms <= to_ms) out.push_back(std::move(p));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; });
  return out;
}

bool MetricStore::week_complete(const MetricSeriesKey& key, std::string_view week_id, std::uint64_t step_ms) const {
  auto start = week_start(week_id);
  if (!start || step_ms == 0) return false;
  std::uint64_t end = *start + kWeekMs;
  std::uint64_t last = step_ms > end ? 0 : end - step_ms;
  auto idx = MetricSeriesIndex::read(series_dir(key) / "index.bin", *inner_->fs);
  if (!idx) return false;
  bool listed = std::any_of(idx->shards.begin(), idx->shards.end(), [&](const MetricShardMeta& m) {
    return m.week_id == week_id && m.start_ms <= *start && m.end_ms >= last;
  });
  if (!listed) return false;
  auto points = read_range(key, *start, last);
  if (!points) return false;
  std::uint64_t e = *start;
  for (const auto& p : *points) {
    if (p.time_ms < e) continue;
    if (p.time_ms > e) return false;
    e = saturating_add(e, step_ms);
  }
  return e >= end;
}

Result<std::uint64_t> MetricStore::import_week(const MetricSeriesKey& key, std::string_view week_id,
                                               std::string_view bytes) {
  auto chunk = MetricChunk::decode(bytes);
  if (!chunk) return fail(chunk.error());
  if (chunk->points.empty()) return 0;
  std::lock_guard lk(inner_->lock);
  auto dir = series_dir(key);
  if (auto r = inner_->fs->create_dirs(dir); !r) return fail(r.error());
  auto idx = load_or_new_index(key, dir);
  if (!idx) return fail(idx.error());
  std::vector<const StoredMetricPoint*> points;
  points.reserve(chunk->points.size());
  for (const auto& p : chunk->points) points.push_back(&p);
  auto n = merge_week(key, dir, *idx, week_id, points);
  if (!n) return fail(n.error());
  if (auto r = MetricSeriesIndex::write(*idx, dir / "index.bin", *inner_->fs); !r) return fail(r.error());
  return n;
}

Result<std::optional<MetricSeriesSummary>> MetricStore::summary(const MetricSeriesKey& key) const {
  auto path = series_dir(key) / "index.bin";
  if (!path_exists(path)) return std::optional<MetricSeriesSummary>();
  auto idx = MetricSeriesIndex::read(path, *inner_->fs);
  if (!idx) return fail(idx.error());
  return MetricSeriesSummary::build(*idx, shard_totals(idx->shards).bytes);
}

Result<std::uint64_t> MetricStore::clear() {
  std::lock_guard lk(inner_->lock);
  std::uint64_t bytes = path_exists(inner_->root) ? dir_size(inner_->root) : 0;
  if (path_exists(inner_->root)) {
    if (auto r = inner_->fs->remove_all(inner_->root); !r) return fail(r.error());
  }
  if (auto r = inner_->fs->create_dirs(inner_->root); !r) return fail(r.error());
  return bytes;
}

}  // namespace qv::storage
