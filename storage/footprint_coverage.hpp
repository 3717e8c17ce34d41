// The two steps of the history road that sit on the footprint disk cache:
// whether a page of klines already has its footprint bars on disk, and a
// batch write under the cache's lock.
//
// The cache is seen through FootprintStore, the part of its interface these
// steps use; the footprint pipeline provides the implementation.
#pragma once

#include "base/guarded.hpp"
#include "market/kline.hpp"
#include "market/ticker_info.hpp"
#include "storage/error.hpp"
#include "storage/keys.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qv::storage {

class FootprintStore {
 public:
  virtual ~FootprintStore() = default;
  // The stored bars of the series opening in [start_ms, end_ms].
  virtual Result<std::vector<StoredFootprintBar>> query_range(const FootprintSeriesKey& key, std::uint64_t start_ms,
                                                             std::uint64_t end_ms) = 0;
  // Writes the bars in their order (the caller holds write_lock()).
  virtual Result<void> write(const FootprintSeriesKey& key, const std::vector<StoredFootprintBar>& bars) = 0;
  // Serialises writers of this cache.
  Guarded<int>& write_lock() { return lock_; }

 private:
  Guarded<int> lock_{0};
};

struct FootprintCoverageRequest {
  FootprintStore* cache = nullptr;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint32_t tick_multiplier = 1;
  market::Ticker ticker;
  market::TickerInfo info;
  Timeframe timeframe = Timeframe::M1;
};

// The row height of a footprint series: the minimum tick times the
// multiplier (0 read as 1, capped at 10000), saturating at the i64 maximum.
std::int64_t footprint_row_height(const market::TickerInfo& info, std::uint32_t tick_multiplier);

// True when every kline that needs a footprint bar (not synthetic, volume
// above 0) has a stored bar with at least one row; an error text when the
// cache cannot be read.
std::expected<bool, std::string> footprint_disk_covers_klines(const FootprintCoverageRequest& request,
                                                             const std::vector<market::Kline>& klines);

Result<void> write_footprint_bars_locked(FootprintStore& cache, const FootprintSeriesKey& key,
                                         const std::vector<StoredFootprintBar>& bars);

}  // namespace qv::storage
