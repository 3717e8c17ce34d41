#include "app/settings/settings_pieces.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "platform/headless_imgui.hpp"

namespace qv::app {
namespace {

std::vector<domain::UserTheme> themes(std::size_t n) {
  std::vector<domain::UserTheme> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(domain::UserTheme::create("t" + std::to_string(i), domain::Theme::preset_theme(domain::ThemePreset::NORD)));
  }
  return out;
}

TEST(UserThemeGrid, CardsFillRowsAndTheLastActionWins) {
  platform::HeadlessImGui gui;
  ImGui::Begin("settings");
  ASSERT_TRUE(ImGui::BeginTable("grid", 3));
  std::vector<std::size_t> drawn;
  std::optional<ThemeCardResult> result;
  const auto list = themes(7);
  user_theme_grid(list, 3, 100.0f,
                  [&](std::size_t i, const domain::UserTheme&, float width) -> std::optional<ThemeCardAction> {
                    EXPECT_EQ(width, 100.0f);
                    drawn.push_back(i);
                    if (i == 2) return ThemeCardAction::Apply;
                    if (i == 5) return ThemeCardAction::Delete;
                    return std::nullopt;
                  },
                  result);
  // Seven cards in three columns: rows of three, three and one.
  EXPECT_EQ(ImGui::GetCurrentTable()->CurrentRow, 2);
  EXPECT_EQ(ImGui::GetCurrentTable()->CurrentColumn, 0);
  ImGui::EndTable();
  ImGui::End();
  EXPECT_EQ(drawn, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(result, (ThemeCardResult{ThemeCardAction::Delete, 5}));

  // No themes: nothing drawn, the result place untouched.
  ImGui::Begin("settings");
  ASSERT_TRUE(ImGui::BeginTable("grid", 3));
  user_theme_grid({}, 3, 100.0f, [](std::size_t, const domain::UserTheme&, float) {
    ADD_FAILURE() << "no card to draw";
    return std::optional<ThemeCardAction>();
  }, result);
  ImGui::EndTable();
  ImGui::End();
  EXPECT_EQ(result, (ThemeCardResult{ThemeCardAction::Delete, 5}));
}

TEST(UserThemeGrid, ColumnsAndCardWidthFollowTheWidth) {
  EXPECT_EQ(theme_grid_layout(279.0f), (ThemeGridLayout{1, 132.0f}));
  EXPECT_EQ(theme_grid_layout(280.0f), (ThemeGridLayout{2, 132.0f}));
  EXPECT_EQ(theme_grid_layout(206.0f), (ThemeGridLayout{1, 132.0f}));
  EXPECT_EQ(theme_grid_layout(100.0f), (ThemeGridLayout{1, 100.0f}));
  EXPECT_EQ(theme_grid_layout(420.0f), (ThemeGridLayout{3, 132.0f}));
  EXPECT_EQ(theme_grid_layout(300.0f), (ThemeGridLayout{2, 132.0f}));
  EXPECT_EQ(theme_grid_layout(0.0f), (ThemeGridLayout{1, 1.0f}));
}

}  // namespace
}  // namespace qv::app
