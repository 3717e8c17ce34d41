// The hourly sample stores: order-book samples (QVO1, listed in index.bin,
// kept for a number of days) and liquidations (QVL1, no index, kept
// forever). Both keep one file per series and UTC hour.
//
// An hour file whose bytes cannot be decoded is moved aside as
// "{name}.corrupt-{ms}" when the hour is written again, and skipped with a
// warning by readers; one that cannot be read at all fails the operation.
#pragma once

#include "base/clock.hpp"
#include "market/price.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/index.hpp"
#include "storage/keys.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv::storage {

struct ObChunk {
  std::uint32_t version = 1;
  std::vector<StoredObSample> samples;

  static Result<std::string> encode(const std::vector<StoredObSample>& samples);
  static Result<void> write_file(const fs::path& path, const std::vector<StoredObSample>& samples,
                                 FileSystem& fs = real_fs());
  static Result<ObChunk> decode(std::string_view bytes);
};

// The ".r2ok" marker beside an hour file.
fs::path r2ok_marker_path(const fs::path& hour_file);
// Of a run of samples with equal time_ms the first stays.
void dedup_ob_samples_by_time(std::vector<StoredObSample>& samples);

class ObStore {
 public:
  static constexpr std::uint32_t kDefaultRetentionDays = 7;

  static Result<ObStore> open(fs::path root, Clock& clock = system_clock(), FileSystem& fs = real_fs());

  fs::path series_dir(const InstrumentKey& key) const { return inner_->root / key.dir_name(); }
  fs::path hour_path(const InstrumentKey& key, std::uint64_t hour_ms) const;
  std::uint32_t retention_days() const;
  // 0 is taken as 1.
  static ObStore with_retention_days(ObStore store, std::uint32_t days);

  // Returns the number of samples given.
  Result<std::uint64_t> write_hour(const InstrumentKey& key, const std::vector<StoredObSample>& samples);
  Result<std::uint64_t> import_hour(const InstrumentKey& key, std::uint64_t hour_ms, std::string_view bytes);
  Result<std::vector<StoredObSample>> read_range(const InstrumentKey& key, std::uint64_t from_ms,
                                                 std::uint64_t to_ms) const;
  bool has_hour(const InstrumentKey& key, std::uint64_t hour_ms) const;
  // Applies the retention to every series; returns the hours dropped.
  Result<std::uint64_t> prune_all();
  // Drops the shards of hours before the retention window; returns their count.
  Result<std::uint64_t> prune_shards(const fs::path& dir, ObSeriesIndex& index, std::uint32_t days) const;

 private:
  struct Inner {
    fs::path root;
    Clock* clock;
    FileSystem* fs;
    std::mutex lock;
    mutable std::mutex settings;
    std::uint32_t retention_days = kDefaultRetentionDays;
  };
  explicit ObStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;
};

// The liquidation record of the live market path.
struct LiquidationEvent {
  std::uint64_t time_ms = 0;
  market::Price price;
  market::Qty qty;
  bool is_sell = false;
  friend bool operator==(const LiquidationEvent&, const LiquidationEvent&) = default;
};

// A negative quantity is stored as 0.
StoredLiquidation liquidation_from_event(const LiquidationEvent& e);
// A quantity above the i64 range is held at its maximum.
LiquidationEvent liquidation_to_event(const StoredLiquidation& l);

struct LiquidationChunk {
  std::uint32_t version = 1;
  std::vector<StoredLiquidation> events;

  static Result<std::string> encode(const std::vector<StoredLiquidation>& events);
  static Result<void> write_file(const fs::path& path, const std::vector<StoredLiquidation>& events,
                                 FileSystem& fs = real_fs());
  static Result<LiquidationChunk> decode(std::string_view bytes);
};

// The union of both lists in record order, without exact duplicates.
std::vector<StoredLiquidation> merge_liquidations(std::vector<StoredLiquidation> stored,
                                                  const std::vector<StoredLiquidation>& incoming);

class LiquidationStore {
 public:
  static Result<LiquidationStore> open(fs::path root, Clock& clock = system_clock(), FileSystem& fs = real_fs());

  fs::path series_dir(const InstrumentKey& key) const { return inner_->root / key.dir_name(); }
  // Returns the number of events not stored before.
  Result<std::uint64_t> write_hour(const InstrumentKey& key, const std::vector<StoredLiquidation>& events);
  Result<std::uint64_t> import_hour(const InstrumentKey& key, std::uint64_t hour_ms, std::string_view bytes);
  Result<std::vector<StoredLiquidation>> read_range(const InstrumentKey& key, std::uint64_t from_ms,
                                                    std::uint64_t to_ms) const;
  bool has_hour(const InstrumentKey& key, std::uint64_t hour_ms) const;

 private:
  struct Inner {
    fs::path root;
    Clock* clock;
    FileSystem* fs;
    std::mutex lock;
  };
  explicit LiquidationStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;
};

}  // namespace qv::storage
