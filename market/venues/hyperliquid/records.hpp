// Hyperliquid records: the trade of the "trades" channel (read from the parsed
// message, json::read_value<std::vector<HyperliquidTrade>>) and the order-book
// snapshot (json::read<HyperliquidDepth>(body) for the info reply; the same
// declaration reads the "l2Book" data from a parsed message).
#pragma once

#include "base/json/json.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::hyperliquid {

// Exactly "A" in `side` marks a sell.
struct HyperliquidTrade {
  std::string coin;
  std::string side;
  std::string tid;
  double px = 0;
  double sz = 0;
  std::uint64_t time = 0;
  friend bool operator==(const HyperliquidTrade&, const HyperliquidTrade&) = default;
};

struct HyperliquidLevel {
  double px = 0;
  double sz = 0;
  friend bool operator==(const HyperliquidLevel&, const HyperliquidLevel&) = default;
};

struct HyperliquidDepth {
  std::array<std::vector<HyperliquidLevel>, 2> levels;  // bids, then asks
  std::uint64_t time = 0;
  friend bool operator==(const HyperliquidDepth&, const HyperliquidDepth&) = default;
};

}  // namespace qv::market::hyperliquid

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidTrade> {
  using T = qv::market::hyperliquid::HyperliquidTrade;
  static constexpr std::string_view name = "HyperliquidTrade";
  static constexpr auto fields = std::make_tuple(required("coin", &T::coin), required("side", &T::side),
                                                 defaulted("tid", &T::tid), required<FloatText>("px", &T::px),
                                                 required<FloatText>("sz", &T::sz), required("time", &T::time));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidLevel> {
  using T = qv::market::hyperliquid::HyperliquidLevel;
  static constexpr std::string_view name = "HyperliquidLevel";
  static constexpr auto fields =
      std::make_tuple(required<FloatText>("px", &T::px), required<FloatText>("sz", &T::sz));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidDepth> {
  using T = qv::market::hyperliquid::HyperliquidDepth;
  static constexpr std::string_view name = "HyperliquidDepth";
  static constexpr auto fields = std::make_tuple(required("levels", &T::levels), required("time", &T::time));
};
