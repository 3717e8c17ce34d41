// Enumerations of the market server's feed records: which of the server's
// two connections a session event is about, and where an archive takes its
// current (not yet sealed) data from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/enum.hpp"

namespace qv::protocol {

enum class ServerPipe : std::uint8_t { Feed, Market };
enum class CurrentDataSource : std::uint8_t { Collector, Exchange };

}  // namespace qv::protocol

template <>
struct qv::json::Enum<qv::protocol::ServerPipe> {
  static constexpr std::string_view name = "ServerPipe";
  static constexpr std::array<std::string_view, 2> names{"Feed", "Market"};
};
template <>
struct qv::json::Enum<qv::protocol::CurrentDataSource> {
  static constexpr std::string_view name = "CurrentDataSource";
  static constexpr std::array<std::string_view, 2> names{"collector", "exchange"};
};
