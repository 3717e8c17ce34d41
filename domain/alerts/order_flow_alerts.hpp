// The order-flow alert settings with their history of raised signals
// ("order_flow_alerts" in saved-state.json, "order_flow" of the shared alert
// state). Every settings key has a default; a signal needs its kind, ticker,
// time, price, direction, notional, event count, severity and evidence.
//
//   auto flow = json::read<OrderFlowAlertsState>(text);   // {} gives the defaults
//
// Floats are never written non-finite: a settings float and a signal's
// quantity write their default, a signal's price, notional and severity 0;
// null in any of them reads as that value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json/finite.hpp"
#include "base/json/json.hpp"
#include "market/ticker.hpp"

namespace qv::domain {

enum class OrderFlowSignalKind : std::uint8_t { LargeTrade, LiquidationCluster };
enum class SignalDirection : std::uint8_t { Buy, Sell };
enum class LargeTradeUnit : std::uint8_t { Usd, Coin };

struct OrderFlowSignal {
  OrderFlowSignalKind kind = OrderFlowSignalKind::LargeTrade;
  market::Ticker ticker;
  std::uint64_t time_ms = 0;
  double price = 0.0;
  SignalDirection direction = SignalDirection::Buy;
  double notional = 0.0;
  double quantity = 0.0;
  LargeTradeUnit threshold_unit = LargeTradeUnit::Usd;
  std::uint32_t event_count = 0;
  double severity = 0.0;
  std::string evidence;
  bool operator==(const OrderFlowSignal&) const;
};

struct OrderFlowAlertsState {
  bool large_trade_enabled = false;
  LargeTradeUnit large_trade_unit = LargeTradeUnit::Usd;
  double large_trade_min_notional = 100000.0;
  double large_trade_min_qty = 1.0;
  bool liquidation_cluster_enabled = false;
  std::uint64_t liquidation_window_ms = 10000;
  double liquidation_price_band_bps = 15.0;
  LargeTradeUnit liquidation_unit = LargeTradeUnit::Usd;
  double liquidation_min_notional = 500000.0;
  double liquidation_min_qty = 5.0;
  std::uint32_t liquidation_min_events = 3;
  std::uint64_t liquidation_cooldown_ms = 15000;
  bool show_large_trade_markers = false;
  bool show_liquidation_markers = false;
  bool play_sound = false;
  bool desktop_notification = false;
  std::vector<OrderFlowSignal> history;  // oldest first
  bool operator==(const OrderFlowAlertsState&) const;
};

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::OrderFlowSignalKind> {
  static constexpr std::string_view name = "OrderFlowSignalKind";
  static constexpr std::array<std::string_view, 2> names{"large_trade", "liquidation_cluster"};
};
template <>
struct qv::json::Enum<qv::domain::SignalDirection> {
  static constexpr std::string_view name = "SignalDirection";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};
template <>
struct qv::json::Enum<qv::domain::LargeTradeUnit> {
  static constexpr std::string_view name = "LargeTradeUnit";
  static constexpr std::array<std::string_view, 2> names{"usd", "coin"};
};

template <>
struct qv::json::Record<qv::domain::OrderFlowSignal> {
  using T = qv::domain::OrderFlowSignal;
  static constexpr std::string_view name = "OrderFlowSignal";
  static constexpr auto fields = std::make_tuple(
      required("kind", &T::kind), required("ticker", &T::ticker), required("time_ms", &T::time_ms),
      required<FiniteFloat<0.0>>("price", &T::price), required("direction", &T::direction),
      required<FiniteFloat<0.0>>("notional", &T::notional), defaulted("quantity", &T::quantity),
      defaulted("threshold_unit", &T::threshold_unit), required("event_count", &T::event_count),
      required<FiniteFloat<0.0>>("severity", &T::severity), required("evidence", &T::evidence));
};

template <>
struct qv::json::Record<qv::domain::OrderFlowAlertsState> {
  using T = qv::domain::OrderFlowAlertsState;
  static constexpr std::string_view name = "OrderFlowAlertsState";
  static constexpr auto fields = std::make_tuple(
      defaulted("large_trade_enabled", &T::large_trade_enabled), defaulted("large_trade_unit", &T::large_trade_unit),
      defaulted("large_trade_min_notional", &T::large_trade_min_notional),
      defaulted("large_trade_min_qty", &T::large_trade_min_qty),
      defaulted("liquidation_cluster_enabled", &T::liquidation_cluster_enabled),
      defaulted("liquidation_window_ms", &T::liquidation_window_ms),
      defaulted("liquidation_price_band_bps", &T::liquidation_price_band_bps),
      defaulted("liquidation_unit", &T::liquidation_unit),
      defaulted("liquidation_min_notional", &T::liquidation_min_notional),
      defaulted("liquidation_min_qty", &T::liquidation_min_qty),
      defaulted("liquidation_min_events", &T::liquidation_min_events),
      defaulted("liquidation_cooldown_ms", &T::liquidation_cooldown_ms),
      defaulted("show_large_trade_markers", &T::show_large_trade_markers),
      defaulted("show_liquidation_markers", &T::show_liquidation_markers), defaulted("play_sound", &T::play_sound),
      defaulted("desktop_notification", &T::desktop_notification), defaulted("history", &T::history));
};
