// Screenshots of the application's window under the X server of the test
// run: asked for in one frame, saved as PNG files when they arrive with the
// next one, and reported as notices in the order of their events.
#include <gtest/gtest.h>

#include <imgui.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "app/app_window_test_support.hpp"
#include "app/frame/screenshot.hpp"
#include "app/ui/theme_visuals.hpp"
#include "platform/gpu_quads.hpp"
#include "platform/window.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using platform::PointRect;
using platform::ScreenshotEvent;
using platform::ScreenshotRequest;

constexpr std::string_view kSaved = "已截图 · ";

// The window's host, with extra screenshot events placed before the
// window's own.
class HostWithEvents final : public FrameHost {
 public:
  explicit HostWithEvents(WindowFrameHost& inner) : inner_(inner) {}
  bool minimized() const override { return inner_.minimized(); }
  bool focused() const override { return inner_.focused(); }
  std::optional<MonitorPoints> monitor_points(float zoom) const override { return inner_.monitor_points(zoom); }
  void request_repaint_after(std::chrono::milliseconds delay) override { inner_.request_repaint_after(delay); }
  void focus_window() override { inner_.focus_window(); }
  void close_window() override { inner_.close_window(); }
  std::function<void()> waker() const override { return inner_.waker(); }
  void request_screenshot(std::optional<ScreenshotRequest> request) override { inner_.request_screenshot(request); }
  std::span<const ScreenshotEvent> screenshot_events() const override {
    events_ = extra;
    for (const ScreenshotEvent& e : inner_.screenshot_events()) events_.push_back(e);
    return events_;
  }
  std::vector<ScreenshotEvent> extra;

 private:
  WindowFrameHost& inner_;
  mutable std::vector<ScreenshotEvent> events_;
};

struct Png {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Png read_png(const fs::path& path) {
  Png png;
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
  if (data == nullptr) return png;
  png.rgba.assign(data, data + std::size_t(png.width) * std::size_t(png.height) * 4);
  stbi_image_free(data);
  return png;
}

// The saved path of a success notice.
std::optional<fs::path> saved_path(const renderer::Toast& notice) {
  if (notice.kind != NoticeKind::Success || !notice.text.starts_with(kSaved)) return std::nullopt;
  return fs::path(notice.text.substr(kSaved.size()));
}

// An App in local mode in a hidden 1200 × 680 window; screenshots go to the
// data directory's "screenshots" folder (no pictures folder in HOME).
class AppScreenshotTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  HeadlessAppEnv env{dir.path()};
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<WindowFrameHost> window_host;
  std::unique_ptr<HostWithEvents> host;
  std::unique_ptr<App> app;

  void SetUp() override {
    env.switches.home = (dir.path() / "home").string();
    env.switches.xdg_config_home = (dir.path() / "config").string();
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "cache");
    window = open_hidden_window(1200, 680);
    ASSERT_TRUE(window);
    window_host = std::make_unique<WindowFrameHost>(*window, 0.25, system_clock());
    host = std::make_unique<HostWithEvents>(*window_host);
    app = std::make_unique<App>(*host, quiet_app_options(env.switches));
    frame();
  }

  void frame() {
    run_app_frame(*window, *app, *host);
    window->swap();
  }

  fs::path folder() const { return dir.path() / "data" / "screenshots" / "quorvane"; }
  std::string expected_prefix() const {
    return screenshot_file_name(screenshot_name_stem_for(app->workspace().active_root())) + "-";
  }
};

TEST_F(AppScreenshotTest, PendingAreaIsSavedInTheNextFrame) {
  const std::size_t notices_before = app->notices().size();
  app->request_screenshot(*host, PointRect{100, 100, 150, 130});
  EXPECT_TRUE(app->chrome().screenshot_pending);
  frame();  // drawn and captured
  EXPECT_EQ(app->notices().size(), notices_before) << "the image arrives with the next frame";
  EXPECT_TRUE(app->chrome().screenshot_pending);
  frame();
  EXPECT_FALSE(app->chrome().screenshot_pending);
  ASSERT_EQ(app->notices().size(), notices_before + 1);
  const auto path = saved_path(app->notices().back());
  ASSERT_TRUE(path) << app->notices().back().text;
  EXPECT_EQ(path->parent_path(), folder());
  EXPECT_TRUE(path->filename().string().starts_with(expected_prefix())) << *path;

  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
  const Png png = read_png(*path);
  ASSERT_EQ(png.width, int(50 * ppp));
  ASSERT_EQ(png.height, int(30 * ppp));
  // Inside the workspace's pane, away from its edges: the pane background.
  const std::uint32_t background =
      platform::straight_alpha(derive_theme_visuals(app->theme().palette).extreme_bg);
  for (int channel = 0; channel < 3; ++channel) {
    const int want = int((background >> (8 * channel)) & 0xFF);
    EXPECT_NEAR(png.rgba[std::size_t(channel)], want, 1) << channel;
    EXPECT_NEAR(png.rgba[png.rgba.size() - 4 + std::size_t(channel)], want, 1) << channel;
  }
  EXPECT_EQ(png.rgba[3], 255);
}

