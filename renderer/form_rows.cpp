#include "renderer/form_rows.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

namespace qv::renderer {
namespace {

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

std::string order_quantity_label(std::string_view glyph) { return fmt::format("{}  开仓数量", glyph); }
std::string no_position_text(std::string_view glyph) { return fmt::format("{}  当前标的没有可平仓位", glyph); }

void order_quantity_row(std::string_view glyph) {
  ImGui::Dummy(ImVec2(kOrderQuantityIndent, 0));
  ImGui::SameLine(0, 0);
  text(order_quantity_label(glyph));
}

void no_position_notice(std::string_view glyph) { text(no_position_text(glyph)); }

float mono_field_width(float form_width) { return std::max(0.0f, form_width - kMonoFieldInset); }

bool mono_text_field(const char* id, char* buffer, std::size_t size, float form_width, ImFont* mono) {
  if (mono != nullptr) ImGui::PushFont(mono);
  ImGui::SetNextItemWidth(mono_field_width(form_width));
  const bool changed = ImGui::InputText(id, buffer, size);
  if (mono != nullptr) ImGui::PopFont();
  return changed;
}

void confirmation_grid(std::span<const std::pair<std::string_view, std::string>> pairs) {
  if (!ImGui::BeginTable("order_confirmation", 2)) return;
  const float label_scale = kConfirmationLabelSize / ImGui::GetFont()->FontSize;
  for (const auto& [label, value] : pairs) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::SetWindowFontScale(label_scale);
    text(label);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::TableNextColumn();
    text(value);
  }
  ImGui::EndTable();
}

}  // namespace qv::renderer
