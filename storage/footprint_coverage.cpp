#include "storage/footprint_coverage.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace qv::storage {

std::int64_t footprint_row_height(const market::TickerInfo& info, std::uint32_t tick_multiplier) {
  std::int64_t mult = std::clamp<std::int64_t>(tick_multiplier == 0 ? 1 : tick_multiplier, 1, 10000);
  std::int64_t step = info.min_ticksize.to_price_step().units;
  std::int64_t out = 0;
  if (__builtin_mul_overflow(step, mult, &out)) return std::numeric_limits<std::int64_t>::max();
  return out;
}

std::expected<bool, std::string> footprint_disk_covers_klines(const FootprintCoverageRequest& request,
                                                             const std::vector<market::Kline>& klines) {
  FootprintSeriesKey key{SeriesKey::for_ticker(request.ticker, request.timeframe),
                         footprint_row_height(request.info, request.tick_multiplier)};
  auto bars = request.cache->query_range(key, request.start_ms, request.end_ms);
  if (!bars) return std::unexpected(bars.error().to_string());
  std::unordered_set<std::uint64_t> with_rows;
  for (const auto& b : *bars)
    if (!b.levels.empty()) with_rows.insert(b.open_ms);
  for (const auto& k : klines) {
    bool needs = !k.synthetic && k.volume.total().units > 0;
    if (needs && !with_rows.contains(k.time)) return false;
  }
  return true;
}

Result<void> write_footprint_bars_locked(FootprintStore& cache, const FootprintSeriesKey& key,
                                         const std::vector<StoredFootprintBar>& bars) {
  if (bars.empty()) return {};
  auto held = cache.write_lock().lock();
  return cache.write(key, bars);
}

}  // namespace qv::storage
