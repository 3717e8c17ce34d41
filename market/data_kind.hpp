// Labels of a market-data series and of where its data currently comes from,
// as reported in data-status and metric-history events. Each is one byte;
// the JSON form is the value's name.
#pragma once

#include "base/json/enum.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::market {

enum class DataKind : std::uint8_t { Tick, Kline, OpenInterest, Funding, Delta, Liquidation };
// The kind of data a data-status event reports on.
using DataStatusKind = DataKind;

enum class DataSourceState : std::uint8_t { LocalHit, CdnHit, Live, Backfilling, Partial, Unavailable };

enum class MetricKind : std::uint8_t { OpenInterest, Funding, LongShort, Delta };

}  // namespace qv::market

template <>
struct qv::json::Enum<qv::market::DataKind> {
  static constexpr std::string_view name = "DataKind";
  static constexpr std::array<std::string_view, 6> names{"Tick",    "Kline", "OpenInterest",
                                                         "Funding", "Delta", "Liquidation"};
};

template <>
struct qv::json::Enum<qv::market::DataSourceState> {
  static constexpr std::string_view name = "DataSourceState";
  static constexpr std::array<std::string_view, 6> names{"LocalHit", "CdnHit",  "Live",
                                                         "Backfilling", "Partial", "Unavailable"};
};

template <>
struct qv::json::Enum<qv::market::MetricKind> {
  static constexpr std::string_view name = "MetricKind";
  static constexpr std::array<std::string_view, 4> names{"OpenInterest", "Funding", "LongShort", "Delta"};
};

namespace qv::market {

// The name ("CdnHit"): the text and JSON form.
template <class E>
  requires std::is_same_v<E, DataKind> || std::is_same_v<E, DataSourceState> || std::is_same_v<E, MetricKind>
std::string_view to_string(E v) {
  return qv::json::EnumCodec<E>::text(v);
}

}  // namespace qv::market
