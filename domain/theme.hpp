// Themes: a palette of seven colours and a border width, six built-in
// presets and the user's own, their saved forms, and the portable export
// file with its import.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"

namespace qv::domain {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  static Color from_rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
  }
  bool operator==(const Color&) const = default;
};

struct Palette {
  Color background, text, primary, success, danger, warning, border;
  float border_width = 1.0f;

  // The stored border, or an 18 % text / 82 % background mix when it is
  // (nearly) transparent.
  Color effective_border() const;
  // 1.0 for a width of 0 or less, otherwise within [0.5, 3.0].
  float clamped_border_width() const;
  bool operator==(const Palette&) const = default;
};

enum class ThemePreset : std::uint8_t { VIOLET, OCEAN, GRAPHITE, NORD, RURAR, PAPER, CUSTOM };

// "VIOLET", ...; the saved form is the lower-case word.
std::string_view display_name(ThemePreset preset);
std::string_view saved_name(ThemePreset preset);
std::optional<ThemePreset> preset_from_name(std::string_view name);

struct Theme {
  Palette palette;
  ThemePreset preset = ThemePreset::VIOLET;

  static Theme preset_theme(ThemePreset preset);
  // The palette with its effective border and clamped width, marked CUSTOM.
  static Theme custom(const Palette& palette);
  bool operator==(const Theme&) const = default;
};

// The saved form: a preset name, or {"name": "custom", "palette": {...}}.
struct SerTheme {
  std::string name;
  std::optional<Palette> palette;
  bool object_form = false;  // read from (or written as) the object form

  static SerTheme from_theme(const Theme& theme);
  // "Invalid theme: {}" or "Custom theme missing palette data".
  std::expected<Theme, std::string> into_theme() const;
  bool operator==(const SerTheme&) const = default;
};

inline constexpr std::size_t kThemeNameMaxChars = 18;

struct UserTheme {
  std::string name;
  SerTheme theme;
  // The name passes through theme_export_name.
  static UserTheme create(std::string_view name, const Theme& theme);
  bool operator==(const UserTheme&) const = default;
};

// "#RRGGBB", plus "AA" when alpha is not 255.
std::string color_to_hex(const Color& c);
std::optional<Color> parse_hex_color(std::string_view text);
// Trimmed, "CUSTOM" when empty, at most 18 characters.
std::string theme_export_name(std::string_view name);

std::string export_theme(const Palette& palette, std::string_view name);
std::string export_preset_theme(const Theme& theme);
std::string export_user_theme(const UserTheme& theme);
// The user theme, or a message for the user.
std::expected<UserTheme, std::string> import_theme(std::string_view bytes);

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::Color> {
  using T = qv::domain::Color;
  static constexpr std::string_view name = "Color";
  static constexpr auto fields =
      std::make_tuple(required("r", &T::r), required("g", &T::g), required("b", &T::b), required("a", &T::a));
};

template <>
struct qv::json::Record<qv::domain::Palette> {
  using T = qv::domain::Palette;
  static constexpr std::string_view name = "Palette";
  static constexpr auto fields = std::make_tuple(
      required("background", &T::background), required("text", &T::text), required("primary", &T::primary),
      required("success", &T::success), required("danger", &T::danger), required("warning", &T::warning),
      defaulted("border", &T::border, +[] { return qv::domain::Color{0, 0, 0, 0}; }),
      defaulted("border_width", &T::border_width));
};

namespace qv::domain::detail {
struct SerThemeObject {
  std::string name;
  std::optional<Palette> palette;
};
}  // namespace qv::domain::detail

template <>
struct qv::json::Record<qv::domain::detail::SerThemeObject> {
  using T = qv::domain::detail::SerThemeObject;
  static constexpr std::string_view name = "SerTheme";
  // An absent palette is none in the object form; the array form needs it
  // (null for none).
  static constexpr auto fields = std::make_tuple(required("name", &T::name), nullable("palette", &T::palette));
};

template <>
struct qv::json::Codec<qv::domain::SerTheme> {
  template <class Src>
  static bool read(Src& s, qv::domain::SerTheme& out) {
    if (s.peek() == Kind::String) {
      out.palette.reset();
      out.object_form = false;
      return s.read_string(out.name);
    }
    qv::domain::detail::SerThemeObject obj;
    if (!read_with<Auto>(s, obj)) return false;
    out.name = std::move(obj.name);
    out.palette = std::move(obj.palette);
    out.object_form = true;
    return true;
  }
  template <class W>
  static void write(W& w, const qv::domain::SerTheme& v) {
    if (!v.object_form && !v.palette) {
      w.string(v.name);
      return;
    }
    write_with<Auto>(w, qv::domain::detail::SerThemeObject{v.name, v.palette});
  }
};

namespace qv::domain {
// A stored theme as the saved state holds it: read from the parsed value (a
// key given twice keeps its last value) and accepted only when it turns into
// a theme ("Invalid theme: {}", "Custom theme missing palette data").
struct StoredTheme {
  static bool read(json::Source& s, SerTheme& out);
  static void write(json::Writer& w, const SerTheme& v) { json::write_with<json::Auto>(w, v); }
};
}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::UserTheme> {
  using T = qv::domain::UserTheme;
  static constexpr std::string_view name = "UserTheme";
  static constexpr auto fields =
      std::make_tuple(defaulted("name", &T::name, +[] { return std::string("CUSTOM"); }),
                      required<qv::domain::StoredTheme>("theme", &T::theme));
};
