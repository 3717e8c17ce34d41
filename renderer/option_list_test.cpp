// Option lists and the price-change grid on a headless ImGui context.
#include "renderer/option_list.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "platform/headless_imgui.hpp"

namespace qv::renderer {
namespace {

class OptionListTest : public ::testing::Test {
 protected:
  qv::platform::HeadlessImGui imgui_;

  // Runs one frame with the list in a window; returns whether it changed.
  bool frame(std::uint8_t& value, const OptionList& list, ImVec2 mouse, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("options");
    const bool changed = option_list(value, list);
    ImGui::End();
    ImGui::Render();
    return changed;
  }

  // The screen rectangle of the entry of the given text, from a first frame.
  ImRect entry_rect(const OptionList& list, std::size_t index) {
    ImGui::Render();  // close the frame the context began with
    std::uint8_t v = 0;
    frame(v, list, ImVec2(-1, -1), false);
    ImGuiWindow* w = ImGui::FindWindowByName("options");
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float y = w->DC.CursorStartPos.y + line * static_cast<float>(index + 1);
    return ImRect(ImVec2(w->Pos.x + 20, y), ImVec2(w->Pos.x + 40, y + line));
  }
};

TEST_F(OptionListTest, ChoosingAnotherEntryStoresItsValue) {
  const OptionList& list = volume_profile_bar_mode_options();
  const ImRect r = entry_rect(list, 2);
  const ImVec2 centre = r.GetCenter();
  std::uint8_t value = 0;
  EXPECT_FALSE(frame(value, list, centre, true));
  EXPECT_TRUE(frame(value, list, centre, false));  // released over "组合"
  EXPECT_EQ(value, 2);
  // Choosing the selected entry changes nothing.
  EXPECT_FALSE(frame(value, list, centre, true));
  EXPECT_FALSE(frame(value, list, centre, false));
  EXPECT_EQ(value, 2);
  ImGui::NewFrame();  // leave a frame open for the context's teardown
}

TEST_F(OptionListTest, HoverTextOnlyWhereTheListHasOne) {
  auto tooltip_open = [] {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) return true;
    }
    return false;
  };
  const ImVec2 over_bar_mode = entry_rect(volume_profile_bar_mode_options(), 1).GetCenter();
  std::uint8_t value = 0;
  frame(value, volume_profile_bar_mode_options(), over_bar_mode, false);
  frame(value, volume_profile_bar_mode_options(), over_bar_mode, false);
  EXPECT_TRUE(tooltip_open());
  frame(value, volume_profile_unit_options(), over_bar_mode, false);
  frame(value, volume_profile_unit_options(), over_bar_mode, false);
  EXPECT_FALSE(tooltip_open());
  ImGui::NewFrame();
}

TEST(OptionLists, TextsAndValues) {
  EXPECT_EQ(volume_profile_data_mode_options().label, "数据模式:");
  EXPECT_EQ(volume_profile_data_mode_options().items[1].hover, "按足迹价位格子聚合；没有格子时回退到 K 线");
  EXPECT_EQ(volume_profile_unit_options().items[1].text, "COIN");
  EXPECT_EQ(tpo_letter_layout_options().label, "字母布局：");
  ASSERT_EQ(tpo_block_shape_options().items.size(), 3u);
  EXPECT_EQ(tpo_block_shape_options().items[2].text, "字母填充");
  EXPECT_TRUE(tpo_block_shape_options().items[2].hover.empty());
}

TEST(PriceChange, Text) {
  const market::Power10 cents{-2};
  EXPECT_EQ(price_change_text(market::Price{0}, cents), "0");
  EXPECT_EQ(price_change_text(market::Price::from_f64(1.5), cents), "+1.50");
  EXPECT_EQ(price_change_text(market::Price::from_f64(-0.25), cents), "-0.25");
}

TEST_F(OptionListTest, GridDrawsFourRows) {
  ImGui::Begin("grid");
  price_change_grid(market::Price::from_f64(100), market::Price::from_f64(101.5), market::Price::from_f64(1.5), 1.5,
                    market::Power10{-2});
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float height = w->DC.CursorPos.y - w->DC.CursorStartPos.y;
  ImGui::End();
  EXPECT_GE(height, 4 * ImGui::GetTextLineHeight());
  EXPECT_LT(height, 5 * ImGui::GetTextLineHeightWithSpacing());
}

}  // namespace
}  // namespace qv::renderer
