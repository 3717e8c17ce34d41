// Fixed trade-panel rows on a headless ImGui context.
#include "renderer/form_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "platform/headless_imgui.hpp"

namespace qv::renderer {
namespace {

TEST(FormRows, TextsAndWidths) {
  EXPECT_EQ(order_quantity_label("#"), "#  开仓数量");
  EXPECT_EQ(no_position_text("#"), "#  当前标的没有可平仓位");
  EXPECT_EQ(mono_field_width(100), 78);
  EXPECT_EQ(mono_field_width(10), 0);
}

class FormRowsImGui : public ::testing::Test {
 protected:
  qv::platform::HeadlessImGui imgui_;
};

TEST_F(FormRowsImGui, RowsAndFieldGeometry) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 400));
  ImGui::Begin("form");
  const float start_x = ImGui::GetCursorScreenPos().x;
  order_quantity_row("#");
  EXPECT_FLOAT_EQ(ImGui::GetItemRectMin().x, start_x + kOrderQuantityIndent);
  char buf[32] = "abc";
  mono_text_field("##price", buf, sizeof buf, 200);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 178);
  std::vector<std::pair<std::string_view, std::string>> pairs;
  for (std::size_t i = 0; i < kConfirmationRows; ++i) pairs.emplace_back("标签", std::to_string(i));
  const float before = ImGui::GetCursorPosY();
  confirmation_grid(pairs);
  const float height = ImGui::GetCursorPosY() - before;
  EXPECT_EQ(ImGui::GetCurrentWindow()->FontWindowScale, 1.0f);  // restored after the labels
  ImGui::End();
  EXPECT_GE(height, kConfirmationRows * ImGui::GetTextLineHeight());
}

}  // namespace
}  // namespace qv::renderer