// Two screenshots of one frame: two notices in the order of their events,
// each file cut as its own request says.
TEST_F(AppScreenshotTest, TwoScreenshotsInOneFrameGiveTwoNoticesInOrder) {
  const std::size_t before = app->notices().size();
  host->request_screenshot(ScreenshotRequest{PointRect{0, 0, 20, 10}});
  host->request_screenshot(ScreenshotRequest{});
  frame();
  frame();
  ASSERT_EQ(app->notices().size(), before + 2);
  const auto first = saved_path(app->notices()[before]);
  const auto second = saved_path(app->notices()[before + 1]);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
  EXPECT_EQ(read_png(*first).width, int(20 * ppp));
  const auto fb = window->framebuffer_size();
  const Png whole = read_png(*second);
  EXPECT_EQ(whole.width, fb.width);
  EXPECT_EQ(whole.height, fb.height);
}

// One failed save and one success: one error notice and one success notice,
// in event order.
TEST_F(AppScreenshotTest, AFailedSaveDoesNotStopTheNext) {
  const std::size_t before = app->notices().size();
  host->request_screenshot(std::nullopt);
  frame();
  host->extra.push_back({platform::Image{}, ScreenshotRequest{}});
  frame();
  host->extra.clear();
  ASSERT_EQ(app->notices().size(), before + 2);
  EXPECT_EQ(app->notices()[before].kind, NoticeKind::Error);
  EXPECT_EQ(app->notices()[before].text, "截图像素为空");
  const auto path = saved_path(app->notices()[before + 1]);
  ASSERT_TRUE(path) << app->notices()[before + 1].text;
  EXPECT_TRUE(fs::exists(*path));
  frame();
  EXPECT_EQ(app->notices().size(), before + 2) << "nothing arrives twice";
}

// A notice is drawn at the top right of the window: a later screenshot of
// the whole window shows the success card's badge there and nowhere on the
// left.
TEST_F(AppScreenshotTest, TheNoticeShowsAtTheTopRight) {
  host->request_screenshot(ScreenshotRequest{});
  frame();
  frame();
  ASSERT_FALSE(app->notices().empty());
  frame();  // a new floating layer is sized in its first frame and shown from the next
  frame();
  host->request_screenshot(ScreenshotRequest{});
  frame();
  frame();
  const auto path = saved_path(app->notices().back());
  ASSERT_TRUE(path) << app->notices().back().text;
  const Png png = read_png(*path);
  ASSERT_GT(png.width, 0);
  const std::uint32_t badge =
      renderer::notice_palette(app->chrome().theme_memory.visuals, renderer::ToastKind::Success).fill;
  auto badge_pixels = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, png.height); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, png.width); ++x) {
        const std::uint8_t* p = &png.rgba[(std::size_t(y) * std::size_t(png.width) + std::size_t(x)) * 4];
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(int(p[c]) - int((badge >> (8 * c)) & 0xFF)) <= 2;
        n += same ? 1 : 0;
      }
    }
    return n;
  };
  const float ppp = float(png.width) / 1200.0f;
  const int top = int(12 * ppp), bottom = int(80 * ppp);
  const int right_edge = png.width - int(16 * ppp);
  EXPECT_GT(badge_pixels(right_edge - int(380 * ppp), right_edge, top, bottom), int(200 * ppp * ppp))
      << "the badge of the card at the top right";
  EXPECT_EQ(badge_pixels(0, png.width / 2, top, bottom), 0) << "nothing of it on the left";
}

}  // namespace
}  // namespace qv::app
