#include "market/kline_aggregate.hpp"

namespace qv::market {

std::vector<Kline> aggregate_klines(const std::vector<Kline>& klines, Timeframe timeframe) {
  std::vector<Kline> out;
  for (const Kline& k : klines) {
    std::uint64_t bucket = floor_time(timeframe, k.time);
    if (!out.empty() && out.back().time == bucket) {
      out.back().merge(k);
      continue;
    }
    Kline copy = k;
    copy.time = bucket;
    out.push_back(copy);
  }
  return out;
}

}  // namespace qv::market
