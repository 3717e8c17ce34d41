// The interface's font families in the application's window: the named
// families are baked with the body at the zoom in force, and the heading
// family draws Chinese text with the bold face.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <memory>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "app/app_window_test_support.hpp"
#include "app/fonts/interface_fonts.hpp"
#include "platform/frame_capture.hpp"
#include "platform/window.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTitle = "登录账户 欢迎回来";
constexpr std::uint32_t kWhite = IM_COL32(255, 255, 255, 255);

// The pixels of a rectangle of the frame whose red is above `level`.
long ink(const platform::Image& image, int x0, int y0, int x1, int y1, std::uint32_t level) {
  long n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += (image.pixel(x, y) & 0xFF) > level;
  }
  return n;
}

TEST(InterfaceFontsWindow, HeadingFamilyDrawsWithTheBoldFace) {
  testing::TempDir dir;
  HeadlessAppEnv env(dir.path());
  fs::create_directories(dir.path() / "cache");

  auto window = open_hidden_window(800, 300, IM_COL32(0, 0, 0, 255));
  ASSERT_TRUE(window);
  WindowFrameHost host(*window, 0.25, system_clock());
  App app(host, quiet_app_options(env.switches));
  run_app_frame(*window, app, host);
  window->swap();

  // The families are baked with the body at the zoom the first frame installed.
  const platform::BakedFonts& fonts = app.fonts();
  ImFont* body = fonts.font("proportional", 0);
  ImFont* heading = fonts.font("login-heading", 0);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(heading, nullptr);
  EXPECT_NE(heading, body);
  EXPECT_EQ(ImGui::GetIO().FontDefault, body);
  EXPECT_FLOAT_EQ(heading->FontSize, kBaseFontSizes[0] * app.zoom());
  EXPECT_EQ(fonts.font("zel_script", 0), fonts.font("zel_song", 0));
  ASSERT_NE(fonts.font("zel_script", 0), nullptr);

  // The same title in both families at the baked size, white on black.
  const float size = heading->FontSize;  // as baked
  window->begin_frame();
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddText(body, size, ImVec2(10, 10), kWhite, kTitle.data(), kTitle.data() + kTitle.size());
  list->AddText(heading, size, ImVec2(10, 110), kWhite, kTitle.data(), kTitle.data() + kTitle.size());
  window->end_frame();
  const auto fb = window->framebuffer_size();
  auto frame = platform::capture_framebuffer(fb.width, fb.height);
  ASSERT_TRUE(frame) << frame.error().message;
  EXPECT_GT(ink(*frame, 0, 0, 600, 100, 40), 300) << "the regular title is drawn";
  // Solid pixels: the bold strokes have several times more (182 against 24 here).
  const long regular_ink = ink(*frame, 0, 0, 600, 100, 200);
  const long bold_ink = ink(*frame, 0, 100, 600, 200, 200);
  EXPECT_GT(bold_ink, regular_ink * 3) << "regular " << regular_ink << ", heading " << bold_ink;
}

}  // namespace
}  // namespace qv::app
