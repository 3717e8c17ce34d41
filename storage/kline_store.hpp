// The kline store: one folder per (exchange, symbol, timeframe) under the
// "klines" root, one QVK1 chunk per ISO week listed in index.bin.
//
// Bars hold prices as integers times the chunk's price scale (a power of
// ten, 10000 by default). Instruments whose tick has more than 4 decimals
// are written with a larger scale so that their prices keep their tick;
// readers honour each chunk's scale.
#pragma once

#include "market/kline.hpp"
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

inline constexpr std::uint64_t kKlinePriceScale = 10000;

// The price scale that keeps a tick of 10^p: 10000, or 10^-p for ticks finer
// than 0.0001 (at most 10^11, the price unit).
std::uint64_t kline_price_scale(market::Power10 min_tick);

StoredBar stored_bar_from_kline(const market::Kline& k, std::uint64_t price_scale = kKlinePriceScale);
market::Kline stored_bar_to_kline(const StoredBar& b, std::uint64_t price_scale = kKlinePriceScale);

// The bar's prices moved from scale `from` to the larger scale `to`
// (saturating at the i64 range).
StoredBar rescale_bar(const StoredBar& b, std::uint64_t from, std::uint64_t to);

struct KlineChunk {
  std::uint32_t version = 1;
  std::uint64_t price_scale = kKlinePriceScale;
  std::vector<StoredBar> bars;

  static Result<void> write_file(const fs::path& path, const std::vector<StoredBar>& bars,
                                 std::uint64_t price_scale = kKlinePriceScale, FileSystem& fs = real_fs());
  // "chunk too small", "bad chunk magic", "unsupported chunk version {}",
  // "unsupported price scale {}" (scales other than 10^0..10^11).
  static Result<KlineChunk> decode(std::string_view bytes);
};

// Day counts of kline retention per timeframe group; 0 keeps forever.
struct KlineRetentionDays {
  std::uint32_t m1 = 0, m5 = 0, m15 = 0, h1 = 0, h4 = 0, d1 = 0;
  // The count that applies to a series of this timeframe.
  std::uint32_t for_timeframe(Timeframe tf) const;
  friend bool operator==(const KlineRetentionDays&, const KlineRetentionDays&) = default;
};

// Bars of a read, all at one price scale (the largest scale among the
// chunks read; bars of smaller scales are scaled up exactly).
struct KlineBars {
  std::uint64_t price_scale = kKlinePriceScale;
  std::vector<StoredBar> bars;
};

class KlineStore {
 public:
  static Result<KlineStore> open(fs::path root, FileSystem& fs = real_fs());

  const fs::path& root() const { return inner_->root; }
  fs::path series_dir(const SeriesKey& key) const { return inner_->root / key.dir_name(); }

  // Merges `bars` (prices at `price_scale`) into their week chunks; returns
  // the bar count of the rewritten chunks.
  Result<std::uint64_t> write(const SeriesKey& key, const std::vector<StoredBar>& bars,
                              std::uint64_t price_scale = kKlinePriceScale);
  Result<KlineBars> read(const SeriesKey& key, std::uint64_t from_ms, std::uint64_t to_ms) const;
  Result<std::uint64_t> import_week(const SeriesKey& key, std::string_view week, std::string_view bytes);
  bool has_week(const SeriesKey& key, std::string_view week) const;
  // None when the series has no index.
  Result<std::optional<SeriesSummary>> series_info(const SeriesKey& key) const;
  Result<std::vector<SeriesSummary>> list_series() const;
  Result<void> delete_series(const SeriesKey& key);
  // The caller holds lock().
  Result<std::uint32_t> prune_series(const SeriesKey& key, std::uint64_t cutoff_ms);
  std::unique_lock<std::mutex> lock() const { return std::unique_lock(inner_->write_lock); }

  void set_retention(KlineRetentionDays days);
  KlineRetentionDays retention() const;

 private:
  struct Inner {
    fs::path root;
    FileSystem* fs;
    mutable std::mutex write_lock;
    mutable std::mutex retention_lock;
    KlineRetentionDays retention;
  };
  explicit KlineStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  Result<SeriesIndex> load_or_new_index(const SeriesKey& key, const fs::path& dir) const;

  std::shared_ptr<Inner> inner_;
};

}  // namespace qv::storage
