// The pane view in the real program window under the test run's X server:
// the footprint demonstration shows one framed pane, a saved 2×2 grid shows
// four, and a gutter dragged with the pointer moves (within its limits)
// while a click moves the focus line.
#include <gtest/gtest.h>

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "app/app_window_test_support.hpp"
#include "app/ui/theme_visuals.hpp"
#include "app/workspace_ui/pane_view.hpp"
#include "platform/frame_capture.hpp"
#include "platform/gpu_quads.hpp"
#include "platform/window.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

struct PaneRgb {
  int r, g, b;
  friend bool operator==(PaneRgb, PaneRgb) = default;
};
PaneRgb pane_rgb(std::uint32_t c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }
bool pane_near(PaneRgb a, PaneRgb b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; }

// A 2×2 grid of candle charts, ids 1 to 4, as a saved state.
nlohmann::json grid_state() {
  auto chart = [](int id, const char* symbol) {
    return nlohmann::json{{"KlineChart",
                           {{"stream_type", {{{"Kline", {{"ticker", std::string("BinanceLinear:") + symbol}, {"timeframe", "M15"}}}}}},
                            {"settings",
                             {{"pane_id", id}, {"tick_multiply", nullptr}, {"visual_config", nullptr},
                              {"selected_basis", nullptr}, {"presentation", nullptr}}},
                            {"link_group", nullptr},
                            {"layout", {{"splits", nlohmann::json::array()}, {"autoscale", nullptr}}},
                            {"kind", "Candles"}}}};
  };
  auto split = [](const char* axis, nlohmann::json a, nlohmann::json b) {
    return nlohmann::json{{"Split", {{"axis", axis}, {"ratio", 0.5}, {"a", std::move(a)}, {"b", std::move(b)}}}};
  };
  nlohmann::json tab = {{"tab_id", "tab-grid"},
                        {"template_name", nullptr},
                        {"dirty", false},
                        {"layout_mode", "grid4"},
                        {"sync_symbol", true},
                        {"sync_crosshair", true},
                        {"sync_time_range", false},
                        {"active_pane_id", nullptr},
                        {"dashboard",
                         {{"pane", split("Vertical", split("Horizontal", chart(1, "BTCUSDT"), chart(2, "ETHUSDT")),
                                         split("Horizontal", chart(3, "SOLUSDT"), chart(4, "XRPUSDT")))},
                          {"popout", nlohmann::json::array()},
                          {"parked", nlohmann::json::array()}}}};
  return nlohmann::json{{"open_tabs", {tab}}, {"active_tab", 0}};
}

// Pointer input the way the window system delivers it: the X pointer is
// warped onto the window and button events are sent to it, so the program
// reads them through its usual backend. Xlib comes with the window library.
class XPointer {
 public:
  explicit XPointer(GLFWwindow* window) : window_(window) {
    warp_ = reinterpret_cast<WarpFn>(dlsym(RTLD_DEFAULT, "XWarpPointer"));
    flush_ = reinterpret_cast<FlushFn>(dlsym(RTLD_DEFAULT, "XFlush"));
    display_ = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "glfwGetX11Display"));
    xwindow_ = reinterpret_cast<unsigned long (*)(GLFWwindow*)>(dlsym(RTLD_DEFAULT, "glfwGetX11Window"));
  }
  bool usable() const { return warp_ && flush_ && display_ && xwindow_; }
  void move(float x, float y) {
    warp_(display_(), 0, xwindow_(window_), 0, 0, 0, 0, static_cast<int>(x), static_cast<int>(y));
    flush_(display_());
    glfwPollEvents();
    ImGui_ImplGlfw_CursorEnterCallback(window_, 1);
  }
  void button(bool down) {
    // The backend's button state: a press counts until the release.
    ImGui_ImplGlfw_MouseButtonCallback(window_, GLFW_MOUSE_BUTTON_LEFT, down ? GLFW_PRESS : GLFW_RELEASE, 0);
    held_ = down;
  }
  bool held() const { return held_; }

 private:
  using WarpFn = int (*)(void*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int);
  using FlushFn = int (*)(void*);
  GLFWwindow* window_;
  WarpFn warp_ = nullptr;
  FlushFn flush_ = nullptr;
  void* (*display_)() = nullptr;
  unsigned long (*xwindow_)(GLFWwindow*) = nullptr;
  bool held_ = false;
};

class PaneViewWindowTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Switches switches = fresh_folder_switches(dir.path());
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<WindowFrameHost> host;
  std::unique_ptr<App> app;

  PaneViewWindowTest() { fs::create_directories(dir.path() / "cache"); }

  void open() {
    window = open_hidden_window(1200, 680);
    if (!window) return;
    host = std::make_unique<WindowFrameHost>(*window, 0.25, system_clock());
    app = std::make_unique<App>(*host, quiet_app_options(switches));
  }

  // Runs `n` frames; the last stays in the back buffer and is read back.
  std::optional<platform::Image> frames(int n, XPointer* pointer = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (i > 0) window->swap();
      if (pointer != nullptr && pointer->held()) pointer->button(true);  // still held this frame
      run_app_frame(*window, *app, *host);
    }
    const auto fb = window->framebuffer_size();
    auto image = platform::capture_framebuffer(fb.width, fb.height);
    EXPECT_TRUE(image);
    if (!image) return std::nullopt;
    return std::move(*image);
  }

  PaneRgb pane_background() const {
    return pane_rgb(platform::straight_alpha(derive_theme_visuals(app->theme().palette).extreme_bg));
  }
  const WorkspaceTab& tab() const { return app->workspace().tabs.at(app->workspace().active_tab); }
};

// Counts the pixels of a box that differ from the pane background: the
// placeholder's centred name.
int text_pixels(const platform::Image& image, int x0, int y0, int x1, int y1, PaneRgb bg) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += pane_near(pane_rgb(image.pixel(x, y)), bg) ? 0 : 1;
  }
  return n;
}

TEST_F(PaneViewWindowTest, FootprintDemoShowsOneFramedPane) {
  switches.fixture = "footprint-demo";
  switches.local = "1";
  open();
  ASSERT_TRUE(app);
  auto image = frames(3);
  ASSERT_TRUE(image);
  ASSERT_EQ(tab().contents->by_path.size(), 1u);
  EXPECT_EQ(tab().contents->by_path.begin()->second.kind, domain::ContentKind::FootprintChart);
  const PaneRgb bg = pane_background();
  // The pane fills the workspace: its background away from the centre …
  EXPECT_TRUE(pane_near(pane_rgb(image->pixel(300, 200)), bg));
  EXPECT_TRUE(pane_near(pane_rgb(image->pixel(900, 500)), bg));
  // … and its kind's name in the middle.
  EXPECT_GT(text_pixels(*image, 500, 300, 700, 380, bg), 30);
}

TEST_F(PaneViewWindowTest, SavedGridShowsFourPanesAndTheGutterDrags) {
  switches.fixture = "empty";
  switches.local = "1";
  fs::create_directories(dir.path() / "data");
  std::ofstream(dir.path() / "data" / "saved-state.json") << grid_state().dump();
  open();
  ASSERT_TRUE(app);
  auto image = frames(3);
  ASSERT_TRUE(image);
  EXPECT_EQ(tab().contents->by_path.size(), 4u);
  const PaneRgb bg = pane_background();
  // Each quadrant shows its placeholder's name around its centre.
  for (auto [cx, cy] : {std::pair{300, 170}, std::pair{900, 170}, std::pair{300, 510}, std::pair{900, 510}}) {
    EXPECT_GT(text_pixels(*image, cx - 80, cy - 40, cx + 80, cy + 40, bg), 30) << cx << "," << cy;
  }

  XPointer pointer(window->handle());
  if (!pointer.usable()) GTEST_SKIP() << "no X pointer control";
  const auto* root = tab().root.as_split();
  ASSERT_NE(root, nullptr);
  // Find the vertical gutter on row 100: the one column in the middle third
  // that is not the pane background.
  int gutter_x = -1;
  for (int x = 400; x < 800 && gutter_x < 0; ++x) {
    if (!pane_near(pane_rgb(image->pixel(x, 100)), bg)) gutter_x = x;
  }
  ASSERT_GT(gutter_x, 0);
  pointer.move(static_cast<float>(gutter_x), 100);
  frames(2);
  pointer.button(true);
  frames(1, &pointer);
  pointer.move(static_cast<float>(gutter_x + 900), 100);  // far past the limit
  frames(2, &pointer);
  pointer.button(false);
  frames(2);
  EXPECT_FLOAT_EQ(tab().root.as_split()->ratio, 0.92f);
  EXPECT_EQ(tab().contents->by_path.size(), 4u) << "a drag keeps every body";

  // A click in the bottom-left pane focuses it.
  pointer.move(200, 600);
  frames(1);
  pointer.button(true);
  frames(1, &pointer);
  pointer.button(false);
  frames(2);
  EXPECT_EQ(tab().focused, (domain::PanePath{0, 1}));
}

}  // namespace
}  // namespace qv::app
