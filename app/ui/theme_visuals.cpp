#include "app/ui/theme_visuals.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/ui_zoom.hpp"
#include "base/numbers.hpp"
#include "platform/gpu_quads.hpp"

namespace qv::app {
namespace {

constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t channel(std::uint32_t c, int i) { return (c >> (8 * i)) & 0xFFu; }
constexpr std::uint32_t with_alpha_bits(std::uint32_t c) { return c >> 24; }

constexpr std::uint32_t kBlack = pack(0, 0, 0, 255);
constexpr std::uint32_t kWhite = pack(255, 255, 255, 255);

std::uint8_t unit_to_u8(float v) {
  const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

// sRGB transfer functions on 0..255 encoded values.
float linear_from_srgb_u8(std::uint8_t s) {
  const float v = s / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
std::uint8_t srgb_u8_from_linear(float l) {
  if (!(l > 0)) return 0;
  const float v = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return unit_to_u8(v);
}

}  // namespace

std::uint32_t premultiply_srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 255) return pack(r, g, b, 255);
  if (a == 0) return 0;
  const float alpha = a / 255.0f;
  auto mul = [alpha](std::uint8_t c) -> std::uint32_t { return srgb_u8_from_linear(linear_from_srgb_u8(c) * alpha); };
  return pack(mul(r), mul(g), mul(b), a);
}

std::uint32_t palette_rgba8(const domain::Color& c) {
  return premultiply_srgb(unit_to_u8(c.r), unit_to_u8(c.g), unit_to_u8(c.b), unit_to_u8(c.a));
}

std::uint32_t blend_color(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const double ca = channel(a, i);
    const double cb = channel(b, i);
    const double v = std::clamp(round_half_away(ca + (cb - ca) * t), 0.0, 255.0);
    out |= static_cast<std::uint32_t>(v) << (8 * i);
  }
  return with_alpha_bits(out) == 0 ? 0 : out;
}

bool ThemeVisualsKey::operator==(const ThemeVisualsKey& o) const {
  return dark == o.dark && nan_equal(width, o.width) && background == o.background && text == o.text &&
         primary == o.primary && border == o.border && warning == o.warning && danger == o.danger;
}

ThemeVisualsKey theme_visuals_key(const domain::Palette& p) {
  const auto& bg = p.background;
  const float luma = (299.0f * bg.r + 587.0f * bg.g + 114.0f * bg.b) / 1000.0f;
  ThemeVisualsKey key;
  key.dark = luma < 0.5f;
  key.width = p.clamped_border_width();
  key.background = palette_rgba8(p.background);
  key.text = palette_rgba8(p.text);
  key.primary = palette_rgba8(p.primary);
  key.border = palette_rgba8(p.effective_border());
  key.warning = palette_rgba8(p.warning);
  key.danger = palette_rgba8(p.danger);
  return key;
}

ThemeVisuals derive_theme_visuals(const domain::Palette& palette) {
  const ThemeVisualsKey k = theme_visuals_key(palette);
  const bool dark = k.dark;
  const std::uint32_t bg = k.background, text = k.text, primary = k.primary;
  const Stroke frame{k.width, k.border};
  const Stroke fg{1.0f, text};
  constexpr float kWidgetRadius = 3;

  ThemeVisuals v;
  v.dark = dark;
  v.text = text;
  v.weak_text = blend_color(text, bg, dark ? 0.34f : 0.38f);
  v.faint_bg = blend_color(bg, text, dark ? 0.06f : 0.04f);
  v.extreme_bg = dark ? blend_color(bg, kBlack, 0.28f) : blend_color(bg, text, 0.05f);
  v.code_bg = blend_color(bg, text, 0.07f);
  v.noninteractive = {frame, {1.0f, blend_color(text, bg, 0.22f)}, v.extreme_bg, 0, kWidgetRadius};
  v.inactive = {frame, fg, blend_color(bg, text, 0.08f), blend_color(bg, text, 0.06f), kWidgetRadius};
  v.hovered = {frame, fg, blend_color(bg, text, 0.14f), blend_color(bg, text, 0.11f), kWidgetRadius};
  v.active = {frame, fg, blend_color(bg, primary, 0.22f), blend_color(bg, primary, 0.18f), kWidgetRadius};
  v.open = {frame, fg, 0, 0, kWidgetRadius};
  v.selection_fill = premultiply_srgb(channel(primary, 0), channel(primary, 1), channel(primary, 2), 72);
  v.selection_stroke = {k.width, primary};
  v.hyperlink = primary;
  v.warning_fg = k.warning;
  v.error_fg = k.danger;
  v.window_radius = 6;
  v.window_fill = dark ? blend_color(bg, text, 0.055f) : blend_color(bg, kWhite, 0.42f);
  v.window_stroke = frame;
  v.menu_radius = 4;
  v.panel_fill = bg;
  return v;
}

