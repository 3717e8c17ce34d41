// Enumerations of application records: the mode of the brand watermark, and
// the visibility of a script published to the registry ("public" and
// "unlisted" are read as the first two and never written).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/enum.hpp"

namespace qv::app {

enum class BrandWatermarkMode : std::uint8_t { Mark, Text, Image };
enum class Visibility : std::uint8_t { PublicSource, PublicProtected, Private };

}  // namespace qv::app

template <>
struct qv::json::Enum<qv::app::BrandWatermarkMode> {
  static constexpr std::string_view name = "BrandWatermarkMode";
  static constexpr std::array<std::string_view, 3> names{"mark", "text", "image"};
};
template <>
struct qv::json::Enum<qv::app::Visibility> {
  static constexpr std::string_view name = "Visibility";
  static constexpr std::array<std::string_view, 3> names{"public_source", "public_protected", "private"};
  static constexpr std::array<Alias<qv::app::Visibility>, 2> aliases{
      Alias<qv::app::Visibility>{"public", qv::app::Visibility::PublicSource},
      Alias<qv::app::Visibility>{"unlisted", qv::app::Visibility::PublicProtected}};
};
