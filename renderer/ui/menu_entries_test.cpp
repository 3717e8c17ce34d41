// Context menu entries on a headless ImGui context.
#include "renderer/ui/menu_entries.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {
namespace {

using testing::FrameDriver;

TEST(MenuEntries, LayoutFollowsTheIndent) {
  const MenuItemLayout plain = menu_item_layout(100, 328, 0);
  EXPECT_FLOAT_EQ(plain.icon_x, 110);
  EXPECT_FLOAT_EQ(plain.label_x, 135);
  EXPECT_FLOAT_EQ(plain.check_right, 318);
  const MenuItemLayout section = menu_item_layout(100, 328, 12);
  EXPECT_FLOAT_EQ(section.icon_x - 100, 22);
  EXPECT_FLOAT_EQ(section.label_x - 100, 47);
}

TEST(MenuEntries, ToneColoursAndDimming) {
  FrameDriver ui;
  ui.frame(ImVec2(-1, -1), false, [] {
    const ThemeVisuals& v = current_visuals();
    struct Case {
      MenuTone tone;
      std::uint32_t icon, label;
    };
    const Case cases[] = {
        {MenuTone::Normal, v.text, v.text},
        {MenuTone::Accent, v.hyperlink, v.text},
        {MenuTone::Warning, v.warning_fg, v.text},
        {MenuTone::Danger, v.error_fg, v.error_fg},
    };
    for (const Case& c : cases) {
      const MenuItemColors on = menu_item_colors(c.tone, true);
      EXPECT_EQ(on.icon, c.icon);
      EXPECT_EQ(on.label, c.label);
      const MenuItemColors off = menu_item_colors(c.tone, false);
      EXPECT_EQ(off.icon, scale_color(c.icon, 0.34f));
      EXPECT_EQ(off.label, scale_color(c.label, 0.34f));
    }
    // Alpha is dimmed too: an opaque white becomes (87, 87, 87, 87).
    EXPECT_EQ(scale_color(rgba(255, 255, 255), 0.34f), rgba(87, 87, 87, 87));
  });
}

TEST(MenuEntries, DisabledEntryIsHoveredButNeverClickedAndTakesTheWholeWidth) {
  FrameDriver ui;
  for (bool enabled : {true, false}) {
    Response r;
    bool clicked = false;
    auto draw = [&] {
      r = context_menu_item("i", "条目", enabled, MenuTone::Normal, 0, false);
      clicked = clicked || r.clicked;
    };
    ui.in_window(ImVec2(-1, -1), false, draw, ImVec2(150, 200));
    EXPECT_FLOAT_EQ(r.max.y - r.min.y, kMenuItemHeight);
    EXPECT_FLOAT_EQ(r.max.x - r.min.x, 150 - 2 * ImGui::GetStyle().WindowPadding.x);
    const ImVec2 c((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
    ui.click_in_window(c, draw, ImVec2(150, 200));
    EXPECT_EQ(clicked, enabled);
    EXPECT_TRUE(r.hovered) << "a hint can be attached to a disabled entry too";
    EXPECT_EQ(ImGui::GetMouseCursor(), enabled ? ImGuiMouseCursor_Hand : ImGuiMouseCursor_Arrow);
  }
}

}  // namespace
}  // namespace qv::renderer
