// The three rows every chart context menu is built from: a clickable entry
// with icon, label, tone and check mark; a caption with a rule; a title with
// a value on the right. They keep no state.
//
//   if (context_menu_item("\uE154", "K线", true, MenuTone::Normal, 12, marked).clicked) pick();
#pragma once

#include <cstdint>
#include <string_view>

#include "renderer/ui/widgets.hpp"

namespace qv::renderer {

enum class MenuTone : std::uint8_t { Normal = 0, Accent = 1, Warning = 2, Danger = 3 };

inline constexpr float kMenuItemHeight = 30;
inline constexpr char32_t kCheckGlyph = 0xE182;

struct MenuItemColors {
  std::uint32_t icon = 0;
  std::uint32_t label = 0;
};
// The icon and label colours of a tone, dimmed to a third when disabled.
MenuItemColors menu_item_colors(MenuTone tone, bool enabled);

// Where an entry's texts start: the icon 10 and the label 35 points right of
// the left edge (plus the indent); the check mark ends 10 points inside the
// right edge.
struct MenuItemLayout {
  float icon_x = 0;
  float label_x = 0;
  float check_right = 0;
};
MenuItemLayout menu_item_layout(float left, float right, float indent);

Response context_menu_item(std::string_view icon, std::string_view label, bool enabled, MenuTone tone, float indent,
                           bool marked);
void context_menu_heading(std::string_view caption);
void context_menu_row(std::string_view title, std::string_view value);

}  // namespace qv::renderer
