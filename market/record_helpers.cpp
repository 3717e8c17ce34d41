#include "market/record_helpers.hpp"

#include "market/exchange.hpp"

#include <algorithm>
#include <limits>

namespace qv::market {

void retain_adapter_symbols(std::vector<WatchlistCategory>& categories) {
  for (auto& category : categories) {
    std::erase_if(category.symbols, [](const std::string& text) {
      auto ticker = Ticker::parse(text);
      return !ticker || !has_adapter(ticker->exchange());
    });
  }
}

std::vector<std::uint64_t> five_minute_slots_of_hours(std::span<const std::uint64_t> hours,
                                                      const std::unordered_set<std::uint64_t>& skip) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> out;
  for (std::uint64_t h : hours) {
    if (skip.contains(h)) continue;
    const std::uint64_t first = h / kFiveMinutesMs * kFiveMinutesMs;
    // The hour's last millisecond, held inside the 64-bit range.
    const std::uint64_t last_ms = h > kMax - 3'599'999 ? kMax : h + 3'599'999;
    const std::uint64_t last = last_ms / kFiveMinutesMs * kFiveMinutesMs;
    std::uint64_t slot = first;
    for (std::size_t n = 0; n < kMaxSlotsPerHour; ++n) {
      out.push_back(slot);
      if (slot >= last || slot > kMax - kFiveMinutesMs) break;
      slot += kFiveMinutesMs;
    }
  }
  return out;
}

}  // namespace qv::market
