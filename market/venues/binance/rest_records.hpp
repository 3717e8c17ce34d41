// The Binance REST reply records: kline rows, aggregate-trade rows, the
// derivatives history rows, the current open interest and the depth
// snapshots. Each is declared once for the record reader; values stay as the
// exchange sent them (decimal strings read as 64-bit floats).
#pragma once

#include "base/json/json.hpp"
#include "market/depth_order.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::market::binance {

// One kline row: a JSON array of twelve values.
struct FetchedKline {
  std::uint64_t open_time = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  std::uint64_t close_time = 0;
  std::string quote_volume;
  std::uint64_t trade_count = 0;
  double taker_buy_volume = 0;
  std::string taker_buy_quote_volume;
  std::string ignored;
  bool operator==(const FetchedKline&) const = default;
};

// One aggregate trade.
struct DeTrade {
  std::uint64_t agg_trade_id = 0;  // "a"
  std::uint64_t time = 0;          // "T"
  double price = 0;                // "p"
  double qty = 0;                  // "q"
  bool buyer_is_maker = false;     // "m"
  bool operator==(const DeTrade&) const = default;
};

struct DeFundingRate {
  std::uint64_t funding_time = 0;
  double funding_rate = 0;
  bool operator==(const DeFundingRate&) const = default;
};

struct DeOpenInterest {
  std::uint64_t timestamp = 0;
  double sum_open_interest = 0;
  bool operator==(const DeOpenInterest&) const = default;
};

struct DeLongShortRatio {
  std::uint64_t timestamp = 0;
  double long_account = 0;
  double short_account = 0;
  double long_short_ratio = 0;
  bool operator==(const DeLongShortRatio&) const = default;
};

struct DeCurrentOpenInterest {
  double open_interest = 0;
  std::uint64_t time = 0;
  bool operator==(const DeCurrentOpenInterest&) const = default;
};

struct FetchedSpotDepth {
  std::uint64_t last_update_id = 0;
  std::vector<DepthOrder> bids;
  std::vector<DepthOrder> asks;
  bool operator==(const FetchedSpotDepth&) const = default;
};

struct FetchedPerpDepth {
  std::uint64_t last_update_id = 0;
  std::uint64_t time = 0;  // "T"
  std::vector<DepthOrder> bids;
  std::vector<DepthOrder> asks;
  bool operator==(const FetchedPerpDepth&) const = default;
};

}  // namespace qv::market::binance

namespace qv::json {

template <>
struct Record<qv::market::binance::FetchedKline> {
  using T = qv::market::binance::FetchedKline;
  static constexpr std::string_view name = "FetchedKline";
  static constexpr auto fields = std::make_tuple(
      required("open_time", &T::open_time), required<FloatText>("open", &T::open),
      required<FloatText>("high", &T::high), required<FloatText>("low", &T::low),
      required<FloatText>("close", &T::close), required<FloatText>("volume", &T::volume),
      required("close_time", &T::close_time), required("quote_volume", &T::quote_volume),
      required("trade_count", &T::trade_count), required<FloatText>("taker_buy_volume", &T::taker_buy_volume),
      required("taker_buy_quote_volume", &T::taker_buy_quote_volume), required("ignored", &T::ignored));
};

template <>
struct Record<qv::market::binance::DeTrade> {
  using T = qv::market::binance::DeTrade;
  static constexpr std::string_view name = "DeTrade";
  static constexpr auto fields =
      std::make_tuple(required("a", &T::agg_trade_id), required("T", &T::time), required<FloatText>("p", &T::price),
                      required<FloatText>("q", &T::qty), required("m", &T::buyer_is_maker));
};

template <>
struct Record<qv::market::binance::DeFundingRate> {
  using T = qv::market::binance::DeFundingRate;
  static constexpr std::string_view name = "DeFundingRate";
  static constexpr auto fields = std::make_tuple(required("fundingTime", &T::funding_time),
                                                 required<FloatText>("fundingRate", &T::funding_rate));
};

template <>
struct Record<qv::market::binance::DeOpenInterest> {
  using T = qv::market::binance::DeOpenInterest;
  static constexpr std::string_view name = "DeOpenInterest";
  static constexpr auto fields = std::make_tuple(required("timestamp", &T::timestamp),
                                                 required<FloatText>("sumOpenInterest", &T::sum_open_interest));
};

template <>
struct Record<qv::market::binance::DeLongShortRatio> {
  using T = qv::market::binance::DeLongShortRatio;
  static constexpr std::string_view name = "DeLongShortRatio";
  static constexpr auto fields = std::make_tuple(
      required("timestamp", &T::timestamp), required<FloatText>("longAccount", &T::long_account),
      required<FloatText>("shortAccount", &T::short_account),
      required<FloatText>("longShortRatio", &T::long_short_ratio));
};

template <>
struct Record<qv::market::binance::DeCurrentOpenInterest> {
  using T = qv::market::binance::DeCurrentOpenInterest;
  static constexpr std::string_view name = "DeCurrentOpenInterest";
  static constexpr auto fields =
      std::make_tuple(required<FloatText>("openInterest", &T::open_interest), required("time", &T::time));
};

template <>
struct Record<qv::market::binance::FetchedSpotDepth> {
  using T = qv::market::binance::FetchedSpotDepth;
  static constexpr std::string_view name = "FetchedSpotDepth";
  static constexpr auto fields = std::make_tuple(required("lastUpdateId", &T::last_update_id),
                                                 required("bids", &T::bids), required("asks", &T::asks));
};

template <>
struct Record<qv::market::binance::FetchedPerpDepth> {
  using T = qv::market::binance::FetchedPerpDepth;
  static constexpr std::string_view name = "FetchedPerpDepth";
  static constexpr auto fields =
      std::make_tuple(required("lastUpdateId", &T::last_update_id), required("T", &T::time),
                      required("bids", &T::bids), required("asks", &T::asks));
};

}  // namespace qv::json
