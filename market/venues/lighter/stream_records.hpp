// Messages of the Lighter public stream, one record per channel, each read
// from the message text: json::read<DepthMessage> ("order_book/{}"),
// json::read<TradeMessage> ("trade/{}"), json::read<MarketStatsMessage>
// ("market_stats/{}"), json::read<CandleMessage> ("candle/{}/{}"). Prices,
// sizes and rates are sent as numbers or decimal texts and kept as floats.
#pragma once

#include "base/json/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::lighter {

struct LighterLevel {
  double price = 0;
  double size = 0;
  friend bool operator==(const LighterLevel&, const LighterLevel&) = default;
};

struct LighterOrderBook {
  std::uint16_t code = 0;  // 0: success
  std::vector<LighterLevel> bids;
  std::vector<LighterLevel> asks;
  std::uint64_t nonce = 0;
  std::uint64_t begin_nonce = 0;
  friend bool operator==(const LighterOrderBook&, const LighterOrderBook&) = default;
};

// `type` "subscribed/order_book" marks a full snapshot, anything else an update.
struct DepthMessage {
  std::string type;
  std::uint64_t timestamp = 0;
  LighterOrderBook order_book;
  friend bool operator==(const DepthMessage&, const DepthMessage&) = default;
};

struct LighterTrade {
  std::optional<std::uint64_t> trade_id;
  std::optional<std::string> trade_id_str;
  double size = 0;
  double price = 0;
  bool is_maker_ask = false;
  std::uint64_t timestamp = 0;
  friend bool operator==(const LighterTrade&, const LighterTrade&) = default;
};

struct TradeMessage {
  std::string channel;  // "trade:{market id}"
  std::vector<LighterTrade> trades;
  std::vector<LighterTrade> liquidation_trades;
  friend bool operator==(const TradeMessage&, const TradeMessage&) = default;
};

struct LighterMarketStats {
  std::uint32_t market_id = 0;
  double mark_price = 0;
  double index_price = 0;
  double current_funding_rate = 0;  // percent
  friend bool operator==(const LighterMarketStats&, const LighterMarketStats&) = default;
};

struct MarketStatsMessage {
  std::uint64_t timestamp = 0;
  LighterMarketStats market_stats;
  friend bool operator==(const MarketStatsMessage&, const MarketStatsMessage&) = default;
};

struct LighterCandle {
  std::uint64_t t = 0;
  double o = 0;
  double h = 0;
  double l = 0;
  double c = 0;
  double v = 0;
  friend bool operator==(const LighterCandle&, const LighterCandle&) = default;
};

struct CandleMessage {
  std::string channel;  // "candle:{market id}:{resolution}"
  std::vector<LighterCandle> candles;
  friend bool operator==(const CandleMessage&, const CandleMessage&) = default;
};

}  // namespace qv::market::lighter

template <>
struct qv::json::Record<qv::market::lighter::LighterLevel> {
  using T = qv::market::lighter::LighterLevel;
  static constexpr std::string_view name = "LighterLevel";
  static constexpr auto fields =
      std::make_tuple(required<FloatOrText>("price", &T::price), required<FloatOrText>("size", &T::size));
};

template <>
struct qv::json::Record<qv::market::lighter::LighterOrderBook> {
  using T = qv::market::lighter::LighterOrderBook;
  static constexpr std::string_view name = "LighterOrderBook";
  static constexpr auto fields =
      std::make_tuple(defaulted("code", &T::code), defaulted("bids", &T::bids), defaulted("asks", &T::asks),
                      required("nonce", &T::nonce), defaulted("begin_nonce", &T::begin_nonce));
};

template <>
struct qv::json::Record<qv::market::lighter::DepthMessage> {
  using T = qv::market::lighter::DepthMessage;
  static constexpr std::string_view name = "DepthMessage";
  static constexpr auto fields = std::make_tuple(required("type", &T::type), required("timestamp", &T::timestamp),
                                                 required("order_book", &T::order_book));
};

template <>
struct qv::json::Record<qv::market::lighter::LighterTrade> {
  using T = qv::market::lighter::LighterTrade;
  static constexpr std::string_view name = "LighterTrade";
  static constexpr auto fields = std::make_tuple(
      optional("trade_id", &T::trade_id), optional("trade_id_str", &T::trade_id_str),
      required<FloatOrText>("size", &T::size), required<FloatOrText>("price", &T::price),
      required("is_maker_ask", &T::is_maker_ask), required("timestamp", &T::timestamp));
};

template <>
struct qv::json::Record<qv::market::lighter::TradeMessage> {
  using T = qv::market::lighter::TradeMessage;
  static constexpr std::string_view name = "TradeMessage";
  static constexpr auto fields = std::make_tuple(required("channel", &T::channel), defaulted("trades", &T::trades),
                                                 defaulted("liquidation_trades", &T::liquidation_trades));
};

template <>
struct qv::json::Record<qv::market::lighter::LighterMarketStats> {
  using T = qv::market::lighter::LighterMarketStats;
  static constexpr std::string_view name = "LighterMarketStats";
  static constexpr auto fields = std::make_tuple(
      required("market_id", &T::market_id), required<FloatOrText>("mark_price", &T::mark_price),
      required<FloatOrText>("index_price", &T::index_price),
      required<FloatOrText>("current_funding_rate", &T::current_funding_rate));
};

template <>
struct qv::json::Record<qv::market::lighter::MarketStatsMessage> {
  using T = qv::market::lighter::MarketStatsMessage;
  static constexpr std::string_view name = "MarketStatsMessage";
  static constexpr auto fields =
      std::make_tuple(required("timestamp", &T::timestamp), required("market_stats", &T::market_stats));
};

template <>
struct qv::json::Record<qv::market::lighter::LighterCandle> {
  using T = qv::market::lighter::LighterCandle;
  static constexpr std::string_view name = "LighterCandle";
  static constexpr auto fields = std::make_tuple(
      required("t", &T::t), required<FloatOrText>("o", &T::o), required<FloatOrText>("h", &T::h),
      required<FloatOrText>("l", &T::l), required<FloatOrText>("c", &T::c), required<FloatOrText>("v", &T::v));
};

template <>
struct qv::json::Record<qv::market::lighter::CandleMessage> {
  using T = qv::market::lighter::CandleMessage;
  static constexpr std::string_view name = "CandleMessage";
  static constexpr auto fields =
      std::make_tuple(required("channel", &T::channel), defaulted("candles", &T::candles));
};
