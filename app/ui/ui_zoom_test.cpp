#include "app/ui/ui_zoom.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "platform/headless_imgui.hpp"

namespace qv::app {
namespace {

TEST(UiZoom, ClampKeepsTheRange) {
  EXPECT_FLOAT_EQ(clamp_ui_scale(0.5f), 0.8f);
  EXPECT_FLOAT_EQ(clamp_ui_scale(1.6f), 1.5f);
  EXPECT_FLOAT_EQ(clamp_ui_scale(1.2f), 1.2f);
}

TEST(UiZoom, EffectiveScaleFollowsTheMonitorInAutoMode) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float zoom;
    std::optional<MonitorPoints> monitor;
    float ui_scale;
    bool automatic;
    float want;
  } cases[] = {
      {1.0f, MonitorPoints{1920, 1080}, 1.2f, true, 1.0f},
      {1.0f, MonitorPoints{1536, 864}, 1.2f, true, 0.9f},
      {1.0f, MonitorPoints{1600, 900}, 1.2f, true, 0.9f},
      {1.0f, MonitorPoints{1366, 768}, 1.2f, true, 0.9f},
      {1.0f, MonitorPoints{1280, 800}, 1.2f, true, 0.8f},
      {1.0f, MonitorPoints{1920, 720}, 1.2f, true, 0.8f},
      // Sizes come in zoomed points: 2400 × 1350 at zoom 0.8 is 1920 × 1080.
      {0.8f, MonitorPoints{2400, 1350}, 1.2f, true, 1.0f},
      // A zoom of (nearly) zero counts as 0.01.
      {0.0f, MonitorPoints{192000, 108000}, 1.2f, true, 1.0f},
      {1.0f, MonitorPoints{0, 1080}, 1.2f, true, 1.0f},
      {1.0f, MonitorPoints{kNan, 1080}, 1.2f, true, 1.0f},
      // Unknown monitor, or manual mode: the clamped user scale.
      {1.0f, std::nullopt, 1.2f, true, 1.2f},
      {1.0f, std::nullopt, 3.0f, true, 1.5f},
      {1.0f, MonitorPoints{1280, 800}, 1.3f, false, 1.3f},
      {1.0f, MonitorPoints{1920, 1080}, 0.1f, false, 0.8f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(effective_ui_scale(c.zoom, c.monitor, c.ui_scale, c.automatic), c.want)
        << "zoom " << c.zoom << " ui_scale " << c.ui_scale << " auto " << c.automatic;
  }
}

TEST(UiZoom, KeysChangeTheScaleAndEndAutoMode) {
  const MonitorPoints small{1280, 800};
  struct Case {
    const char* name;
    ZoomKeys keys;
    float zoom;
    UiScalePrefs prefs;
    UiScalePrefs want_prefs;
    bool want_dirty;
    std::optional<float> want_zoom;
  } cases[] = {
      {"plus at the top", {false, true, false}, 1.5f, {1.5f, false}, {1.5f, false}, true, std::nullopt},
      {"minus at the bottom", {false, false, true}, 0.8f, {0.8f, false}, {0.8f, false}, true, std::nullopt},
      {"reset in auto mode on a small monitor", {true, false, false}, 0.8f, {1.2f, true}, {1.0f, false}, true, 1.0f},
      {"plus and minus together", {false, true, true}, 1.0f, {1.0f, false}, {1.1f, false}, true, 1.1f},
      {"reset wins over plus", {true, true, false}, 1.3f, {1.3f, false}, {1.0f, false}, true, 1.0f},
      {"plus continues from the automatic zoom", {false, true, false}, 0.8f, {1.4f, true}, {0.9f, false}, true, 0.9f},
      {"no key, auto", {}, 1.0f, {1.2f, true}, {1.2f, true}, false, 0.8f},
      {"no key, settled", {}, 0.8f, {1.2f, true}, {1.2f, true}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    UiScalePrefs prefs = c.prefs;
    ZoomDecision d = decide_ui_scale(prefs, c.keys, c.zoom, small);
    EXPECT_FLOAT_EQ(prefs.ui_scale, c.want_prefs.ui_scale) << c.name;
    EXPECT_EQ(prefs.ui_scale_auto, c.want_prefs.ui_scale_auto) << c.name;
    EXPECT_EQ(d.state_dirty, c.want_dirty) << c.name;
    ASSERT_EQ(d.new_zoom.has_value(), c.want_zoom.has_value()) << c.name;
    if (c.want_zoom) EXPECT_FLOAT_EQ(*d.new_zoom, *c.want_zoom) << c.name;
  }
}

TEST(UiZoom, SmallDifferencesAreLeftAlone) {
  EXPECT_FALSE(zoom_needs_change(1.0f, 1.004f));
  EXPECT_TRUE(zoom_needs_change(1.0f, 1.006f));
  EXPECT_TRUE(zoom_needs_change(1.0f, 0.9f));
  UiScalePrefs prefs{1.004f, false};
  EXPECT_EQ(decide_ui_scale(prefs, {}, 1.0f, std::nullopt).new_zoom, std::nullopt);
}

TEST(UiZoom, ShortcutsNeedCtrlWithoutAltOrSuper) {
  struct Case {
    int key;
    int mods;
    std::optional<ZoomKey> want;
  } cases[] = {
      {GLFW_KEY_0, GLFW_MOD_CONTROL, ZoomKey::Reset},
      {GLFW_KEY_EQUAL, GLFW_MOD_CONTROL, ZoomKey::ZoomIn},
      {GLFW_KEY_EQUAL, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, ZoomKey::ZoomIn},  // Ctrl+Plus
      {GLFW_KEY_KP_ADD, GLFW_MOD_CONTROL, ZoomKey::ZoomIn},
      {GLFW_KEY_MINUS, GLFW_MOD_CONTROL, ZoomKey::ZoomOut},
      {GLFW_KEY_KP_SUBTRACT, GLFW_MOD_CONTROL, ZoomKey::ZoomOut},
      {GLFW_KEY_EQUAL, 0, std::nullopt},
      {GLFW_KEY_0, GLFW_MOD_CONTROL | GLFW_MOD_ALT, std::nullopt},
      {GLFW_KEY_MINUS, GLFW_MOD_CONTROL | GLFW_MOD_SUPER, std::nullopt},
      {GLFW_KEY_1, GLFW_MOD_CONTROL, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zoom_key(c.key, c.mods), c.want) << c.key << " " << c.mods;
}

TEST(UiZoomKeys, PressesAreTakenOnceAndHiddenFromWidgets) {
  platform::HeadlessImGui gui;
  ImGuiIO& io = ImGui::GetIO();
  // Input changes only between frames, as the backend delivers it.
  auto next_frame = [&io](auto input) {
    ImGui::EndFrame();
    input(io);
    ImGui::NewFrame();
  };
  next_frame([](ImGuiIO& in) {
    in.KeyCtrl = true;
    in.KeysDown[GLFW_KEY_EQUAL] = true;
    in.KeysDown[GLFW_KEY_MINUS] = true;
    in.KeysDown[GLFW_KEY_A] = true;
  });
  ZoomKeys keys = take_zoom_keys(io);
  EXPECT_TRUE(keys.zoom_in);
  EXPECT_TRUE(keys.zoom_out);
  EXPECT_FALSE(keys.reset);
  EXPECT_FALSE(ImGui::IsKeyPressed(GLFW_KEY_EQUAL));
  EXPECT_FALSE(ImGui::IsKeyPressed(GLFW_KEY_MINUS));
  EXPECT_TRUE(ImGui::IsKeyPressed(GLFW_KEY_A));  // not a zoom key: left alone

  next_frame([](ImGuiIO&) {});
  EXPECT_FALSE(take_zoom_keys(io).any());

  // Without Ctrl the key is an ordinary key.
  next_frame([](ImGuiIO& in) {
    in.KeyCtrl = false;
    in.KeysDown[GLFW_KEY_0] = true;
  });
  EXPECT_FALSE(take_zoom_keys(io).any());
  EXPECT_TRUE(ImGui::IsKeyPressed(GLFW_KEY_0));
}

ImGuiStyle base_style() {
  ImGuiStyle s;
  ImGui::StyleColorsDark(&s);
  s.FramePadding = ImVec2(10, 6);  // ImGui floors scaled sizes
  s.WindowRounding = 6;
  return s;
}

TEST(UiZoomInstall, RebuildsFontsAtTheZoomedSizeAndScalesTheStyle) {
  platform::HeadlessImGui gui;
  ImGui::EndFrame();  // the atlas is locked during a frame
  const float sizes[] = {14.0f, 11.0f};
  std::vector<platform::FontFamily> families = platform::default_font_families();
  families.push_back({"login-heading",
                      {{platform::FontSource::Kind::File, "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
                        std::string(platform::kDefaultCjkFamily)}}});
  auto fonts = install_zoom(*gui.context(), 1.25f, base_style(), sizes, families);
  ASSERT_TRUE(fonts) << fonts.error().message;
  ASSERT_EQ(fonts->body().size(), 2u);
  EXPECT_FLOAT_EQ(fonts->body()[0]->FontSize, 17.5f);
  EXPECT_FLOAT_EQ(fonts->body()[1]->FontSize, 13.75f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, fonts->body()[0]);
  ASSERT_NE(fonts->font("login-heading", 1), nullptr);
  EXPECT_FLOAT_EQ(fonts->font("login-heading", 1)->FontSize, 13.75f) << "named families follow the zoom";
  EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 12.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 7.0f);

  // Installing again starts from the unscaled style, not from the last result.
  fonts = install_zoom(*gui.context(), 0.8f, base_style(), sizes, families);
  ASSERT_TRUE(fonts);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 8.0f);
  EXPECT_FLOAT_EQ(fonts->body()[0]->FontSize, 11.2f);
  EXPECT_FLOAT_EQ(fonts->font("login-heading", 0)->FontSize, 11.2f);
  ImGui::NewFrame();
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 11.2f);
}

TEST(UiZoomInstall, RefusedDuringAFrame) {
  platform::HeadlessImGui gui;  // inside a frame
  ImFont* before = ImGui::GetFont();
  const float sizes[] = {14.0f};
  auto fonts = install_zoom(*gui.context(), 1.5f, base_style(), sizes, platform::default_font_families());
  EXPECT_FALSE(fonts);
  EXPECT_EQ(ImGui::GetFont(), before);
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), before->FontSize);
}

TEST(UiZoomInstall, MissingFontFallsBackToTheBuiltInFontAtTheZoom) {
  platform::HeadlessImGui gui;
  ImGui::EndFrame();
  const float sizes[] = {14.0f};
  platform::FontOptions options;
  options.cjk_file = "/nonexistent/font.ttc";
  auto fonts = install_zoom(*gui.context(), 1.5f, base_style(), sizes, platform::default_font_families(options));
  EXPECT_FALSE(fonts);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 15.0f);
  ImGui::NewFrame();
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 20.0f);
}

}  // namespace
}  // namespace qv::app
