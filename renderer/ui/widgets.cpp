#include "renderer/ui/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "platform/fonts.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {
namespace {

constexpr float kButtonHeight = 26;
constexpr float kButtonRadius = 4;
constexpr float kButtonTextSize = 13;
constexpr float kRowMinHeight = 26;
constexpr float kRowLabelSize = 11;
constexpr float kNumberFieldWidth = 90;

std::string hidden_id(std::string_view label) { return "##" + std::string(label); }

Response filled_button(std::string_view label, std::uint32_t fill) {
  return plain_button(label, label, ImVec2(0, kButtonHeight), kButtonRadius, fill, 0, label_color_on(fill),
                      kButtonTextSize);
}

void number_row(std::string_view label, float& value, bool& changed, float speed, float lo, float hi) {
  begin_setting_row(label, kNumberFieldWidth);
  ImGui::SetNextItemWidth(kNumberFieldWidth);
  if (ImGui::DragFloat(hidden_id(label).c_str(), &value, speed, lo, hi, "%.1f px", ImGuiSliderFlags_AlwaysClamp)) {
    changed = true;
  }
}

}  // namespace

Response last_item_response(bool clicked) {
  return Response{clicked, ImGui::IsItemHovered(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

Response plain_button(std::string_view id_label, std::string_view label, ImVec2 min_size, float radius,
                      std::uint32_t fill, std::uint32_t border, std::uint32_t text, float size,
                      std::uint32_t hover_fill) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 t = text_size(label, size);
  const ImVec2 item(std::max(min_size.x, t.x + 2 * style.FramePadding.x),
                    std::max(min_size.y, t.y + 2 * style.FramePadding.y));
  const bool clicked = ImGui::InvisibleButton(hidden_id(id_label).c_str(), item);
  Response r = last_item_response(clicked);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::uint32_t bg = r.hovered && hover_fill != 0 ? hover_fill : fill;
  if (bg != 0) dl->AddRectFilled(r.min, r.max, color_u32(bg), radius);
  if (border != 0) dl->AddRect(r.min, r.max, color_u32(border), radius, 0, 1.0f);
  paint_text_centered(dl, ImVec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f), label, size, text);
  return r;
}

Response toolbar_icon_button(std::string_view glyph, std::string_view tooltip, bool active) {
  const ThemeVisuals& v = current_visuals();
  Response r = plain_button(std::string(glyph) + std::string(tooltip), glyph, ImVec2(24, 24), 4, 0, 0,
                            active ? v.hyperlink : v.weak_text, 13);
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
    ImGui::EndTooltip();
  }
  return r;
}

Response accent_button(std::string_view label) { return filled_button(label, current_visuals().hyperlink); }
Response danger_button(std::string_view label) { return filled_button(label, current_visuals().error_fg); }

void section_caption(std::string_view text) { sized_label(text, 12, current_visuals().hyperlink); }

std::uint32_t toggle_track_fill(std::uint32_t accent) { return scale_color(accent, 0.85f); }

Response toggle_switch(bool& on) {
  const bool clicked = ImGui::InvisibleButton("##toggle", ImVec2(40, 22));
  if (clicked) on = !on;
  Response r = last_item_response(clicked);
  const ThemeVisuals& v = current_visuals();
  const std::uint32_t fill = on ? toggle_track_fill(v.hyperlink) : v.inactive.fill;
  const std::uint32_t border = on ? v.hyperlink : v.inactive.bg_stroke.color;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.min, r.max, color_u32(fill), 11);
  dl->AddRect(r.min, r.max, color_u32(border), 11, 0, 1.0f);
  const float cy = (r.min.y + r.max.y) * 0.5f;
  const float cx = on ? r.max.x - 11 : r.min.x + 11;
  dl->AddCircleFilled(ImVec2(cx, cy), 8, IM_COL32_WHITE, 24);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

void begin_setting_row(std::string_view label, float control_width) {
  const float height = std::max(ImGui::GetFrameHeight(), kRowMinHeight);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 label_size = text_size(label, kRowLabelSize);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (height - label_size.y) * 0.5f));
  sized_label(label, kRowLabelSize, current_visuals().weak_text);
  ImGui::SameLine(0, 0);
  const float x = std::max(ImGui::GetCursorScreenPos().x, start.x + width - control_width);
  ImGui::SetCursorScreenPos(ImVec2(x, start.y + (height - ImGui::GetFrameHeight()) * 0.5f));
}

void px_setting_row(std::string_view label, float& value, bool& changed) {
  number_row(label, value, changed, 0.5f, 9, 28);
}

void stroke_px_row(std::string_view label, float& value, bool& changed) {
  number_row(label, value, changed, 0.1f, 1, 6);
}

void checkbox_setting_row(std::string_view label, bool& value) {
  begin_setting_row(label, ImGui::GetFrameHeight());
  ImGui::Checkbox(hidden_id(label).c_str(), &value);
}

void key_value_row(std::string_view label, std::string_view value) {
  ImFont* mono = mono_font();
  const float size = mono->FontSize;
  begin_setting_row(label, text_size(value, size, mono).x);
  sized_label(value, size, strong_text_color(current_visuals()), mono);
}

int dialog_action_row(std::string_view secondary, std::string_view primary, bool enabled, bool danger,
                      std::optional<TempId> focus_id) {
  const ThemeVisuals& v = current_visuals();
  int result = 0;
  const float row_x = ImGui::GetCursorScreenPos().x;
  const float width = ImGui::GetContentRegionAvail().x;
  const Response sec = plain_button(secondary, secondary, ImVec2(0, kButtonHeight), kButtonRadius, 0,
                                    v.window_stroke.color, v.text, kButtonTextSize);
  if (focus_id) request_focus_once(*focus_id);
  if (sec.clicked) result = 1;
  ImGui::SameLine();
  const float primary_width =
      std::max(text_size(primary, kButtonTextSize).x + 2 * ImGui::GetStyle().FramePadding.x, 0.0f);
  ImGui::SetCursorScreenPos(
      ImVec2(std::max(ImGui::GetCursorScreenPos().x, row_x + width - primary_width), ImGui::GetCursorScreenPos().y));
  ImGui::BeginDisabled(!enabled);
  const Response pri = danger ? danger_button(primary) : accent_button(primary);
  ImGui::EndDisabled();
  if (pri.clicked && enabled) result = 2;
  return result;
}

void icon_hint_row(std::string_view text) {
  const std::uint32_t error = current_visuals().error_fg;
  sized_label(platform::icon_text(0xE4E2).view(), 12, error);
  ImGui::SameLine();
  sized_label(text, 11, error);
}

bool request_focus_once(TempId id) {
  TempMemory& mem = temp_memory();
  if (mem.get<bool>(id).value_or(false)) return true;
  ImGui::SetKeyboardFocusHere(-1);
  mem.insert(id, true);
  return false;
}

}  // namespace qv::renderer
