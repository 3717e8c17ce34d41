// The display stack end to end under Xvfb: a window, the CJK + icon fonts,
// 10,000 instanced GPU quads, and the frame read back as pixels and PNG.
#include "base/switches.hpp"
#include "platform/fonts.hpp"
#include "platform/frame_capture.hpp"
#include "platform/gpu_quads.hpp"
#include "platform/window.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qv::platform {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr std::uint32_t kBackground = IM_COL32(16, 16, 16, 255);

// 100 × 100 cells of 4 px; the colour depends on both indices, so a flipped or
// mirrored frame shows.
constexpr int kCells = 100;
constexpr float kCell = 4.0f;
const ImVec2 kGpuOrigin(20, 20);
const ImVec2 kFallbackOrigin(460, 20);

std::uint32_t cell_color(int column, int row) {
  switch ((column + 2 * row) % 4) {
    case 0:
      return IM_COL32(255, 0, 0, 255);
    case 1:
      return IM_COL32(0, 255, 0, 255);
    case 2:
      return IM_COL32(0, 0, 255, 255);
    default:
      return IM_COL32(128, 128, 128, 128);  // premultiplied half white
  }
}

// The cell colour over the background: premultiplied "over".
std::uint32_t expected_pixel(int column, int row) {
  std::uint32_t c = cell_color(column, row), out = 0;
  const unsigned a = c >> 24;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned src = (c >> shift) & 0xFF, dst = (kBackground >> shift) & 0xFF;
    out |= std::min(255u, src + (dst * (255 - a) + 127) / 255) << shift;
  }
  return out | 0xFF000000u;
}

std::vector<Quad> grid(ImVec2 origin) {
  std::vector<Quad> quads;
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      const float x = origin.x + static_cast<float>(column) * kCell;
      const float y = origin.y + static_cast<float>(row) * kCell;
      quads.push_back({x, y, x + kCell, y + kCell, cell_color(column, row)});
    }
  }
  return quads;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

int pixels_unlike(const Image& image, std::uint32_t color, ImVec2 min, ImVec2 max) {
  int n = 0;
  for (int y = static_cast<int>(min.y); y < static_cast<int>(max.y); ++y) {
    for (int x = static_cast<int>(min.x); x < static_cast<int>(max.x); ++x)
      n += !near(image.pixel(x, y), color);
  }
  return n;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions options;
    options.title = "显示测试";
    options.width = kWidth;
    options.height = kHeight;
    options.visible = false;
    options.clear_color = kBackground;
    auto created = Window::create(options);
    ASSERT_TRUE(created) << created.error().message;
    window_ = std::move(*created);
  }
  std::unique_ptr<Window> window_;
};

