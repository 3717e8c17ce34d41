// Enumerations of application records: the mode of the brand watermark, the
// side of the symbol sidebar, the currency order sizes are shown in, and the
// visibility of a script published to the registry ("public" and "unlisted"
// are read as the first two and never written).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "base/json/enum.hpp"

namespace qv::app {

enum class BrandWatermarkMode : std::uint8_t { Mark, Text, Image };
enum class SidebarPosition : std::uint8_t { Left, Right };
// Sizes in the base asset or in the quote currency.
enum class SizeCurrency : std::uint8_t { Base, Quote };
enum class Visibility : std::uint8_t { PublicSource, PublicProtected, Private };

// "Left", "Right".
inline std::string_view to_string(SidebarPosition p) { return p == SidebarPosition::Left ? "Left" : "Right"; }
// "Base", "Quote".
inline std::string_view to_string(SizeCurrency c) { return c == SizeCurrency::Base ? "Base" : "Quote"; }

}  // namespace qv::app

template <>
struct qv::json::Enum<qv::app::BrandWatermarkMode> {
  static constexpr std::string_view name = "BrandWatermarkMode";
  static constexpr std::array<std::string_view, 3> names{"mark", "text", "image"};
};
template <>
struct qv::json::Enum<qv::app::SidebarPosition> {
  static constexpr std::string_view name = "SidebarPosition";
  static constexpr std::array<std::string_view, 2> names{"Left", "Right"};
};
template <>
struct qv::json::Enum<qv::app::SizeCurrency> {
  static constexpr std::string_view name = "SizeCurrency";
  static constexpr std::array<std::string_view, 2> names{"Base", "Quote"};
};
template <>
struct qv::json::Enum<qv::app::Visibility> {
  static constexpr std::string_view name = "Visibility";
  static constexpr std::array<std::string_view, 3> names{"public_source", "public_protected", "private"};
  static constexpr std::array<Alias<qv::app::Visibility>, 2> aliases{
      Alias<qv::app::Visibility>{"public", qv::app::Visibility::PublicSource},
      Alias<qv::app::Visibility>{"unlisted", qv::app::Visibility::PublicProtected}};
};

template <>
struct fmt::formatter<qv::app::SidebarPosition> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(qv::app::SidebarPosition p, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::app::to_string(p), ctx);
  }
};
template <>
struct fmt::formatter<qv::app::SizeCurrency> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(qv::app::SizeCurrency c, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::app::to_string(c), ctx);
  }
};
