// Records of the Bybit public streams, read from the text of a frame's "data"
// member (json::read<StreamDepth>, json::read<std::vector<StreamTrade>>,
// json::read<std::vector<StreamKline>>). Prices and sizes stay floats as sent.
#pragma once

#include "base/json/json.hpp"
#include "market/depth_order.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::bybit {

// An order-book snapshot or delta.
struct StreamDepth {
  std::uint64_t update_id = 0;
  std::vector<DepthOrder> bids;
  std::vector<DepthOrder> asks;
  friend bool operator==(const StreamDepth&, const StreamDepth&) = default;
};

// One public trade. Exactly "Sell" in S marks a sell.
struct StreamTrade {
  std::string i;  // trade id
  std::uint64_t T = 0;  // trade time, ms
  double p = 0;  // price
  double v = 0;  // size
  std::string S;  // taker side
  friend bool operator==(const StreamTrade&, const StreamTrade&) = default;
};

// One kline bar; `interval` is Bybit's interval code ("1", "60", "D", ...).
struct StreamKline {
  std::uint64_t start = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  std::string interval;
  friend bool operator==(const StreamKline&, const StreamKline&) = default;
};
using BybitWsKline = StreamKline;

}  // namespace qv::market::bybit

template <>
struct qv::json::Record<qv::market::bybit::StreamDepth> {
  using T = qv::market::bybit::StreamDepth;
  static constexpr std::string_view name = "StreamDepth";
  static constexpr auto fields =
      std::make_tuple(required("u", &T::update_id), required("b", &T::bids), required("a", &T::asks));
};

template <>
struct qv::json::Record<qv::market::bybit::StreamTrade> {
  using T = qv::market::bybit::StreamTrade;
  static constexpr std::string_view name = "StreamTrade";
  static constexpr auto fields = std::make_tuple(defaulted("i", &T::i), required("T", &T::T),
                                                 required<FloatText>("p", &T::p), required<FloatText>("v", &T::v),
                                                 required("S", &T::S));
};

template <>
struct qv::json::Record<qv::market::bybit::StreamKline> {
  using T = qv::market::bybit::StreamKline;
  static constexpr std::string_view name = "StreamKline";
  static constexpr auto fields =
      std::make_tuple(required("start", &T::start), required<FloatText>("open", &T::open),
                      required<FloatText>("high", &T::high), required<FloatText>("low", &T::low),
                      required<FloatText>("close", &T::close), required<FloatText>("volume", &T::volume),
                      required("interval", &T::interval));
  static constexpr std::string_view surplus_message =
      "Expected this character to be either a ',' or a ']' while parsing";
};
