#include "app/ui/panel_pieces.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/ui/symbol_chip.hpp"
#include "platform/fonts.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {

void paint_row_glyph(std::string_view glyph, float size, std::uint32_t color) {
  renderer::sized_label(glyph, size, color);
}

void close_enclosing_menu() { ImGui::CloseCurrentPopup(); }

void no_time_unavailable_note(std::uint32_t note_color) {
  renderer::sized_label("当前不可用；查看面板底部说明", 9.5f, note_color);
}

bool disconnect_channel_button(std::uint8_t state, bool second_flag, std::uint32_t color) {
  if (state != 1 || second_flag) return false;
  ImGui::Dummy(ImVec2(0, 8));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + w, at.y),
                                      renderer::color_u32(renderer::separator_color(renderer::current_visuals())));
  ImGui::Dummy(ImVec2(0, 4));
  const bool clicked = renderer::plain_button("disconnect_channel", "断开交易通道", ImVec2(0, 0), 4, 0, 0, color, 11,
                                              renderer::current_visuals().hovered.weak_fill)
                           .clicked;
  if (clicked) close_enclosing_menu();
  return clicked;
}

std::optional<std::uint8_t> chart_arrangement_picker(const ArrangementRow& row) {
  static constexpr std::array<std::uint8_t, 1> kOne{0};
  static constexpr std::array<std::uint8_t, 2> kTwo{1, 2};
  static constexpr std::array<std::uint8_t, 2> kFour{3, 4};
  std::optional<std::uint8_t> chosen;
  auto take = [&](int count, std::span<const std::uint8_t> codes) {
    if (auto c = row(count, codes); c && !chosen) chosen = c;
  };
  take(1, kOne);
  for (const auto& [count, codes] :
       {std::pair{2, std::span<const std::uint8_t>(kTwo)}, std::pair{4, std::span<const std::uint8_t>(kFour)}}) {
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 2));
    take(count, codes);
  }
  return chosen;
}

void trade_dock_title_row(const std::optional<market::Ticker>& ticker, const std::function<void()>& controls) {
  const renderer::ThemeVisuals& v = renderer::current_visuals();
  renderer::sized_label("交易", 13, renderer::strong_text_color(v));
  if (ticker) {
    ImGui::SameLine();
    renderer::sized_label(ticker->as_str(), 10, v.weak_text);
  }
  ImGui::SameLine();
  ImGui::PushID("trade_dock_controls");
  ImGui::BeginGroup();
  if (controls) controls();
  ImGui::EndGroup();
  ImGui::PopID();
}

void template_saved_heading(std::uint32_t muted) {
  renderer::sized_label(platform::icon_text(0xE466).view(), 11, muted);
  ImGui::SameLine();
  renderer::sized_label("已保存", 10.5f, muted);
}

void no_time_footer_note(std::string_view text, bool available, std::uint32_t highlight, bool basis_is_no_time,
                         const std::function<void()>& last_basis_button) {
  renderer::sized_label(text, 9.5f, available ? highlight : renderer::current_visuals().error_fg);
  if (available && !basis_is_no_time && last_basis_button) {
    ImGui::PushID("last_basis");
    ImGui::BeginGroup();
    last_basis_button();
    ImGui::EndGroup();
    ImGui::PopID();
  }
}

float catalogue_right_width(float available) { return std::max(available, 200.0f); }

void catalogue_panel_columns(float height, const std::function<void()>& left, const std::function<void()>& right) {
  if (ImGui::BeginChild("catalogue_left", ImVec2(148, height))) {
    if (left) left();
  }
  ImGui::EndChild();
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  if (ImGui::BeginChild("catalogue_right", ImVec2(catalogue_right_width(ImGui::GetContentRegionAvail().x), height))) {
    if (right) right();
  }
  ImGui::EndChild();
}

}  // namespace qv::app
