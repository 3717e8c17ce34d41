// The Lighter order-book details reply ("{}/orderBookDetails?filter={}"):
// json::read<ApiResponse>(body). Fee, price and amount fields are kept as the
// JSON values sent (a decimal text and a number alike); the adapter
// interprets them.
#pragma once

#include "base/json/json.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::lighter {

struct MarketConfig {
  bool hidden = false;
  friend bool operator==(const MarketConfig&, const MarketConfig&) = default;
};

struct OrderBookDetail {
  std::string symbol;
  std::uint32_t market_id = 0;
  std::string status;
  std::uint8_t size_decimals = 0;
  std::uint8_t price_decimals = 0;
  std::optional<std::uint8_t> supported_size_decimals;
  std::optional<std::uint8_t> supported_price_decimals;
  std::optional<nlohmann::json> min_base_amount;
  std::optional<nlohmann::json> taker_fee;
  std::optional<nlohmann::json> maker_fee;
  std::optional<std::uint32_t> default_initial_margin_fraction;
  std::optional<std::uint32_t> min_initial_margin_fraction;
  std::optional<std::uint32_t> maintenance_margin_fraction;
  std::optional<std::uint32_t> closeout_margin_fraction;
  nlohmann::json created_at;  // any value, null kept
  std::optional<nlohmann::json> mark_price;
  std::optional<nlohmann::json> last_trade_price;
  std::optional<nlohmann::json> daily_quote_token_volume;
  std::optional<nlohmann::json> daily_price_change;
  std::optional<nlohmann::json> open_interest;
  std::optional<std::uint8_t> strategy_index;
  std::optional<MarketConfig> market_config;
  friend bool operator==(const OrderBookDetail&, const OrderBookDetail&) = default;
};

// `code` 200 is the exchange's success; the reader does not check it.
struct ApiResponse {
  std::uint16_t code = 0;
  std::optional<std::vector<OrderBookDetail>> order_book_details;       // perpetual markets
  std::optional<std::vector<OrderBookDetail>> spot_order_book_details;  // spot markets
  friend bool operator==(const ApiResponse&, const ApiResponse&) = default;
};

}  // namespace qv::market::lighter

template <>
struct qv::json::Record<qv::market::lighter::MarketConfig> {
  using T = qv::market::lighter::MarketConfig;
  static constexpr std::string_view name = "MarketConfig";
  static constexpr auto fields = std::make_tuple(defaulted("hidden", &T::hidden));
};

template <>
struct qv::json::Record<qv::market::lighter::OrderBookDetail> {
  using T = qv::market::lighter::OrderBookDetail;
  static constexpr std::string_view name = "OrderBookDetail";
  static constexpr auto fields = std::make_tuple(
      required("symbol", &T::symbol), required("market_id", &T::market_id), required("status", &T::status),
      required("size_decimals", &T::size_decimals), required("price_decimals", &T::price_decimals),
      optional("supported_size_decimals", &T::supported_size_decimals),
      optional("supported_price_decimals", &T::supported_price_decimals),
      optional("min_base_amount", &T::min_base_amount), optional("taker_fee", &T::taker_fee),
      optional("maker_fee", &T::maker_fee),
      optional("default_initial_margin_fraction", &T::default_initial_margin_fraction),
      optional("min_initial_margin_fraction", &T::min_initial_margin_fraction),
      optional("maintenance_margin_fraction", &T::maintenance_margin_fraction),
      optional("closeout_margin_fraction", &T::closeout_margin_fraction), required("created_at", &T::created_at),
      optional("mark_price", &T::mark_price), optional("last_trade_price", &T::last_trade_price),
      optional("daily_quote_token_volume", &T::daily_quote_token_volume),
      optional("daily_price_change", &T::daily_price_change), optional("open_interest", &T::open_interest),
      optional("strategy_index", &T::strategy_index), optional("market_config", &T::market_config));
};

template <>
struct qv::json::Record<qv::market::lighter::ApiResponse> {
  using T = qv::market::lighter::ApiResponse;
  static constexpr std::string_view name = "ApiResponse";
  static constexpr auto fields =
      std::make_tuple(required("code", &T::code), optional("order_book_details", &T::order_book_details),
                      optional("spot_order_book_details", &T::spot_order_book_details));
};
