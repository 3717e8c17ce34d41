#include "renderer/ui/menu_entries.hpp"

#include <imgui_internal.h>

#include <string>

#include "platform/fonts.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {

MenuItemColors menu_item_colors(MenuTone tone, bool enabled) {
  const ThemeVisuals& v = current_visuals();
  MenuItemColors c{v.text, v.text};
  switch (tone) {
    case MenuTone::Normal:
      break;
    case MenuTone::Accent:
      c.icon = v.hyperlink;
      break;
    case MenuTone::Warning:
      c.icon = v.warning_fg;
      break;
    case MenuTone::Danger:
      c = {v.error_fg, v.error_fg};
      break;
  }
  const float factor = enabled ? 1.0f : 0.34f;
  return {scale_color(c.icon, factor), scale_color(c.label, factor)};
}

MenuItemLayout menu_item_layout(float left, float right, float indent) {
  return {left + 10 + indent, left + 35 + indent, right - 10};
}

Response context_menu_item(std::string_view icon, std::string_view label, bool enabled, MenuTone tone, float indent,
                           bool marked) {
  const ThemeVisuals& v = current_visuals();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const std::string id = "##menu_item_" + std::string(icon) + std::string(label);
  bool clicked = false;
  if (enabled) {
    clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, kMenuItemHeight));
  } else {
    // Disabled entries sense hovering only, so a hint can still be attached.
    ImGui::Dummy(ImVec2(width, kMenuItemHeight));
  }
  Response r = last_item_response(clicked);
  if (!enabled) r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  const MenuItemColors colors = menu_item_colors(tone, enabled);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (enabled) {
    if (r.hovered) {
      dl->AddRectFilled(r.min, r.max, color_u32(v.hovered.fill), 5);
      // The outline lies inside the rectangle.
      const float h = 0.4f;
      dl->AddRect(ImVec2(r.min.x + h, r.min.y + h), ImVec2(r.max.x - h, r.max.y - h),
                  IM_COL32(red(v.hyperlink), green(v.hyperlink), blue(v.hyperlink), 72), 5, 0, 0.8f);
    } else if (marked || tone == MenuTone::Accent) {
      dl->AddRectFilled(r.min, r.max, IM_COL32(red(v.hyperlink), green(v.hyperlink), blue(v.hyperlink), 15), 5);
    }
  }
  const float cy = (r.min.y + r.max.y) * 0.5f;
  const MenuItemLayout at = menu_item_layout(r.min.x, r.max.x, indent);
  const float icon_h = text_size(icon, 14).y;
  paint_text(dl, ImVec2(at.icon_x, cy - icon_h * 0.5f), icon, 14, colors.icon);
  const float label_h = text_size(label, 12.5f).y;
  paint_text(dl, ImVec2(at.label_x, cy - label_h * 0.5f), label, 12.5f, colors.label);
  if (marked) {
    const auto check = platform::icon_text(kCheckGlyph);
    const ImVec2 s = text_size(check.view(), 12);
    paint_text(dl, ImVec2(at.check_right - s.x, cy - s.y * 0.5f), check.view(), 12, colors.icon);
  }
  if (enabled && r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

void context_menu_heading(std::string_view caption) {
  const ThemeVisuals& v = current_visuals();
  ImGui::Dummy(ImVec2(0, 4));
  const float row_h = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  const ImVec2 s = text_size(caption, 10);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (row_h - s.y) * 0.5f));
  sized_label(caption, 10, v.text);
  const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  const float y = start.y + row_h * 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, y), ImVec2(right, y), color_u32(separator_color(v)), 0.7f);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
  ImGui::Dummy(ImVec2(0, 1));
}

void context_menu_row(std::string_view title, std::string_view value) {
  const ThemeVisuals& v = current_visuals();
  const float row_h = ImGui::GetFrameHeight();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  const ImVec2 ts = text_size(title, 11);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (row_h - ts.y) * 0.5f));
  sized_label(title, 11, strong_text_color(v));
  ImFont* mono = mono_font();
  const ImVec2 vs = text_size(value, 10.5f, mono);
  paint_text(ImGui::GetWindowDrawList(), ImVec2(right - vs.x, start.y + (row_h - vs.y) * 0.5f), value, 10.5f,
             v.hyperlink, mono);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
  ImGui::Dummy(ImVec2(0, 3));
}

}  // namespace qv::renderer
