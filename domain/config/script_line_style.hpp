// The line style of a script's output (its series, horizontal lines and
// lines), written in lower case: "solid", "dashed", "dotted". The footprint
// settings have a line style of their own, with capitalised texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/enum.hpp"

namespace qv::domain {

enum class ScriptLineStyle : std::uint8_t { Solid, Dashed, Dotted };

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::ScriptLineStyle> {
  static constexpr std::string_view name = "ScriptLineStyle";
  static constexpr std::array<std::string_view, 3> names{"solid", "dashed", "dotted"};
};
