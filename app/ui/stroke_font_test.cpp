// The stroke font's measuring and painting.
#include "app/ui/stroke_font.hpp"

#include <gtest/gtest.h>

#include "platform/headless_imgui.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

TEST(StrokeFont, Measuring) {
  const TextMetrics ten = text_advance_widths("10", 20);
  EXPECT_FLOAT_EQ(ten.width, 21.8f);
  EXPECT_FLOAT_EQ(ten.height, 21.6f);
  const TextMetrics mixed = text_advance_widths("a 中", 10);
  ASSERT_EQ(mixed.advances.size(), 3u);
  EXPECT_FLOAT_EQ(mixed.advances[0], 6.8f);
  EXPECT_FLOAT_EQ(mixed.advances[1], 3.2f) << "a blank";
  EXPECT_FLOAT_EQ(mixed.advances[2], 5.5f) << "no glyph";
  EXPECT_FLOAT_EQ(mixed.width, 6.8f + 3.2f + 5.5f + 2 * 1.1f);
  EXPECT_EQ(stroke_glyph(U'D'), nullptr) << "upper-case letters without an entry have no glyph";
  EXPECT_EQ(stroke_glyph(U'I')->strokes.data(), stroke_glyph(U'l')->strokes.data()) << "one glyph for 1, I and l";
}

TEST(StrokeFont, GlyphTableMatchesAdvancesAndStrokeCounts) {
  struct Case {
    char32_t c;
    float advance;
    std::size_t strokes;
  };
  const Case cases[] = {{U'-', 0.48f, 1}, {U'0', 0.66f, 2}, {U'2', 0.62f, 3}, {U'M', 0.92f, 4}, {U'm', 1.02f, 5},
                        {U'i', 0.32f, 2}, {U'L', 0.58f, 2}, {U'u', 0.64f, 3}, {U'y', 0.70f, 2}, {U'_', 0.56f, 1}};
  for (const Case& c : cases) {
    const StrokeGlyph* g = stroke_glyph(c.c);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->advance, c.advance);
    EXPECT_EQ(g->strokes.size(), c.strokes);
  }
  EXPECT_EQ(arc_pieces(70, 290), 25);
  EXPECT_EQ(arc_pieces(-58, 58), 13);
  EXPECT_EQ(arc_pieces(0, 20), 6);
  EXPECT_EQ(arc_pieces(0, 360), 28);
  EXPECT_EQ(arc_pieces(300, 10), 8) << "an end below the start adds a turn";
}

TEST(StrokeFont, PaintsOnlyVisibleText) {
  platform::HeadlessImGui imgui;
  ImGui::Begin("w");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  struct Case {
    float size;
    std::uint32_t color;
    bool paints;
  };
  const Case cases[] = {
      {20, renderer::rgba(255, 255, 255), true}, {3, renderer::rgba(255, 255, 255), false}, {20, 0, false}};
  for (const Case& c : cases) {
    const int before = dl->VtxBuffer.Size;
    const ImVec2 size = fit_text_to_width(dl, ImVec2(10, 10), "10", c.size, c.color);
    EXPECT_EQ(dl->VtxBuffer.Size > before, c.paints) << c.size;
    EXPECT_FLOAT_EQ(size.x, 1.09f * c.size) << "measured either way";
  }
  ImGui::End();
}

}  // namespace
}  // namespace qv::app