TEST_F(Display, RendersChineseTextIconsAndTenThousandGpuQuads) {
  ASSERT_EQ(window_->framebuffer_size(), (FramebufferSize{kWidth, kHeight}));
  EXPECT_GT(window_->content_scale().x, 0.0f);

  const float sizes[] = {18.0f, 32.0f};
  auto fonts = build_ui_fonts(window_->font_atlas(), sizes);
  ASSERT_TRUE(fonts) << fonts.error().message;
  ImFont* big = (*fonts)[1];
  ASSERT_NE(big->FindGlyphNoFallback(static_cast<ImWchar>(icons::kChartLine)), nullptr);
  ASSERT_NE(big->FindGlyphNoFallback(static_cast<ImWchar>(U'沪')), nullptr);

  auto gpu = GpuQuads::create(*window_);
  ASSERT_TRUE(gpu) << gpu.error().message;
  const std::vector<Quad> quads = grid(kGpuOrigin);
  ASSERT_EQ(quads.size(), 10000u);
  gpu->upload(quads);
  EXPECT_EQ(gpu->size(), 10000u);
  auto clipped = GpuQuads::create(*window_);
  ASSERT_TRUE(clipped);
  const Quad yellow{20, 450, 220, 550, IM_COL32(255, 255, 0, 255)};
  clipped->upload({&yellow, 1});

  const ImVec2 text_pos(460, 450), icon_pos(460, 520);
  const std::string icon = std::string(icon_text(icons::kChartLine).view());
  window_->begin_frame();
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  gpu->draw(list, window_->frame_arena());
  // Only the left half of the yellow quad lies inside the clip rectangle.
  list.PushClipRect(ImVec2(20, 450), ImVec2(120, 550));
  clipped->draw(list, window_->frame_arena());
  list.PopClipRect();
  // ImGui drawing after the callbacks must find its render state restored.
  list.AddRectFilled(ImVec2(260, 450), ImVec2(360, 550), IM_COL32(255, 0, 255, 255));
  draw_quads_2d(list, grid(kFallbackOrigin));
  list.AddText(big, 32.0f, text_pos, IM_COL32_WHITE, kCjkProbeText.data(),
               kCjkProbeText.data() + kCjkProbeText.size());
  list.AddText(big, 32.0f, icon_pos, IM_COL32_WHITE, icon.c_str());
  EXPECT_EQ(window_->frame_arena().size(), 2u);
  window_->end_frame();
  EXPECT_EQ(window_->frame_arena().size(), 0u) << "callback records are freed after rendering";

  auto frame = capture_framebuffer(kWidth, kHeight);
  window_->swap();
  ASSERT_TRUE(frame) << frame.error().message;
  ASSERT_EQ(frame->width, kWidth);
  ASSERT_EQ(frame->height, kHeight);

  // Every cell of both quad paths has its colour; the GPU path blends as
  // premultiplied alpha (straight-alpha blending would darken the half white).
  int wrong_gpu = 0, wrong_fallback = 0;
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      const int dx = static_cast<int>(static_cast<float>(column) * kCell + kCell / 2);
      const int dy = static_cast<int>(static_cast<float>(row) * kCell + kCell / 2);
      const std::uint32_t want = expected_pixel(column, row);
      wrong_gpu += !near(
          frame->pixel(static_cast<int>(kGpuOrigin.x) + dx, static_cast<int>(kGpuOrigin.y) + dy),
          want);
      wrong_fallback += !near(frame->pixel(static_cast<int>(kFallbackOrigin.x) + dx,
                                           static_cast<int>(kFallbackOrigin.y) + dy),
                              want);
    }
  }
  EXPECT_EQ(wrong_gpu, 0);
  EXPECT_EQ(wrong_fallback, 0);
  // The quads cover exactly their region: corners inside, neighbours outside.
  EXPECT_TRUE(near(frame->pixel(20, 20), expected_pixel(0, 0)));
  EXPECT_TRUE(near(frame->pixel(419, 419), expected_pixel(99, 99)));
  EXPECT_TRUE(near(frame->pixel(19, 200), kBackground));
  EXPECT_TRUE(near(frame->pixel(420, 200), kBackground));
  EXPECT_TRUE(near(frame->pixel(200, 19), kBackground));
  EXPECT_TRUE(near(frame->pixel(200, 420), kBackground));

  EXPECT_EQ(pixels_unlike(*frame, IM_COL32(255, 255, 0, 255), ImVec2(22, 452), ImVec2(118, 548)),
            0);
  EXPECT_EQ(pixels_unlike(*frame, kBackground, ImVec2(122, 452), ImVec2(218, 548)), 0)
      << "clip rect ignored";
  EXPECT_EQ(pixels_unlike(*frame, IM_COL32(255, 0, 255, 255), ImVec2(262, 452), ImVec2(358, 548)),
            0);

  const ImVec2 text_size = big->CalcTextSizeA(32.0f, 1e9f, 0.0f, kCjkProbeText.data(),
                                              kCjkProbeText.data() + kCjkProbeText.size());
  const int text_ink = pixels_unlike(*frame, kBackground, text_pos,
                                     ImVec2(text_pos.x + text_size.x, text_pos.y + text_size.y));
  EXPECT_GT(text_ink, static_cast<int>(text_size.x * text_size.y) / 20);
  const int icon_ink =
      pixels_unlike(*frame, kBackground, icon_pos, ImVec2(icon_pos.x + 32, icon_pos.y + 32));
  EXPECT_GT(icon_ink, 30);

  qv::testing::TempDir dir;
  const auto png = dir.path() / "frame.png";
  ASSERT_TRUE(write_png(*frame, png));
  int w = 0, h = 0, channels = 0;
  stbi_uc* decoded = stbi_load(png.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_TRUE(std::equal(frame->rgba.begin(), frame->rgba.end(), decoded));
  stbi_image_free(decoded);
  // QV_KEEP_FRAME=<path.png> keeps the frame for a look by eye.
  if (const auto keep = environment_value("QV_KEEP_FRAME")) (void)write_png(*frame, *keep);
}

TEST_F(Display, WakeEndsAWaitFromAnotherThreadAndIsHarmlessAfterClose) {
  Waker waker = window_->waker();
  window_->wait_events(0);  // drain what the window system sent so far
  std::thread other([waker] { EXPECT_TRUE(waker.wake()); });
  other.join();
  const auto start = std::chrono::steady_clock::now();
  window_->wait_events(60.0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  window_.reset();
  EXPECT_FALSE(waker.wake());
}

TEST_F(Display, GpuObjectsMayOutliveTheirWindow) {
  auto gpu = GpuQuads::create(*window_);
  ASSERT_TRUE(gpu);
  const Quad q{0, 0, 10, 10, IM_COL32_WHITE};
  gpu->upload({&q, 1});
  window_->begin_frame();
  gpu->draw(*ImGui::GetBackgroundDrawList(), window_->frame_arena());
  // The window goes in the middle of a frame; then the quads go.
  window_.reset();
  GpuQuads moved = std::move(*gpu);
  EXPECT_EQ(moved.size(), 1u);
}

// A screenshot asked for while a frame is drawn arrives with the next frame's
// input only, once per request and with its record; the image is the frame
// that was rendered, the right way up.
TEST_F(Display, ScreenshotsArriveWithTheNextFrame) {
  window_->begin_frame();
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(100, 50),
                                                IM_COL32(255, 0, 0, 255));
  window_->request_screenshot(ScreenshotRequest{PointRect{1, 2, 3, 4}});
  window_->request_screenshot(std::nullopt);
  EXPECT_TRUE(window_->screenshot_events().empty());
  window_->end_frame();
  window_->swap();

  window_->begin_frame();
  const auto events = window_->screenshot_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].request, (ScreenshotRequest{PointRect{1, 2, 3, 4}}));
  EXPECT_FALSE(events[1].request);
  for (const ScreenshotEvent& event : events) {
    ASSERT_EQ(event.image.width, kWidth);
    ASSERT_EQ(event.image.height, kHeight);
    EXPECT_TRUE(near(event.image.pixel(10, 10), IM_COL32(255, 0, 0, 255)));
    EXPECT_TRUE(near(event.image.pixel(10, 60), kBackground));
  }
  window_->end_frame();
  window_->swap();

  window_->begin_frame();
  EXPECT_TRUE(window_->screenshot_events().empty()) << "delivered once";
  window_->end_frame();
}

}  // namespace
}  // namespace qv::platform