ImVec4 imgui_color(std::uint32_t premultiplied) {
  return ImGui::ColorConvertU32ToFloat4(platform::straight_alpha(premultiplied));
}

void apply_theme_visuals(const ThemeVisuals& v, ImGuiStyle& style) {
  style = ImGuiStyle();
  if (v.dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  struct Entry {
    ImGuiCol_ slot;
    std::uint32_t color;
  };
  const Entry colors[] = {
      {ImGuiCol_Text, v.text},
      {ImGuiCol_TextDisabled, v.weak_text},
      {ImGuiCol_WindowBg, v.window_fill},
      {ImGuiCol_PopupBg, v.window_fill},
      {ImGuiCol_Border, v.window_stroke.color},
      {ImGuiCol_FrameBg, v.inactive.fill},
      {ImGuiCol_FrameBgHovered, v.hovered.fill},
      {ImGuiCol_FrameBgActive, v.active.fill},
      {ImGuiCol_TitleBg, v.window_fill},
      {ImGuiCol_TitleBgCollapsed, v.window_fill},
      {ImGuiCol_TitleBgActive, v.inactive.fill},
      {ImGuiCol_MenuBarBg, v.panel_fill},
      {ImGuiCol_ScrollbarBg, v.extreme_bg},
      {ImGuiCol_ScrollbarGrab, v.inactive.fill},
      {ImGuiCol_ScrollbarGrabHovered, v.hovered.fill},
      {ImGuiCol_ScrollbarGrabActive, v.active.fill},
      {ImGuiCol_CheckMark, v.inactive.fg_stroke.color},
      {ImGuiCol_SliderGrab, v.noninteractive.fg_stroke.color},
      {ImGuiCol_SliderGrabActive, v.active.fg_stroke.color},
      {ImGuiCol_Button, v.inactive.weak_fill},
      {ImGuiCol_ButtonHovered, v.hovered.weak_fill},
      {ImGuiCol_ButtonActive, v.active.weak_fill},
      {ImGuiCol_Header, v.selection_fill},
      {ImGuiCol_HeaderHovered, v.hovered.fill},
      {ImGuiCol_HeaderActive, v.active.fill},
      {ImGuiCol_Separator, v.noninteractive.bg_stroke.color},
      {ImGuiCol_SeparatorHovered, v.hovered.bg_stroke.color},
      {ImGuiCol_SeparatorActive, v.selection_stroke.color},
      {ImGuiCol_ResizeGrip, v.inactive.weak_fill},
      {ImGuiCol_ResizeGripHovered, v.hovered.fill},
      {ImGuiCol_ResizeGripActive, v.active.fill},
      {ImGuiCol_Tab, v.inactive.weak_fill},
      {ImGuiCol_TabHovered, v.hovered.fill},
      {ImGuiCol_TabActive, v.active.weak_fill},
      {ImGuiCol_TabUnfocused, v.inactive.weak_fill},
      {ImGuiCol_TabUnfocusedActive, v.inactive.fill},
      {ImGuiCol_TableHeaderBg, v.inactive.fill},
      {ImGuiCol_TableBorderStrong, v.noninteractive.bg_stroke.color},
      {ImGuiCol_TableBorderLight, v.noninteractive.bg_stroke.color},
      {ImGuiCol_TableRowBgAlt, v.faint_bg},
      {ImGuiCol_TextSelectedBg, v.selection_fill},
      {ImGuiCol_DragDropTarget, v.selection_stroke.color},
      {ImGuiCol_NavHighlight, v.selection_stroke.color},
  };
  for (const Entry& e : colors) style.Colors[e.slot] = imgui_color(e.color);

  style.WindowBorderSize = v.window_stroke.width;
  style.ChildBorderSize = v.window_stroke.width;
  style.PopupBorderSize = v.window_stroke.width;
  style.FrameBorderSize = v.inactive.bg_stroke.width;
  style.WindowRounding = v.window_radius;
  style.PopupRounding = v.menu_radius;
  style.FrameRounding = v.inactive.corner_radius;
  style.GrabRounding = v.inactive.corner_radius;
  style.TabRounding = v.inactive.corner_radius;
}

bool sync_theme_visuals(const domain::Palette& palette, ThemeVisualsMemory& memory, float zoom) {
  const ThemeVisualsKey key = theme_visuals_key(palette);
  if (memory.dark_mode == key.dark && memory.key && *memory.key == key) {
    renderer::install_visuals(memory.visuals);
    return false;
  }
  memory.visuals = derive_theme_visuals(palette);
  apply_theme_visuals(memory.visuals, memory.unscaled);
  memory.dark_mode = key.dark;
  memory.key = key;
  install_style(memory.unscaled, zoom);
  renderer::install_visuals(memory.visuals);
  return true;
}

}  // namespace qv::app
