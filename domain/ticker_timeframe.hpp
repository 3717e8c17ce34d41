// The key of per-series state: an instrument and a bar interval. Equality and
// hashing use the exchange, the symbol and the timeframe only, so a ticker's
// display symbol never splits a series.
#pragma once

#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qv::domain {

// Folds the hash of `v` into `h` (for keys made of several fields).
constexpr std::size_t hash_mix(std::size_t h, std::uint64_t v) noexcept {
  const std::size_t hv = static_cast<std::size_t>(v ^ (v >> 32)) * 0x9e3779b97f4a7c15ULL;
  return h ^ (hv + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

struct TickerTimeframe {
  market::Ticker ticker;
  market::Timeframe timeframe = market::Timeframe::M1;
  friend bool operator==(const TickerTimeframe&, const TickerTimeframe&) = default;
};

}  // namespace qv::domain

template <>
struct std::hash<qv::domain::TickerTimeframe> {
  std::size_t operator()(const qv::domain::TickerTimeframe& k) const noexcept {
    return qv::domain::hash_mix(qv::market::hash_value(k.ticker), static_cast<std::uint64_t>(k.timeframe));
  }
};
