// The look of a paper account's positions table (`position_table_style` of
// the account): optional panel and header colours (none: the theme's), the
// header's font size and text alignment. Every key has a default, so {} and
// [] read as PositionTableStyle{}.
//
// Colours are straight (unmultiplied) RGBA8, premultiplied only where they
// reach the GUI. The font size is never stored or written non-finite: null,
// a non-finite value and a number beyond the f32 range read as 14, and a
// non-finite size is written as 14. font_size() gives the size to draw.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "base/json/json.hpp"

namespace qv::domain {

using Rgba = std::array<std::uint8_t, 4>;

enum class HeaderAlign : std::uint8_t { Left, Center, Right };

inline constexpr float kDefaultHeaderFontSize = 14.0f;

struct PositionTableStyle {
  std::optional<Rgba> panel_color;
  std::optional<Rgba> header_color;
  std::optional<Rgba> header_text_color;
  float header_font_size = kDefaultHeaderFontSize;
  HeaderAlign header_align = HeaderAlign::Center;

  // header_font_size clamped to 10..20 (not finite: 14).
  float font_size() const;
  // Floats compare with NaN equal to NaN.
  friend bool operator==(const PositionTableStyle&, const PositionTableStyle&);
};

// The header font size: any JSON number, narrowed to f32; null, and a value
// that is not finite as an f32, read as 14. Written as 14 when not finite.
struct HeaderFontSizeCodec {
  static bool read(qv::json::Source& s, float& out);
  static void write(qv::json::Writer& w, float v);
};

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::HeaderAlign> {
  static constexpr std::string_view name = "HeaderAlign";
  static constexpr auto names = std::to_array<std::string_view>({"left", "center", "right"});
};

template <>
struct qv::json::Record<qv::domain::PositionTableStyle> {
  using T = qv::domain::PositionTableStyle;
  static constexpr std::string_view name = "PositionTableStyle";
  static constexpr auto fields = std::make_tuple(
      optional("panel_color", &T::panel_color), optional("header_color", &T::header_color),
      optional("header_text_color", &T::header_text_color),
      defaulted<qv::domain::HeaderFontSizeCodec>("header_font_size", &T::header_font_size),
      defaulted("header_align", &T::header_align));
};
