// The price label on a headless ImGui context: its text, box and colours read
// back from the draw list.
#include "renderer/price_label.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace qv::renderer {
namespace {

TEST(PriceLabel, Text) {
  struct Case {
    double price;
    bool has_tick;
    float tick;
    std::string_view want;
  };
  const Case cases[] = {
      {1234.56, false, 0, "1235"},
      {123.45, false, 0, "123.5"},
      {-2.5, false, 0, "-2.50"},
      {0.05, false, 0, "0.0500"},
      {0.00012345, false, 0, "0.000123"},
      {123.456, true, 0.01f, "123.46"},
      {123.456, true, 0.05f, "123.5"},   // log10 -1.3 rounds to -1
      {123.456, true, 1000.f, "100"},    // clamped to 10^2
      {123.456, true, 0.0f, "123.5"},    // no usable tick: by magnitude
      {123.456, true, NAN, "123.5"},
      {123.456, false, 0.01f, "123.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(price_label_text(c.price, c.has_tick, c.tick), c.want) << c.price;
}

class HeadlessImGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }
  ImGuiContext* ctx_ = nullptr;
};

TEST_F(HeadlessImGui, BoxGeometryAndColours) {
  struct Case {
    std::uint32_t background;
    std::uint32_t text;
  };
  const Case cases[] = {
      {IM_COL32(255, 255, 255, 255), IM_COL32(20, 20, 24, 255)},
      {IM_COL32(0, 0, 0, 255), IM_COL32(255, 255, 255, 255)},
      {IM_COL32(30, 90, 200, 255), IM_COL32(255, 255, 255, 255)},
  };
  for (const auto& c : cases) {
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    list._ResetForNewFrame();
    list.Flags = ImDrawListFlags_None;  // no anti-aliased fringe: exact box corners
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    draw_price_label(list, 100.0f, 50.0f, 123.456, true, 0.01f, c.background);

    const ImVec2 text = ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, "123.46");
    float min_x = FLT_MAX, max_x = -FLT_MAX, min_y = FLT_MAX, max_y = -FLT_MAX;
    int text_vertices = 0;
    float text_min_x = FLT_MAX, text_min_y = FLT_MAX;
    for (const ImDrawVert& v : list.VtxBuffer) {
      if (v.col == c.background) {
        min_x = std::min(min_x, v.pos.x);
        max_x = std::max(max_x, v.pos.x);
        min_y = std::min(min_y, v.pos.y);
        max_y = std::max(max_y, v.pos.y);
      } else {
        ++text_vertices;
        EXPECT_EQ(v.col, price_label_text_color(c.background));
        text_min_x = std::min(text_min_x, v.pos.x);
        text_min_y = std::min(text_min_y, v.pos.y);
      }
    }
    EXPECT_FLOAT_EQ(min_x, 102.0f);
    EXPECT_FLOAT_EQ(max_x, 102.0f + text.x + 10.0f);
    EXPECT_FLOAT_EQ(min_y, 50.0f - (text.y + 5.0f) / 2);
    EXPECT_FLOAT_EQ(max_y, 50.0f + (text.y + 5.0f) / 2);
    EXPECT_EQ(text_vertices, 6 * 4);  // one quad per glyph of "123.46"
    // Glyph quads start at the text origin or right/below of it.
    EXPECT_GE(text_min_x, 107.0f);
    EXPECT_GE(text_min_y, min_y + 2.5f);
  }
}

TEST(PriceLabel, TextColourThreshold) {
  EXPECT_EQ(price_label_text_color(IM_COL32(255, 255, 255, 255)), IM_COL32(20, 20, 24, 255));
  EXPECT_EQ(price_label_text_color(IM_COL32(0, 0, 0, 255)), IM_COL32(255, 255, 255, 255));
  // 0.7152 * 224 = 160.2: just above; 0.7152 * 223 = 159.5: just below.
  EXPECT_EQ(price_label_text_color(IM_COL32(0, 224, 0, 255)), IM_COL32(20, 20, 24, 255));
  EXPECT_EQ(price_label_text_color(IM_COL32(0, 223, 0, 255)), IM_COL32(255, 255, 255, 255));
}

}  // namespace
}  // namespace qv::renderer
