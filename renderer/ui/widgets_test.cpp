// Shared small widgets on a headless ImGui context.
#include "renderer/ui/widgets.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {
namespace {

using testing::FrameDriver;

TEST(WidgetColors, LabelOnFillAndSwitchTrack) {
  EXPECT_EQ(label_color_on(rgba(0, 92, 128)), rgba(255, 255, 255));    // 680
  EXPECT_EQ(label_color_on(rgba(240, 200, 80)), kDarkLabel);           // 2000
  EXPECT_EQ(label_color_on(rgba(72, 190, 124)), rgba(255, 255, 255));  // 1480
  EXPECT_EQ(label_color_on(rgba(255, 143, 0)), kDarkLabel);            // 1623
  EXPECT_EQ(toggle_track_fill(rgba(90, 170, 255, 255)), rgba(77, 145, 217, 217));
}

TEST(WidgetColors, DefaultDarkStyleGivesStockAccentWarningAndError) {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  const ThemeVisuals v = visuals_from_style(style);
  EXPECT_TRUE(v.dark);
  EXPECT_EQ(v.error_fg, rgba(255, 0, 0)) << "the hint row's glyph and text";
  EXPECT_EQ(v.hyperlink, rgba(90, 170, 255));
  EXPECT_EQ(v.warning_fg, rgba(255, 143, 0));
}

TEST(Widgets, ToggleSwitchFlipsOnClickAndHasItsSize) {
  FrameDriver ui;
  bool on = false;
  Response r;
  auto draw = [&] { r = toggle_switch(on); };
  ui.in_window(ImVec2(-1, -1), false, draw);
  EXPECT_FLOAT_EQ(r.max.x - r.min.x, 40);
  EXPECT_FLOAT_EQ(r.max.y - r.min.y, 22);
  const ImVec2 centre((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
  ui.click_in_window(centre, draw);
  EXPECT_TRUE(on);
  ui.click_in_window(centre, draw);
  EXPECT_FALSE(on);
}

TEST(Widgets, DialogActionRowDisabledPrimaryCannotBeClicked) {
  for (bool enabled : {true, false}) {
    FrameDriver ui;
    int result = 0;
    ImVec2 sec_centre, pri_centre;
    auto draw = [&] {
      const ImVec2 start = ImGui::GetCursorScreenPos();
      const int r = dialog_action_row("取消", "清空", enabled, true);
      if (r != 0) result = r;
      pri_centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                          (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
      sec_centre = ImVec2(start.x + 5, pri_centre.y);
    };
    ui.in_window(ImVec2(-1, -1), false, draw);
    EXPECT_GT(pri_centre.x, 300) << "the primary button sits at the right end";
    ui.click_in_window(pri_centre, draw);
    EXPECT_EQ(result, enabled ? 2 : 0) << enabled;
    result = 0;
    ui.click_in_window(sec_centre, draw);
    EXPECT_EQ(result, 1) << "the secondary button stays clickable";
  }
}

TEST(Widgets, RequestFocusOnceFocusesOnTheFirstFrameOnly) {
  FrameDriver ui;
  const TempId id = temp_id(temp_id("popup"), "field");
  std::vector<bool> results;
  char buf[16] = "";
  ImGuiID field = 0;
  for (int i = 0; i < 2; ++i) {
    ui.in_window(ImVec2(-1, -1), false, [&] {
      ImGui::InputText("##f", buf, sizeof buf);
      field = ImGui::GetItemID();
      results.push_back(request_focus_once(id));
    });
  }
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(ImGui::GetActiveID(), field) << "the field took the focus asked for on the first frame";
  // The user moves away (a click elsewhere); nothing pulls the focus back.
  ui.in_window(ImVec2(300, 400), true, [&] {
    ImGui::InputText("##f", buf, sizeof buf);
    request_focus_once(id);
  });
  ui.in_window(ImVec2(300, 400), false, [&] {
    ImGui::InputText("##f", buf, sizeof buf);
    request_focus_once(id);
  });
  EXPECT_NE(ImGui::GetActiveID(), field);
}

TEST(Widgets, NumberRowsClampAndReportChanges) {
  FrameDriver ui;
  float px = 12;
  bool changed = false;
  // A drag to the far left clamps at the range's low end and reports a change.
  ImVec2 field;
  auto draw = [&] {
    px_setting_row("字号", px, changed);
    field = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                   (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
  };
  ui.in_window(ImVec2(-1, -1), false, draw);
  EXPECT_FALSE(changed) << "drawing alone changes nothing";
  ui.in_window(field, true, draw);
  ui.in_window(ImVec2(field.x - 300, field.y), true, draw);
  ui.in_window(ImVec2(field.x - 300, field.y), false, draw);
  EXPECT_FLOAT_EQ(px, 9);
  EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace qv::renderer
