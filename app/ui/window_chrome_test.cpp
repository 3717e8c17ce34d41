// Window chrome against a recording viewport.
#include "app/ui/window_chrome.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stb_image_write.h>

#include <filesystem>

#include "renderer/ui/frame_driver_test_support.hpp"
#include "testing/temp_dir.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

class RecordingViewport : public ViewportCommands {
 public:
  std::vector<std::string> sent;
  int repaints = 0;
  void close() override { sent.push_back("close"); }
  void set_minimized(bool m) override { sent.push_back(fmt::format("minimized {}", m)); }
  void set_maximized(bool m) override { sent.push_back(fmt::format("maximized {}", m)); }
  void start_drag() override { sent.push_back("drag"); }
  void begin_resize(ResizeDirection d) override { sent.push_back(fmt::format("resize {}", static_cast<int>(d))); }
  void set_outer_position(ImVec2 p) override { sent.push_back(fmt::format("position {} {}", p.x, p.y)); }
  void set_inner_size(ImVec2 s) override { sent.push_back(fmt::format("size {} {}", s.x, s.y)); }
  void request_repaint() override { ++repaints; }
};

TEST(CompactWindow, PlacementInWorkAreas) {
  struct Case {
    WorkArea area;
    ImVec2 pos, size;
  };
  const Case cases[] = {
      {{ImVec2(0, 0), ImVec2(1920, 1080)}, ImVec2(448, 220), ImVec2(1024, 640)},
      {{ImVec2(0, 0), ImVec2(900, 600)}, ImVec2(12, 12), ImVec2(876, 576)},
      {{ImVec2(0, 0), ImVec2(600, 400)}, ImVec2(0, 0), ImVec2(640, 480)},
      {{ImVec2(100, 50), ImVec2(NAN, 1080)}, ImVec2(100, 270), ImVec2(640, 640)},
  };
  for (const Case& c : cases) {
    const CompactPlacement p = compact_window_placement(c.area);
    EXPECT_FLOAT_EQ(p.position.x, c.pos.x);
    EXPECT_FLOAT_EQ(p.position.y, c.pos.y);
    EXPECT_FLOAT_EQ(p.size.x, c.size.x);
    EXPECT_FLOAT_EQ(p.size.y, c.size.y);
  }
}

TEST(CompactWindow, WorkAreaFromTheMonitorInNativePixels) {
  ViewportInfo info;
  info.outer = ViewportRect{ImVec2(100, 100), ImVec2(500, 400)};
  info.native_pixels_per_point = 1.5f;
  int asked_x = 0, asked_y = 0;
  const MonitorWorkArea monitors = [&](int x, int y) -> std::optional<PixelRect> {
    asked_x = x;
    asked_y = y;
    return PixelRect{0, 40, 1920, 1080};
  };
  const WorkArea a = compact_work_area(info, monitors);
  EXPECT_EQ(asked_x, 450);
  EXPECT_EQ(asked_y, 375);
  EXPECT_FLOAT_EQ(a.size.x, 1280);
  EXPECT_NEAR(a.size.y, 693.33f, 0.01f);
  EXPECT_NEAR(a.origin.y, 26.67f, 0.01f);
  // No monitor answer: the monitor-sized cell holding the centre.
  info.monitor_size = ImVec2(1000, 800);
  info.outer = ViewportRect{ImVec2(1100, 100), ImVec2(1300, 300)};
  const WorkArea cell = compact_work_area(info, {});
  EXPECT_FLOAT_EQ(cell.origin.x, 1000);
  EXPECT_FLOAT_EQ(cell.origin.y, 0);
  EXPECT_FLOAT_EQ(compact_work_area(ViewportInfo{}, {}).size.x, 1440);
}

TEST(CompactWindow, EdgeTriggeredEnterAndLeave) {
  renderer::TempMemory mem;
  RecordingViewport vp;
  ViewportInfo info;
  info.inner = ViewportRect{ImVec2(10, 20), ImVec2(510, 420)};  // 500 × 400
  info.outer = ViewportRect{ImVec2(5, 5), ImVec2(515, 425)};
  info.monitor_size = ImVec2(1920, 1080);
  sync_compact_window(mem, info, vp, {}, false);
  EXPECT_TRUE(vp.sent.empty()) << "first frame without the request";
  EXPECT_EQ(vp.repaints, 0);
  sync_compact_window(mem, info, vp, {}, true);
  EXPECT_EQ(vp.sent, (std::vector<std::string>{"maximized false", "position 448 220", "size 1024 640"}));
  vp.sent.clear();
  sync_compact_window(mem, info, vp, {}, true);
  EXPECT_TRUE(vp.sent.empty()) << "nothing while the request stays";
  sync_compact_window(mem, info, vp, {}, false);
  EXPECT_EQ(vp.sent, (std::vector<std::string>{"maximized false", "position 5 5", "size 640 480"}));
  // A window that was maximised comes back maximised, without geometry.
  vp.sent.clear();
  info.maximized = true;
  sync_compact_window(mem, info, vp, {}, true);
  vp.sent.clear();
  sync_compact_window(mem, info, vp, {}, false);
  EXPECT_EQ(vp.sent, (std::vector<std::string>{"maximized false", "maximized true"}));
}

