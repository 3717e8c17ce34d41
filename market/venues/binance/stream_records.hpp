// The records of the Binance live streams, read straight from a frame's text
// by the record layer (base/json): keys matched exactly, unknown keys skipped,
// the object and the array form, one failure per record.
//
//   auto trade = read_stream_record<StreamTrade>(data_text);   // market/payload/read_stream_record.hpp
//   if (!trade) return trade.error().to_string();   // "missing field `T` at line 1 column 40"
//
// Prices and sizes stay 64-bit floats as read; the stream tasks convert them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "market/depth_book.hpp"
#include "market/payload/read_stream_record.hpp"

namespace qv::market::binance {

// A diff-depth update of a spot market.
struct SpotDepth {
  std::uint64_t event_time = 0;  // "E"
  std::uint64_t first_id = 0;    // "U"
  std::uint64_t final_id = 0;    // "u"
  std::vector<DepthLevel> bids;  // "b"
  std::vector<DepthLevel> asks;  // "a"
  friend bool operator==(const SpotDepth&, const SpotDepth&) = default;
};

// A diff-depth update of a futures market (USD-M and COIN-M).
struct PerpDepth {
  std::uint64_t transaction_time = 0;  // "T"
  std::uint64_t first_id = 0;          // "U"
  std::uint64_t final_id = 0;          // "u"
  std::uint64_t prev_final_id = 0;     // "pu"
  std::vector<DepthLevel> bids;        // "b"
  std::vector<DepthLevel> asks;        // "a"
  friend bool operator==(const PerpDepth&, const PerpDepth&) = default;
};

// One aggregate trade.
struct StreamTrade {
  std::uint64_t agg_trade_id = 0;  // "a"
  std::uint64_t time = 0;          // "T"
  double price = 0;                // "p"
  double qty = 0;                  // "q"
  bool is_buyer_maker = false;     // "m": the taker sold
  friend bool operator==(const StreamTrade&, const StreamTrade&) = default;
};

struct StreamKline {
  std::uint64_t start_time = 0;  // "t"
  double open = 0;               // "o"
  double high = 0;               // "h"
  double low = 0;                // "l"
  double close = 0;              // "c"
  double volume = 0;             // "v"
  double taker_buy_volume = 0;   // "V"
  std::string interval;          // "i"
  friend bool operator==(const StreamKline&, const StreamKline&) = default;
};

// A kline event: the symbol as the exchange spells it and its bar.
struct StreamKlineWrap {
  std::string symbol;  // "s"
  StreamKline kline;   // "k"
  friend bool operator==(const StreamKlineWrap&, const StreamKlineWrap&) = default;
};

struct StreamMiniTicker {
  std::uint64_t event_time = 0;  // "E", 0 when absent
  std::string symbol;            // "s"
  double close = 0;              // "c"
  friend bool operator==(const StreamMiniTicker&, const StreamMiniTicker&) = default;
};
struct CombinedMiniTicker {
  StreamMiniTicker data;
  friend bool operator==(const CombinedMiniTicker&, const CombinedMiniTicker&) = default;
};

// The liquidated order of a force-order event.
struct StreamForceOrderInner {
  std::string symbol;            // "s"
  std::string side;              // "S", any text
  double price = 0;              // "p"
  double avg_price = 0;          // "ap"
  double last_filled_qty = 0;    // "l"
  double filled_qty = 0;         // "z"
  std::uint64_t trade_time = 0;  // "T"
  friend bool operator==(const StreamForceOrderInner&, const StreamForceOrderInner&) = default;
};
struct StreamForceOrder {
  StreamForceOrderInner order;  // "o"
  friend bool operator==(const StreamForceOrder&, const StreamForceOrder&) = default;
};
struct CombinedForceOrder {
  StreamForceOrder data;
  friend bool operator==(const CombinedForceOrder&, const CombinedForceOrder&) = default;
};

struct StreamMarkPrice {
  std::uint64_t event_time = 0;         // "E"
  std::string symbol;                   // "s"
  double mark_price = 0;                // "p"
  double index_price = 0;               // "i"
  double funding_rate = 0;              // "r"
  std::uint64_t next_funding_time = 0;  // "T"
  friend bool operator==(const StreamMarkPrice&, const StreamMarkPrice&) = default;
};
struct CombinedMarkPrice {
  StreamMarkPrice data;
  friend bool operator==(const CombinedMarkPrice&, const CombinedMarkPrice&) = default;
};

}  // namespace qv::market::binance

