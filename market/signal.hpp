// One firing of the order-flow alerts: a large aggressive trade or a cluster
// of liquidations that crossed the user's threshold. Kept in the alert
// history of the saved state and shared with isolated windows.
#pragma once

#include "base/json/enum.hpp"
#include "base/json/record.hpp"
#include "market/ticker.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::market {

enum class OrderFlowSignalKind : std::uint8_t { LargeTrade, LiquidationCluster };
enum class SignalDirection : std::uint8_t { Buy, Sell };
// What the threshold was measured in: notional (price × base quantity) or
// base-asset quantity.
enum class ThresholdUnit : std::uint8_t { Usd, Coin };

struct OrderFlowSignal {
  OrderFlowSignalKind kind = OrderFlowSignalKind::LargeTrade;
  Ticker ticker;
  std::uint64_t time_ms = 0;
  double price = 0;
  SignalDirection direction = SignalDirection::Buy;
  double notional = 0;
  double quantity = 0;
  ThresholdUnit threshold_unit = ThresholdUnit::Usd;
  std::uint32_t event_count = 0;
  double severity = 0;
  std::string evidence;
};

}  // namespace qv::market

template <>
struct qv::json::Enum<qv::market::OrderFlowSignalKind> {
  static constexpr std::string_view name = "OrderFlowSignalKind";
  static constexpr std::array<std::string_view, 2> names{"large_trade", "liquidation_cluster"};
};

template <>
struct qv::json::Enum<qv::market::SignalDirection> {
  static constexpr std::string_view name = "SignalDirection";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};

template <>
struct qv::json::Enum<qv::market::ThresholdUnit> {
  static constexpr std::string_view name = "ThresholdUnit";
  static constexpr std::array<std::string_view, 2> names{"usd", "coin"};
};

template <>
struct qv::json::Record<qv::market::OrderFlowSignal> {
  using T = qv::market::OrderFlowSignal;
  static constexpr std::string_view name = "OrderFlowSignal";
  static constexpr auto fields = std::make_tuple(
      required("kind", &T::kind), required("ticker", &T::ticker), required("time_ms", &T::time_ms),
      required("price", &T::price), required("direction", &T::direction), required("notional", &T::notional),
      defaulted("quantity", &T::quantity), defaulted("threshold_unit", &T::threshold_unit),
      required("event_count", &T::event_count), required("severity", &T::severity),
      required("evidence", &T::evidence));
};
