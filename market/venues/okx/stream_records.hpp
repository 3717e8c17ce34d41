// The trade record of the OKX public trade stream, read from the "data" member
// of an already parsed message (json::read_value<std::vector<StreamTrade>>):
// members are met in ascending key order, failures carry no position.
#pragma once

#include "base/json/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace qv::market::okx {

// Exactly "sell" or "SELL" in `side` marks a sell.
struct StreamTrade {
  std::string trade_id;
  std::uint64_t ts = 0;  // trade time, ms, sent as a decimal text
  double px = 0;
  double sz = 0;
  std::string side;
  friend bool operator==(const StreamTrade&, const StreamTrade&) = default;
};

}  // namespace qv::market::okx

template <>
struct qv::json::Record<qv::market::okx::StreamTrade> {
  using T = qv::market::okx::StreamTrade;
  static constexpr std::string_view name = "StreamTrade";
  static constexpr auto fields =
      std::make_tuple(defaulted("tradeId", &T::trade_id), required<U64Text>("ts", &T::ts),
                      required<FloatText>("px", &T::px), required<FloatText>("sz", &T::sz), required("side", &T::side));
};
