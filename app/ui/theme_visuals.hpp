// The GUI's visuals (colours, strokes, corner radii) derived from the theme
// palette, and their one mapping onto ImGui's style.
//
// Colours here are premultiplied RGBA8 in IM_COL32 byte order; they become
// straight alpha only where they enter ImGui. The derivation is skipped while
// its inputs (the key) and the dark/light choice stay the same.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>

#include "domain/theme.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {

// A palette colour as premultiplied RGBA8: channels clamped to 0..1, scaled
// to 0..255 and rounded; a partly transparent colour is premultiplied in
// linear light (the colour channels are sRGB-encoded).
std::uint32_t palette_rgba8(const domain::Color& c);

// The premultiplied form of the straight sRGB colour (r, g, b) at alpha `a`,
// premultiplied in linear light.
std::uint32_t premultiply_srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Mixes two premultiplied colours channel by channel (alpha included):
// round(a + (b - a) * t). A result with alpha 0 is fully transparent.
std::uint32_t blend_color(std::uint32_t a, std::uint32_t b, float t);

// The visuals themselves live with the widgets that read them.
using renderer::Stroke;
using renderer::ThemeVisuals;
using renderer::WidgetVisuals;

// What the visuals are derived from. The warning and danger colours are part
// of it, so changing only one of them still rebuilds the visuals.
struct ThemeVisualsKey {
  bool dark = true;
  float width = 1;
  std::uint32_t background = 0;
  std::uint32_t text = 0;
  std::uint32_t primary = 0;
  std::uint32_t border = 0;
  std::uint32_t warning = 0;
  std::uint32_t danger = 0;
  // The width compares NaN equal to NaN, so a NaN never counts as a change.
  bool operator==(const ThemeVisualsKey&) const;
};

// dark: the background's luma (299 R + 587 G + 114 B) / 1000 is below 0.5.
ThemeVisualsKey theme_visuals_key(const domain::Palette& palette);
ThemeVisuals derive_theme_visuals(const domain::Palette& palette);

// `style` becomes ImGui's default dark or light style with the visuals
// applied. Sizes are unscaled (a zoom scales them afterwards).
void apply_theme_visuals(const ThemeVisuals& visuals, ImGuiStyle& style);

// What the GUI remembers between frames: the key of the visuals in force,
// the dark/light choice of the GUI (which other code may change), the derived
// visuals (for the colours ImGui's style has no place for: hyperlinks,
// warnings, errors, code and panel backgrounds) and the unscaled style.
struct ThemeVisualsMemory {
  std::optional<ThemeVisualsKey> key;
  bool dark_mode = true;
  ThemeVisuals visuals;
  ImGuiStyle unscaled;
};

// Rebuilds the visuals when the key or the dark/light choice changed, then
// installs them in the current ImGui context at `zoom`. True when rebuilt.
bool sync_theme_visuals(const domain::Palette& palette, ThemeVisualsMemory& memory, float zoom);

// ImGui's colour for a premultiplied colour.
ImVec4 imgui_color(std::uint32_t premultiplied);

}  // namespace qv::app
