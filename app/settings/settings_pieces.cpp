#include "app/settings/settings_pieces.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/theme_visuals.hpp"

namespace qv::app {
namespace {

// The default font stands for the 14-point body text; the font closest to
// `points` on that scale (the atlas bakes the interface's few sizes).
ImFont* font_for_points(float points) {
  ImGuiIO& io = ImGui::GetIO();
  ImFont* body = io.FontDefault != nullptr ? io.FontDefault : ImGui::GetFont();
  const float target = body->FontSize * points / 14.0f;
  ImFont* best = body;
  for (ImFont* font : io.Fonts->Fonts) {
    if (std::fabs(font->FontSize - target) < std::fabs(best->FontSize - target)) best = font;
  }
  return best;
}

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

void color_row(const char* label, const char* id, domain::Rgba& color) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(label);
  ImGui::TableNextColumn();
  float rgba[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
  if (ImGui::ColorEdit4(id, rgba, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                      ImGuiColorEditFlags_AlphaBar)) {
    for (int i = 0; i < 4; ++i) color[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
  }
}

}  // namespace

void user_theme_grid(std::span<const domain::UserTheme> themes, std::size_t columns, float card_width,
                     const ThemeCard& card, std::optional<ThemeCardResult>& result) {
  columns = std::max<std::size_t>(columns, 1);
  for (std::size_t i = 0; i < themes.size(); ++i) {
    if (i % columns == 0) ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(static_cast<int>(i));
    if (auto action = card(i, themes[i], card_width)) result = ThemeCardResult{*action, i};
    ImGui::PopID();
  }
}

ThemeGridLayout theme_grid_layout(float width) {
  ThemeGridLayout layout;
  layout.columns = width < 280.0f ? 1 : width < 420.0f ? 2 : 3;
  const float gaps = 6.0f * static_cast<float>(layout.columns - 1);
  const float w = (width - gaps) / static_cast<float>(layout.columns);
  layout.card_width = std::isfinite(w) ? std::clamp(w, 1.0f, 132.0f) : 1.0f;
  return layout;
}

void divergence_color_rows(domain::Rgba& bullish, domain::Rgba& bearish) {
  color_row("价跌 Δ正 (看涨):", "##divergence_bullish", bullish);
  color_row("价涨 Δ负 (看跌):", "##divergence_bearish", bearish);
}

void settings_caption(std::string_view title, std::string_view subtitle, std::uint32_t color) {
  ImGui::PushFont(font_for_points(12.0f));
  text(title);
  ImGui::PopFont();
  ImGui::PushFont(font_for_points(10.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, imgui_color(color));
  text(subtitle);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

bool retention_days_field(std::uint32_t& days) {
  static constexpr std::uint32_t kMin = 1;
  static constexpr std::uint32_t kMax = 3650;
  return ImGui::DragScalar("##retention_days", ImGuiDataType_U32, &days, 1.0f, &kMin, &kMax, "%u 天",
                           ImGuiSliderFlags_AlwaysClamp);
}

bool small_button(std::string_view label) {
  ImGui::PushFont(font_for_points(11.0f));
  const bool clicked = ImGui::Button(std::string(label).c_str());
  ImGui::PopFont();
  return clicked;
}

}  // namespace qv::app
