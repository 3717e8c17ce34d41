// Small rules other subsystems apply to market records: which watchlist
// symbols survive loading, the rows a blotter draws from paper positions, and
// the five-minute slots of uncovered hours.
#pragma once

#include "market/ticker.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace qv::market {

struct WatchlistCategory {
  std::string name;
  std::vector<std::string> symbols;
  friend bool operator==(const WatchlistCategory&, const WatchlistCategory&) = default;
};

// Keeps, in order, the symbol texts that parse into a ticker of an exchange
// with an adapter; categories stay, in order, even when emptied.
void retain_adapter_symbols(std::vector<WatchlistCategory>& categories);

// One blotter row: a position (its index in the list) and one of its two
// sides (0 or 1).
struct BlotterSideRow {
  std::size_t position = 0;
  std::uint8_t side = 0;
  friend bool operator==(const BlotterSideRow&, const BlotterSideRow&) = default;
};

// For each position, in list order, that `matches` accepts: one row per side
// amount above zero (side 0 first). `amounts(p)` gives the two side amounts.
template <class Positions, class Matches, class Amounts>
std::vector<BlotterSideRow> blotter_side_rows(const Positions& positions, Matches&& matches, Amounts&& amounts) {
  std::vector<BlotterSideRow> rows;
  std::size_t i = 0;
  for (const auto& p : positions) {
    if (matches(p)) {
      const auto [first, second] = amounts(p);
      if (first > 0) rows.push_back({i, 0});
      if (second > 0) rows.push_back({i, 1});
    }
    ++i;
  }
  return rows;
}

inline constexpr std::uint64_t kFiveMinutesMs = 300'000;
// The most slots one hour may yield (the five-minute slots of 365 days).
inline constexpr std::size_t kMaxSlotsPerHour = 105'120;

// The start times of the five-minute slots of each hour start not in `skip`,
// in list order: from ⌊h / 5 min⌋ up to and including ⌊(h + 3599999) / 5 min⌋,
// stopping before a start would pass the 64-bit range.
std::vector<std::uint64_t> five_minute_slots_of_hours(std::span<const std::uint64_t> hours,
                                                      const std::unordered_set<std::uint64_t>& skip);

}  // namespace qv::market
