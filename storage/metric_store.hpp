// The metric store: open interest, funding, long/short ratio and per-minute
// trade delta series, one folder per MetricSeriesKey under the "metrics"
// root with an index.bin and one QVM1 chunk per ISO week.
//
// A chunk whose bytes cannot be decoded is moved aside as
// "{name}.corrupt-{ms}" and its week rebuilt from the new points; a chunk
// that cannot be read at all fails the operation and stays untouched.
#pragma once

#include "base/clock.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/index.hpp"
#include "storage/keys.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv::storage {

// The points sorted by time (of equal times the first kept), each repeated
// on every multiple of `step` up to the next point's step (the last one up
// to `end_ms`'s step); see the .cpp for the exact rule. Step 0: empty.
std::vector<StoredMetricPoint> fill_metric_steps(std::vector<StoredMetricPoint> points, std::uint64_t step,
                                                 std::uint64_t end_ms);

struct MetricChunk {
  std::uint32_t version = 2;
  std::vector<StoredMetricPoint> points;

  // The zstd frame of the payload (version, count, records), no magic.
  static Result<std::string> encode(const std::vector<StoredMetricPoint>& points, std::uint32_t version = 2);
  // Writes a version-2 chunk through "{stem}.tmp".
  static Result<void> write_file(const fs::path& path, const std::vector<StoredMetricPoint>& points,
                                 FileSystem& fs = real_fs());
  // Version-1 chunks come back as version 2 without delta candles.
  static Result<MetricChunk> decode(std::string_view bytes);
};

struct MetricSeriesSummary {
  MetricSeriesKey key;
  std::optional<std::string> unit;
  std::vector<MetricShardMeta> shards;
  std::optional<std::uint64_t> first_ms;
  std::optional<std::uint64_t> last_ms;
  std::uint64_t total_points = 0;
  std::uint64_t total_bytes = 0;

  static MetricSeriesSummary build(const MetricSeriesIndex& index, std::uint64_t total_bytes);
};

class MetricStore {
 public:
  static Result<MetricStore> open(fs::path root, Clock& clock = system_clock(), FileSystem& fs = real_fs());

  const fs::path& root() const { return inner_->root; }
  fs::path series_dir(const MetricSeriesKey& key) const { return inner_->root / key.dir_name(); }

  // Merges the points by time; returns the point count of the rewritten weeks.
  Result<std::uint64_t> write(const MetricSeriesKey& key, const std::vector<StoredMetricPoint>& points);
  // Writes one live point, repeating the latest stored point of the last
  // `lookback_ms` on every `step_ms` before it.
  Result<std::uint64_t> append_point(const MetricSeriesKey& key, const StoredMetricPoint& point,
                                     std::uint64_t lookback_ms, std::uint64_t step_ms);
  Result<std::vector<StoredMetricPoint>> read_range(const MetricSeriesKey& key, std::uint64_t from_ms,
                                                    std::uint64_t to_ms) const;
  bool week_complete(const MetricSeriesKey& key, std::string_view week_id, std::uint64_t step_ms) const;
  Result<std::uint64_t> import_week(const MetricSeriesKey& key, std::string_view week_id, std::string_view bytes);
  // None when the series has no index.
  Result<std::optional<MetricSeriesSummary>> summary(const MetricSeriesKey& key) const;
  // Deletes every series; returns the bytes the root held.
  Result<std::uint64_t> clear();

 private:
  struct Inner {
    fs::path root;
    Clock* clock;
    FileSystem* fs;
    std::mutex lock;
  };
  explicit MetricStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  Result<std::uint64_t> write_locked(const MetricSeriesKey& key, const std::vector<StoredMetricPoint>& points);
  Result<std::uint64_t> merge_week(const MetricSeriesKey& key, const fs::path& dir, MetricSeriesIndex& index,
                                   std::string_view week, const std::vector<const StoredMetricPoint*>& points);
  Result<MetricSeriesIndex> load_or_new_index(const MetricSeriesKey& key, const fs::path& dir) const;

  std::shared_ptr<Inner> inner_;
};

}  // namespace qv::storage