TEST(ResizeGrips, ZonesOfA1000By800Window) {
  using D = ResizeDirection;
  const std::pair<ImVec2, std::optional<D>> cases[] = {
      {ImVec2(0, 0), D::NorthWest},      {ImVec2(14, 0), D::NorthWest},    {ImVec2(14.5f, 0), D::North},
      {ImVec2(0, 14.5f), D::West},       {ImVec2(986, 3), D::NorthEast},   {ImVec2(500, 797), D::South},
      {ImVec2(995, 500), D::East},       {ImVec2(500, 500), std::nullopt}, {ImVec2(1002, 500), std::nullopt},
      {ImVec2(1000, 800), D::SouthEast}, {ImVec2(3, 790), D::SouthWest},
  };
  for (auto [p, d] : cases) {
    EXPECT_EQ(resize_grip_direction(ImVec2(0, 0), ImVec2(1000, 800), p), d) << p.x << "," << p.y;
  }
  EXPECT_EQ(resize_cursor(D::SouthWest), ImGuiMouseCursor_ResizeNESW);
}

TEST(ResizeGrips, PressBeginsTheResizeUnlessMaximised) {
  for (bool maximized : {false, true}) {
    renderer::testing::FrameDriver ui(1000, 800);
    RecordingViewport vp;
    ViewportInfo info;
    info.maximized = maximized;
    auto draw = [&] { window_resize_grips(info, ImVec2(0, 0), ImVec2(1000, 800), vp); };
    ui.frame(ImVec2(500, 797), false, draw);
    ui.frame(ImVec2(500, 797), true, draw);
    if (maximized) {
      EXPECT_TRUE(vp.sent.empty());
    } else {
      EXPECT_EQ(vp.sent, (std::vector<std::string>{"resize 1"}));
      EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeNS);
    }
  }
}

TEST(CaptionButtons, RestoreWhenMaximised) {
  renderer::testing::FrameDriver ui;
  RecordingViewport vp;
  ViewportInfo info;
  info.maximized = true;
  ImVec2 middle;
  auto draw = [&] {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    caption_buttons(info, vp);
    middle = ImVec2(start.x + 32 + 16, start.y + 13);
  };
  ui.in_window(ImVec2(-1, -1), false, draw);
  ui.click_in_window(middle, draw);
  EXPECT_EQ(vp.sent, (std::vector<std::string>{"maximized false"}));
}

class FakeShape : public WindowShape {
 public:
  std::optional<std::pair<int, int>> size{{800, 600}};
  bool corners_ok = false;
  int dpi_value = 144;
  std::vector<std::string> calls;
  std::optional<std::pair<int, int>> client_size(std::uintptr_t) override { return size; }
  bool request_round_corners(std::uintptr_t w) override {
    calls.push_back(fmt::format("corners {}", w));
    return corners_ok;
  }
  int dpi(std::uintptr_t) override { return dpi_value; }
  void set_region(std::uintptr_t, int w, int h, int e) override {
    calls.push_back(fmt::format("region {} {} {}", w, h, e));
  }
};

TEST(WindowRegion, ChangesOnlyWhenSomethingChanged) {
  EXPECT_EQ(region_ellipse(144), 36);
  EXPECT_EQ(region_ellipse(96), 24);
  EXPECT_EQ(region_ellipse(72), 24);
  WindowRegionCache cache;
  FakeShape shape;
  apply_window_region(cache, shape, 7, false, false);
  EXPECT_EQ(shape.calls, (std::vector<std::string>{"corners 7", "region 801 601 36"}));
  shape.calls.clear();
  apply_window_region(cache, shape, 7, false, false);
  EXPECT_TRUE(shape.calls.empty()) << "same size, nothing sent";
  apply_window_region(cache, shape, 7, true, false);
  apply_window_region(cache, shape, 7, true, false);
  EXPECT_EQ(shape.calls, (std::vector<std::string>{"region 0 0 0"})) << "removed once while resizing";
  shape.calls.clear();
  apply_window_region(cache, shape, 9, false, true);
  EXPECT_EQ(shape.calls, (std::vector<std::string>{"corners 9", "region 0 0 0"})) << "a new window asks again";
  shape.size.reset();
  shape.calls.clear();
  apply_window_region(cache, shape, 9, false, false);
  EXPECT_TRUE(shape.calls.empty()) << "no client size: no change";
}

