#include "market/kline.hpp"

#include <algorithm>

namespace qv::market {

namespace {
constexpr std::size_t kMaxFillers = 2000;
}

KlineVolume KlineVolume::add_trade(Qty qty, bool is_sell) const {
  if (!split_) return total_only(first_.saturating_add(qty));
  return is_sell ? split(first_, sell_.saturating_add(qty)) : split(first_.saturating_add(qty), sell_);
}

void Kline::merge(const Kline& later) {
  if (later.high > high) high = later.high;
  if (later.low < low) low = later.low;
  close = later.close;
  if (volume.is_split() && later.volume.is_split()) {
    volume = KlineVolume::split(volume.buy().saturating_add(later.volume.buy()),
                                volume.sell().saturating_add(later.volume.sell()));
  } else {
    volume = KlineVolume::total_only(volume.total().saturating_add(later.volume.total()));
  }
  synthetic = synthetic && later.synthetic;
}

std::vector<Kline> normalize_klines(std::vector<Kline> klines, std::uint64_t interval_ms) {
  if (klines.size() < 2) return klines;
  std::stable_sort(klines.begin(), klines.end(), [](const Kline& a, const Kline& b) { return a.time < b.time; });
  klines.erase(std::unique(klines.begin(), klines.end(), [](const Kline& a, const Kline& b) { return a.time == b.time; }),
               klines.end());
  const std::uint64_t step = interval_ms == 0 ? 1 : interval_ms;
  std::vector<Kline> out;
  out.reserve(klines.size());
  std::size_t filled = 0;
  for (std::size_t i = 0; i < klines.size(); ++i) {
    if (i > 0) {
      const Kline& prev = klines[i - 1];
      std::uint64_t count = (klines[i].time - prev.time) / step;
      if (count >= 2 && count <= 4 && filled + (count - 1) <= kMaxFillers) {
        for (std::uint64_t j = 1; j < count; ++j) {
          out.push_back(Kline{prev.time + step * j, prev.close, prev.close, prev.close, prev.close,
                              prev.volume.zeroed(), true});
        }
        filled += count - 1;
      }
    }
    out.push_back(klines[i]);
  }
  return out;
}

}  // namespace qv::market
