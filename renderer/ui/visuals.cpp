#include "renderer/ui/visuals.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gpu_quads.hpp"
#include "renderer/ui/temp_memory.hpp"

namespace qv::renderer {
namespace {

const TempId kVisualsId = temp_id("renderer::ui::visuals");
const TempId kMonoFontId = temp_id("renderer::ui::mono_font");

std::uint32_t visuals_color_from_style(const ImVec4& c) {
  auto u8 = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const std::uint32_t a = u8(c.w);
  return rgba(u8(c.x * c.w), u8(c.y * c.w), u8(c.z * c.w), a);
}

std::uint32_t visuals_channel_op(std::uint32_t c, auto op) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= op((c >> (8 * i)) & 0xFFu) << (8 * i);
  return out;
}

}  // namespace

ThemeVisuals visuals_from_style(const ImGuiStyle& style) {
  const bool dark = style.Colors[ImGuiCol_WindowBg].x < 0.5f;
  ThemeVisuals v;
  v.dark = dark;
  v.text = visuals_color_from_style(style.Colors[ImGuiCol_Text]);
  v.weak_text = visuals_color_from_style(style.Colors[ImGuiCol_TextDisabled]);
  v.window_fill = visuals_color_from_style(style.Colors[ImGuiCol_WindowBg]);
  v.panel_fill = v.window_fill;
  v.window_stroke = {style.WindowBorderSize, visuals_color_from_style(style.Colors[ImGuiCol_Border])};
  v.inactive.fill = visuals_color_from_style(style.Colors[ImGuiCol_FrameBg]);
  v.inactive.weak_fill = visuals_color_from_style(style.Colors[ImGuiCol_Button]);
  v.inactive.bg_stroke = {1, visuals_color_from_style(style.Colors[ImGuiCol_Border])};
  v.hovered.fill = visuals_color_from_style(style.Colors[ImGuiCol_FrameBgHovered]);
  v.hovered.weak_fill = visuals_color_from_style(style.Colors[ImGuiCol_ButtonHovered]);
  v.active.fill = visuals_color_from_style(style.Colors[ImGuiCol_FrameBgActive]);
  v.active.fg_stroke = {1, v.text};
  v.noninteractive.bg_stroke = {1, visuals_color_from_style(style.Colors[ImGuiCol_Separator])};
  v.noninteractive.fg_stroke = {1, v.text};
  v.extreme_bg = dark ? rgba(10, 10, 10) : rgba(255, 255, 255);
  v.hyperlink = dark ? rgba(90, 170, 255) : rgba(0, 155, 255);
  v.warning_fg = dark ? rgba(255, 143, 0) : rgba(255, 100, 0);
  v.error_fg = rgba(255, 0, 0);
  return v;
}

const ThemeVisuals& current_visuals() {
  TempMemory& mem = temp_memory();
  if (const ThemeVisuals* v = mem.find<ThemeVisuals>(kVisualsId)) return *v;
  mem.insert(kVisualsId, visuals_from_style(ImGui::GetStyle()));
  return *mem.find<ThemeVisuals>(kVisualsId);
}

void install_visuals(const ThemeVisuals& visuals) { temp_memory().insert(kVisualsId, visuals); }

void install_mono_font(ImFont* font) { temp_memory().insert(kMonoFontId, font); }
ImFont* mono_font() {
  ImFont* f = temp_memory().get_or<ImFont*>(kMonoFontId, nullptr);
  return f != nullptr ? f : ImGui::GetFont();
}

std::uint32_t scale_color(std::uint32_t c, float factor) {
  return visuals_channel_op(c, [factor](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<float>(v) * factor + 0.5f, 0.0f, 255.0f));
  });
}

std::uint32_t scale_color_nearest(std::uint32_t c, float factor) {
  return visuals_channel_op(c, [factor](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::clamp(std::round(static_cast<float>(v) * factor), 0.0f, 255.0f));
  });
}

std::uint32_t label_color_on(std::uint32_t fill) {
  return 3 * red(fill) + 6 * green(fill) + blue(fill) < 1510 ? rgba(255, 255, 255) : rgba(24, 24, 24);
}

ImU32 color_u32(std::uint32_t premultiplied) { return platform::straight_alpha(premultiplied); }

std::uint32_t strong_text_color(const ThemeVisuals& v) { return v.active.fg_stroke.color; }
std::uint32_t separator_color(const ThemeVisuals& v) { return v.noninteractive.bg_stroke.color; }

ImVec2 text_size(std::string_view text, float size, ImFont* font, float wrap) {
  if (font == nullptr) font = ImGui::GetFont();
  return font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList* dl, ImVec2 pos, std::string_view text, float size, std::uint32_t color, ImFont* font,
                float wrap) {
  if (font == nullptr) font = ImGui::GetFont();
  dl->AddText(font, size, pos, color_u32(color), text.data(), text.data() + text.size(), wrap);
}

void paint_text_centered(ImDrawList* dl, ImVec2 center, std::string_view text, float size, std::uint32_t color,
                         ImFont* font) {
  const ImVec2 s = text_size(text, size, font);
  paint_text(dl, ImVec2(center.x - s.x * 0.5f, center.y - s.y * 0.5f), text, size, color, font);
}

void sized_label(std::string_view text, float size, std::uint32_t color, ImFont* font) {
  const ImVec2 s = text_size(text, size, font);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(s);
  paint_text(ImGui::GetWindowDrawList(), pos, text, size, color, font);
}

}  // namespace qv::renderer