TEST(BrandLogo, SizesAndColours) {
  EXPECT_FLOAT_EQ(wordmark_font_size(32), 23.04f);
  EXPECT_FLOAT_EQ(wordmark_font_size(10), 14);
  EXPECT_FLOAT_EQ(wordmark_font_size(50), 28);
  EXPECT_FLOAT_EQ(brand_image_scale(32, 20), 1.6f);
  EXPECT_FLOAT_EQ(brand_image_scale(32, 10), 2.4f);
  const float white[4] = {1, 1, 1, 1};
  EXPECT_EQ(wordmark_color(white, 1), renderer::rgba(255, 255, 255, 255));
  EXPECT_EQ(wordmark_color(white, 0), 0u);
  EXPECT_EQ(wordmark_color(white, 0.5f), renderer::rgba(128, 128, 128, 128));
}

class LogoTexture : public TextureHandle {
 public:
  LogoTexture(int w, int h) : w_(w), h_(h) {}
  ImTextureID id() const override { return reinterpret_cast<ImTextureID>(1); }
  ImVec2 size() const override { return ImVec2(static_cast<float>(w_), static_cast<float>(h_)); }

 private:
  int w_, h_;
};

TEST(BrandLogo, ImageModeLoadsOncePerPathAndShowsAnErrorForBadFiles) {
  renderer::testing::FrameDriver ui;
  BrandLogoCache cache;
  BrandLogoSettings s;
  s.mode = BrandLogoMode::Image;
  s.image_path = "  /nonexistent/logo.png ";
  int uploads = 0;
  const TextureUpload upload = [&](std::string_view, int w, int h, const unsigned char*) {
    ++uploads;
    return std::make_unique<LogoTexture>(w, h);
  };
  int marks = 0;
  auto paint = [&](ImDrawList*, ImVec2, ImVec2) { ++marks; };
  for (int i = 0; i < 2; ++i) ui.in_window(ImVec2(-1, -1), false, [&] { brand_logo(cache, s, 32, paint, upload); });
  EXPECT_EQ(cache.loaded_path, "/nonexistent/logo.png");
  EXPECT_EQ(cache.error, "无法加载图片");
  EXPECT_EQ(uploads, 0);
  s.image_path = "   ";
  ui.in_window(ImVec2(-1, -1), false, [&] { brand_logo(cache, s, 32, paint, upload); });
  EXPECT_EQ(marks, 1) << "a blank path shows the built-in mark";
  s.mode = BrandLogoMode::Text;
  ui.in_window(ImVec2(-1, -1), false, [&] { brand_logo(cache, s, 32, paint, upload); });
  EXPECT_TRUE(cache.loaded_path.empty()) << "text mode forgets the loaded image";
}

TEST(BrandLogo, ImageIsLoadedOncePerPathAndScaledToTheHeight) {
  renderer::testing::FrameDriver ui;
  qv::testing::TempDir dir;
  const fs::path file = dir.path() / "logo.png";
  std::vector<std::uint8_t> rgba(100 * 20 * 4, 255);
  ASSERT_NE(stbi_write_png(file.c_str(), 100, 20, 4, rgba.data(), 100 * 4), 0);
  BrandLogoCache cache;
  BrandLogoSettings s;
  s.mode = BrandLogoMode::Image;
  s.image_path = file.string();
  std::vector<std::string> names;
  const TextureUpload upload = [&](std::string_view name, int w, int h, const unsigned char*) {
    names.emplace_back(name);
    return std::make_unique<LogoTexture>(w, h);
  };
  ImVec2 shown;
  for (int i = 0; i < 3; ++i) {
    ui.in_window(ImVec2(-1, -1), false, [&] {
      brand_logo(cache, s, 32, {}, upload);
      shown = ImGui::GetItemRectSize();
    });
  }
  EXPECT_EQ(names, (std::vector<std::string>{"brand_logo::" + file.string()}));
  EXPECT_FLOAT_EQ(shown.x, 160);
  EXPECT_FLOAT_EQ(shown.y, 32);
  EXPECT_FALSE(cache.error);
}

}  // namespace
}  // namespace qv::app
