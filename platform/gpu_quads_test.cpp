// The ImDrawList path of the quads and the colour conversion, on a headless
// ImGui context. The GL path is checked with pixels in display_gui_test.cpp.
#include "platform/gpu_quads.hpp"
#include "platform/headless_imgui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qv::platform {
namespace {

TEST(StraightAlpha, UndoesPremultiplication) {
  struct Case {
    std::uint32_t premultiplied, straight;
  };
  const Case cases[] = {
      {IM_COL32(10, 20, 30, 255), IM_COL32(10, 20, 30, 255)},  // opaque: unchanged
      {IM_COL32(0, 0, 0, 0), 0},
      {IM_COL32(40, 40, 40, 0), 0},  // additive light: not drawable
      {IM_COL32(128, 0, 64, 128), IM_COL32(255, 0, 128, 128)},
      {IM_COL32(1, 1, 2, 3), IM_COL32(85, 85, 170, 3)},      // rounds to nearest
      {IM_COL32(200, 0, 0, 100), IM_COL32(255, 0, 0, 100)},  // invalid input clamps
  };
  for (const Case& c : cases)
    EXPECT_EQ(straight_alpha(c.premultiplied), c.straight) << std::hex << c.premultiplied;
}

class HeadlessImGui : public ::testing::Test {
 protected:
  qv::platform::HeadlessImGui imgui_;
};

TEST_F(HeadlessImGui, TwoDimensionalPathDrawsVisibleQuadsInStraightAlpha) {
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Quad> quads;
  // More quads than one 16-bit index range holds (65,536 / 4 = 16,384).
  for (int i = 0; i < 20000; ++i) {
    float x = static_cast<float>(i % 200) * 4.0f, y = static_cast<float>(i / 200) * 4.0f;
    quads.push_back({x, y, x + 4, y + 4, IM_COL32(0, 0, 128, 128)});
  }
  const std::size_t visible = quads.size();
  quads.push_back({10, 10, 20, 20, 0});                           // transparent
  quads.push_back({10, 10, 10, 20, IM_COL32(255, 0, 0, 255)});    // empty
  quads.push_back({nan, 10, 20, 20, IM_COL32(255, 0, 0, 255)});   // not a rectangle
  quads.push_back({900, 10, 950, 20, IM_COL32(255, 0, 0, 255)});  // outside the clip rect
  draw_quads_2d(list, quads);
  ImGui::Render();

  EXPECT_EQ(list.VtxBuffer.Size, static_cast<int>(visible * 4));
  EXPECT_EQ(list.IdxBuffer.Size, static_cast<int>(visible * 6));
  for (const ImDrawVert& v : list.VtxBuffer) ASSERT_EQ(v.col, IM_COL32(0, 0, 255, 128));
  // Every command's indices stay inside 16 bits and inside the vertex buffer.
  int elements = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
      const unsigned int index = list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
      ASSERT_LT(cmd.VtxOffset + index, static_cast<unsigned int>(list.VtxBuffer.Size));
    }
    elements += static_cast<int>(cmd.ElemCount);
  }
  EXPECT_EQ(elements, list.IdxBuffer.Size);
  EXPECT_GT(list.CmdBuffer.Size, 1) << "vertices beyond 65,536 need a new command";
}

}  // namespace
}  // namespace qv::platform
