#include "app/shell/text_format.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <ctime>
#include <limits>

#include "platform/headless_imgui.hpp"
#include "platform/scoped_env.hpp"

namespace qv::app {
namespace {

TEST(TextFormatTest, ByteSizes) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1'572'864, "1.5 MB"},
                        Case{1'048'575, "1024.0 KB"}, Case{1'073'741'824, "1.00 GB"},
                        Case{UINT64_MAX, "17179869184.00 GB"}}) {
    EXPECT_EQ(format_byte_size(c.bytes), c.text) << c.bytes;
  }
}

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ::tzset(); }
  void TearDown() override { ::tzset(); }
  platform::ScopedEnv tz{"TZ", "UTC"};
};

TEST_F(LocalTimeTest, LocalMinute) {
  EXPECT_EQ(format_local_minute(0), "1970-01-01 00:00");
  EXPECT_EQ(format_local_minute(-1), "1969-12-31 23:59") << "floored, not truncated";
  EXPECT_EQ(format_local_minute(1'700'000'000'000), "2023-11-14 22:13");
  EXPECT_EQ(format_local_minute(std::numeric_limits<std::int64_t>::max()), "—");
  EXPECT_EQ(format_local_minute(std::numeric_limits<std::int64_t>::min()), "—");
}

TEST_F(LocalTimeTest, AccountRowCaptions) {
  AccessCodeInfo code{.id = "c", .expires_ms = 0, .max_uses = 3, .uses = 5};
  EXPECT_EQ(access_code_usage_captions(code), (std::array<std::string, 2>{"剩余 0 / 3 次", "1970-01-01 00:00 到期"}));
  code.uses = 1;
  code.expires_ms = UINT64_MAX;
  EXPECT_EQ(access_code_usage_captions(code), (std::array<std::string, 2>{"剩余 2 / 3 次", "— 到期"}));
  UserSessionInfo session{.last_seen_ms = 60'000, .expires_ms = 1'700'000'000'000};
  EXPECT_EQ(session_activity_captions(session),
            (std::array<std::string, 2>{"最近 1970-01-01 00:01", "2023-11-14 22:13 到期"}));
}

// The rows draw small labels in the weak text colour, one per line.
TEST_F(LocalTimeTest, RowsDrawTwoWeakLabelsAtTheCaptionSize) {
  platform::HeadlessImGui imgui;
  ImGui::Render();  // close the frame the context began with
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 300));
  ImGui::Begin("rows");
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int vertices_before = list->VtxBuffer.Size;
  const float y0 = ImGui::GetCursorPosY();
  access_code_usage_row(AccessCodeInfo{.id = "c", .expires_ms = 0, .max_uses = 3, .uses = 1});
  const float advanced = ImGui::GetCursorPosY() - y0;
  const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  bool all_weak = list->VtxBuffer.Size > vertices_before;
  for (int i = vertices_before; i < list->VtxBuffer.Size; ++i) all_weak = all_weak && list->VtxBuffer[i].col == weak;
  const float line = ImGui::GetFont()->CalcTextSizeA(10.0f, FLT_MAX, 0.0f, "x").y + ImGui::GetStyle().ItemSpacing.y;
  ImGui::End();
  ImGui::Render();
  EXPECT_TRUE(all_weak);
  EXPECT_FLOAT_EQ(advanced, 2 * line);
  ImGui::NewFrame();  // leave a frame open for the context's teardown
}

}  // namespace
}  // namespace qv::app
