// The colours, strokes and corner radii the widgets read, and the small
// colour and text helpers every widget of renderer/ui uses.
//
// Colours are premultiplied RGBA8 in IM_COL32 byte order; color_u32() turns
// one into ImGui's straight alpha where it enters a draw list. The
// application installs its derived visuals into the current context every
// frame (install_visuals); without that the widgets fall back to visuals
// read from ImGui's style with its stock accent, warning and error colours.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace qv::renderer {

struct Stroke {
  float width = 0;
  std::uint32_t color = 0;
  bool operator==(const Stroke&) const = default;
};

struct WidgetVisuals {
  Stroke bg_stroke;
  Stroke fg_stroke;
  std::uint32_t fill = 0;
  std::uint32_t weak_fill = 0;
  float corner_radius = 0;
  bool operator==(const WidgetVisuals&) const = default;
};

struct ThemeVisuals {
  bool dark = true;
  std::uint32_t text = 0;
  std::uint32_t weak_text = 0;
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  WidgetVisuals open;  // strokes only; its fills are not drawn from the theme
  std::uint32_t selection_fill = 0;
  Stroke selection_stroke;
  std::uint32_t hyperlink = 0;
  std::uint32_t faint_bg = 0;
  std::uint32_t extreme_bg = 0;
  std::uint32_t code_bg = 0;
  std::uint32_t warning_fg = 0;
  std::uint32_t error_fg = 0;
  float window_radius = 0;
  std::uint32_t window_fill = 0;
  Stroke window_stroke;
  float menu_radius = 0;
  std::uint32_t panel_fill = 0;
  bool operator==(const ThemeVisuals&) const = default;
};

// The visuals of the current context.
const ThemeVisuals& current_visuals();
void install_visuals(const ThemeVisuals& visuals);
// Visuals read from ImGui's current style: accent (90, 170, 255), warning
// (255, 143, 0), error (255, 0, 0) on a dark style; the light style's own
// (0, 155, 255), (255, 100, 0), (255, 0, 0).
ThemeVisuals visuals_from_style(const ImGuiStyle& style);

// A monospace font for values; the current font when none was installed.
void install_mono_font(ImFont* font);
ImFont* mono_font();

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t red(std::uint32_t c) { return c & 0xFFu; }
constexpr std::uint32_t green(std::uint32_t c) { return (c >> 8) & 0xFFu; }
constexpr std::uint32_t blue(std::uint32_t c) { return (c >> 16) & 0xFFu; }
constexpr std::uint32_t alpha(std::uint32_t c) { return c >> 24; }
// The same red, green and blue with another alpha byte (no premultiplying).
constexpr std::uint32_t with_alpha(std::uint32_t c, std::uint32_t a) { return (c & 0x00FFFFFFu) | (a << 24); }

// Every channel (alpha included) times `factor`: c * factor + 0.5, clamped
// to 0..255 and truncated.
std::uint32_t scale_color(std::uint32_t c, float factor);
// Every channel times `factor`, rounded to the nearest integer (halves away
// from zero) and clamped.
std::uint32_t scale_color_nearest(std::uint32_t c, float factor);
// White when 3r + 6g + b < 1510, else rgb(24, 24, 24); both opaque.
std::uint32_t label_color_on(std::uint32_t fill);
// ImGui's straight-alpha form of a premultiplied colour.
ImU32 color_u32(std::uint32_t premultiplied);

// The strong text colour (the active widgets' foreground stroke).
std::uint32_t strong_text_color(const ThemeVisuals& v);
// The separator colour (the non-interactive widgets' background stroke).
std::uint32_t separator_color(const ThemeVisuals& v);

// The size of `text` in `font` (the current font when null) at `size` points.
ImVec2 text_size(std::string_view text, float size, ImFont* font = nullptr, float wrap = 0);
// Paints `text` with its top-left corner at `pos`.
void paint_text(ImDrawList* dl, ImVec2 pos, std::string_view text, float size, std::uint32_t color,
                ImFont* font = nullptr, float wrap = 0);
// Paints `text` centred on `center`.
void paint_text_centered(ImDrawList* dl, ImVec2 center, std::string_view text, float size, std::uint32_t color,
                         ImFont* font = nullptr);
// A label item: reserves the text's size at the cursor and paints it there.
void sized_label(std::string_view text, float size, std::uint32_t color, ImFont* font = nullptr);

}  // namespace qv::renderer
