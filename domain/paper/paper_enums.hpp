// Enumerations of the paper account's records: the severity and status of an
// incident in its ledger, and the header alignment of its position table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/enum.hpp"

namespace qv::domain {

enum class PaperIncidentSeverity : std::uint8_t { Info, Warning, Critical };
enum class PaperIncidentStatus : std::uint8_t { Open, Acknowledged, Resolved };
enum class TableHeaderAlign : std::uint8_t { Left, Center, Right };

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::PaperIncidentSeverity> {
  static constexpr std::string_view name = "PaperIncidentSeverity";
  static constexpr std::array<std::string_view, 3> names{"info", "warning", "critical"};
};
template <>
struct qv::json::Enum<qv::domain::PaperIncidentStatus> {
  static constexpr std::string_view name = "PaperIncidentStatus";
  static constexpr std::array<std::string_view, 3> names{"open", "acknowledged", "resolved"};
};
template <>
struct qv::json::Enum<qv::domain::TableHeaderAlign> {
  static constexpr std::string_view name = "TableHeaderAlign";
  static constexpr std::array<std::string_view, 3> names{"left", "center", "right"};
};
