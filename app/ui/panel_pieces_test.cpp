// Panel and menu pieces on a headless ImGui context.
#include "app/ui/panel_pieces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/ui/frame_driver_test_support.hpp"

namespace qv::app {
namespace {

using renderer::testing::FrameDriver;

TEST(PanelPieces, DisconnectEntryOnlyForAnOpenChannel) {
  FrameDriver ui;
  for (auto [state, second, drawn] :
       {std::tuple{0, false, false}, {1, true, false}, {2, false, false}, {1, false, true}}) {
    int before = 0, after = 0;
    ui.in_window(ImVec2(-1, -1), false, [&] {
      before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      EXPECT_FALSE(disconnect_channel_button(static_cast<std::uint8_t>(state), second, 0xFFFFFFFFu));
      after = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    });
    EXPECT_EQ(after > before, drawn) << state << " " << second;
  }
}

TEST(PanelPieces, ArrangementPickerShowsAllThreeRows) {
  FrameDriver ui;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> rows;
  std::optional<std::uint8_t> chosen;
  ui.in_window(ImVec2(-1, -1), false, [&] {
    chosen =
        chart_arrangement_picker([&](int count, std::span<const std::uint8_t> codes) -> std::optional<std::uint8_t> {
          rows.emplace_back(count, std::vector<std::uint8_t>(codes.begin(), codes.end()));
          if (count == 4) return 4;
          return std::nullopt;
        });
  });
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::vector<std::uint8_t>>>{{1, {0}}, {2, {1, 2}}, {4, {3, 4}}}));
  EXPECT_EQ(chosen, 4);
}

TEST(PanelPieces, NoTimeOptionBodyRecordsThePickAndClosesTheMenu) {
  FrameDriver ui;
  std::optional<std::string> pending = "older";
  bool card_drawn = false;
  bool popup_open_after = true;
  ui.frame(ImVec2(-1, -1), false, [&] {
    ImGui::OpenPopup("picker");
    if (ImGui::BeginPopup("picker")) {
      no_time_option_body<std::string>(
          false, [] { return std::optional<std::string>("renko"); }, pending, [&] { card_drawn = true; }, 0xFF0000FFu);
      ImGui::EndPopup();
    }
  });
  ui.frame(ImVec2(-1, -1), false, [&] { popup_open_after = ImGui::IsPopupOpen("picker"); });
  EXPECT_EQ(pending, "renko") << "the newer pick replaces the older";
  EXPECT_FALSE(card_drawn) << "unavailable: the note instead of the card";
  EXPECT_FALSE(popup_open_after);
}

TEST(PanelPieces, FooterNoteOffersTheLastBasisOnlyWhenUseful) {
  FrameDriver ui;
  for (auto [available, on_no_time, shown] :
       {std::tuple{true, false, true}, {false, false, false}, {true, true, false}}) {
    bool drawn = false;
    ui.in_window(ImVec2(-1, -1), false,
                 [&] { no_time_footer_note("说明", available, 0xFF00FF00u, on_no_time, [&] { drawn = true; }); });
    EXPECT_EQ(drawn, shown);
  }
}

TEST(PanelPieces, CatalogueRightColumnIsAtLeast200Wide) {
  EXPECT_FLOAT_EQ(catalogue_right_width(120), 200);
  EXPECT_FLOAT_EQ(catalogue_right_width(500), 500);
}

}  // namespace
}  // namespace qv::app
