#include "app/ui/list_builders.hpp"

#include <algorithm>
#include <array>

#include "base/numbers.hpp"

namespace qv::app {

std::vector<std::string_view> book_venue_names(std::uint8_t mask) {
  static constexpr std::array<std::string_view, 8> kNames{"Bybit",          "Binance", "Hyperliquid", "OKX",
                                                          "Lighter / MEXC", "Bitget",  "未知交易所",  "未知交易所"};
  std::vector<std::string_view> out;
  for (unsigned bit = 0; bit < 8; ++bit) {
    if ((mask >> bit) & 1u) out.push_back(kNames[bit]);
  }
  return out;
}

std::vector<std::pair<std::uint64_t, double>> subplot_time_value_pairs(std::span<const double> bar_open_times,
                                                                       std::span<const double> values) {
  const std::size_t n = std::min(bar_open_times.size(), values.size());
  std::vector<std::pair<std::uint64_t, double>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(saturating_cast<std::uint64_t>(bar_open_times[i]), values[i]);
  return out;
}

}  // namespace qv::app
