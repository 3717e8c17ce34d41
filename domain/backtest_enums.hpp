// Enumerations of backtest records: the side of a fill or trade, how a run
// ends its last position, the kind of an order event, how a run ended, and
// how fills inside a bar are priced.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/enum.hpp"

namespace qv::domain {

enum class TradeSide : std::uint8_t { Buy, Sell };
enum class EndPosition : std::uint8_t { LiquidateAtClose, MarkToMarket };
enum class BacktestOrderKind : std::uint8_t { Market, Limit, Stop };
enum class BacktestRunStatus : std::uint8_t { Completed, Canceled, Failed };
enum class IntrabarFillPolicy : std::uint8_t { WorstCase };

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::TradeSide> {
  static constexpr std::string_view name = "TradeSide";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};
template <>
struct qv::json::Enum<qv::domain::EndPosition> {
  static constexpr std::string_view name = "EndPosition";
  static constexpr std::array<std::string_view, 2> names{"liquidate_at_close", "mark_to_market"};
};
template <>
struct qv::json::Enum<qv::domain::BacktestOrderKind> {
  static constexpr std::string_view name = "BacktestOrderKind";
  static constexpr std::array<std::string_view, 3> names{"market", "limit", "stop"};
};
template <>
struct qv::json::Enum<qv::domain::BacktestRunStatus> {
  static constexpr std::string_view name = "BacktestRunStatus";
  static constexpr std::array<std::string_view, 3> names{"completed", "canceled", "failed"};
};
template <>
struct qv::json::Enum<qv::domain::IntrabarFillPolicy> {
  static constexpr std::string_view name = "IntrabarFillPolicy";
  static constexpr std::array<std::string_view, 1> names{"worst_case"};
};