namespace qv::market::binance::detail {
// The combined-stream envelope: only "data" is read, "stream" is skipped.
template <class T>
struct Envelope {
  static constexpr auto fields = std::make_tuple(json::required("data", &T::data));
};
}  // namespace qv::market::binance::detail

namespace qv::json {

template <>
struct Record<qv::market::binance::SpotDepth> {
  using T = qv::market::binance::SpotDepth;
  static constexpr std::string_view name = "SpotDepth";
  static constexpr auto fields =
      std::make_tuple(required("E", &T::event_time), required("U", &T::first_id), required("u", &T::final_id),
                      required("b", &T::bids), required("a", &T::asks));
};

template <>
struct Record<qv::market::binance::PerpDepth> {
  using T = qv::market::binance::PerpDepth;
  static constexpr std::string_view name = "PerpDepth";
  static constexpr auto fields = std::make_tuple(
      required("T", &T::transaction_time), required("U", &T::first_id), required("u", &T::final_id),
      required("pu", &T::prev_final_id), required("b", &T::bids), required("a", &T::asks));
};

template <>
struct Record<qv::market::binance::StreamTrade> {
  using T = qv::market::binance::StreamTrade;
  static constexpr std::string_view name = "StreamTrade";
  static constexpr auto fields =
      std::make_tuple(required("a", &T::agg_trade_id), required("T", &T::time), required<FloatText>("p", &T::price),
                      required<FloatText>("q", &T::qty), required("m", &T::is_buyer_maker));
};

template <>
struct Record<qv::market::binance::StreamKline> {
  using T = qv::market::binance::StreamKline;
  static constexpr std::string_view name = "StreamKline";
  static constexpr auto fields = std::make_tuple(
      required("t", &T::start_time), required<FloatText>("o", &T::open), required<FloatText>("h", &T::high),
      required<FloatText>("l", &T::low), required<FloatText>("c", &T::close), required<FloatText>("v", &T::volume),
      required<FloatText>("V", &T::taker_buy_volume), required("i", &T::interval));
};

template <>
struct Record<qv::market::binance::StreamKlineWrap> {
  using T = qv::market::binance::StreamKlineWrap;
  static constexpr std::string_view name = "StreamKlineWrap";
  static constexpr auto fields = std::make_tuple(required("s", &T::symbol), required("k", &T::kline));
};

template <>
struct Record<qv::market::binance::StreamMiniTicker> {
  using T = qv::market::binance::StreamMiniTicker;
  static constexpr std::string_view name = "StreamMiniTicker";
  static constexpr auto fields = std::make_tuple(defaulted("E", &T::event_time), required("s", &T::symbol),
                                                 required<FloatText>("c", &T::close));
};

template <>
struct Record<qv::market::binance::CombinedMiniTicker> : qv::market::binance::detail::Envelope<qv::market::binance::CombinedMiniTicker> {
  static constexpr std::string_view name = "CombinedMiniTicker";
};

template <>
struct Record<qv::market::binance::StreamForceOrderInner> {
  using T = qv::market::binance::StreamForceOrderInner;
  static constexpr std::string_view name = "StreamForceOrderInner";
  static constexpr auto fields = std::make_tuple(
      required("s", &T::symbol), required("S", &T::side), required<FloatText>("p", &T::price),
      required<FloatText>("ap", &T::avg_price), required<FloatText>("l", &T::last_filled_qty),
      required<FloatText>("z", &T::filled_qty), required("T", &T::trade_time));
};

template <>
struct Record<qv::market::binance::StreamForceOrder> {
  using T = qv::market::binance::StreamForceOrder;
  static constexpr std::string_view name = "StreamForceOrder";
  static constexpr auto fields = std::make_tuple(required("o", &T::order));
};

template <>
struct Record<qv::market::binance::CombinedForceOrder> : qv::market::binance::detail::Envelope<qv::market::binance::CombinedForceOrder> {
  static constexpr std::string_view name = "CombinedForceOrder";
};

template <>
struct Record<qv::market::binance::StreamMarkPrice> {
  using T = qv::market::binance::StreamMarkPrice;
  static constexpr std::string_view name = "StreamMarkPrice";
  static constexpr auto fields = std::make_tuple(
      required("E", &T::event_time), required("s", &T::symbol), required<FloatText>("p", &T::mark_price),
      required<FloatText>("i", &T::index_price), required<FloatText>("r", &T::funding_rate),
      required("T", &T::next_funding_time));
};

template <>
struct Record<qv::market::binance::CombinedMarkPrice> : qv::market::binance::detail::Envelope<qv::market::binance::CombinedMarkPrice> {
  static constexpr std::string_view name = "CombinedMarkPrice";
};

}  // namespace qv::json
