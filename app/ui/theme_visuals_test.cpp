#include "app/ui/theme_visuals.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <limits>

#include "platform/headless_imgui.hpp"

namespace qv::app {
namespace {

using domain::Color;
using domain::Palette;

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

Palette dark_palette() {
  Palette p;
  p.background = rgb(0, 0, 0);
  p.text = rgb(1, 1, 1);
  p.primary = rgb(1, 0, 0);
  p.success = rgb(0, 1, 0);
  p.danger = rgb(1, 0, 0.5f);
  p.warning = rgb(1, 1, 0);
  p.border = rgb(0.2f, 0.2f, 0.2f);
  p.border_width = 1.5f;
  return p;
}

Palette light_palette() {
  Palette p = dark_palette();
  p.background = rgb(1, 1, 1);
  p.text = rgb(0, 0, 0);
  return p;
}

void expect_color(const ImVec4& got, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(got.x, r / 255.0f, 1e-4) << what;
  EXPECT_NEAR(got.y, g / 255.0f, 1e-4) << what;
  EXPECT_NEAR(got.z, b / 255.0f, 1e-4) << what;
  EXPECT_NEAR(got.w, a / 255.0f, 1e-4) << what;
}

TEST(ThemeColors, PaletteColorsBecomePremultipliedBytes) {
  EXPECT_EQ(palette_rgba8(rgb(1, 100 / 255.0f, 0, 1)), rgba(255, 100, 0, 255));
  EXPECT_EQ(palette_rgba8(rgb(0.7f, 0.3f, 0.1f, 0)), 0u);
  // Out-of-range channels are clamped.
  EXPECT_EQ(palette_rgba8(rgb(2, -1, 0.5f, 3)), rgba(255, 0, 128, 255));
  // Half alpha premultiplies in linear light: 255 -> 188, not 128.
  EXPECT_EQ(palette_rgba8(rgb(1, 100 / 255.0f, 0, 0.5f)), rgba(188, 72, 0, 128));
}

TEST(ThemeColors, BlendMixesEveryChannelAndRounds) {
  const std::uint32_t a = rgba(0, 0, 0, 255);
  const std::uint32_t b = rgba(255, 100, 10, 255);
  EXPECT_EQ(blend_color(a, b, 0.0f), a);
  EXPECT_EQ(blend_color(a, b, 1.0f), b);
  EXPECT_EQ(blend_color(a, b, 0.5f), rgba(128, 50, 5, 255));  // 127.5 rounds up
  EXPECT_EQ(blend_color(rgba(200, 0, 0, 200), rgba(0, 0, 200, 0), 0.25f), rgba(150, 0, 50, 150));
  // A transparent result is fully transparent, whatever its colour channels.
  EXPECT_EQ(blend_color(rgba(90, 90, 90, 0), rgba(10, 10, 10, 0), 0.5f), 0u);
}

TEST(ThemeVisualsKeyTest, DarknessBorderAndWidth) {
  Palette grey = dark_palette();
  grey.background = rgb(0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(theme_visuals_key(grey).dark);  // luma 0.5 is not below 0.5
  EXPECT_TRUE(theme_visuals_key(dark_palette()).dark);

  Palette faint = dark_palette();
  faint.border = rgb(1, 0, 0, 0.03f);
  // 0.82 × background (black) + 0.18 × text (white), alpha included.
  EXPECT_EQ(theme_visuals_key(faint).border, rgba(46, 46, 46, 255));
  faint.border = rgb(1, 0, 0, 0.04f);
  EXPECT_EQ(theme_visuals_key(faint).border, palette_rgba8(rgb(1, 0, 0, 0.04f)));

  struct {
    float given, want;
  } widths[] = {{0, 1}, {-2, 1}, {0.2f, 0.5f}, {5, 3}, {2, 2}};
  for (auto w : widths) {
    Palette p = dark_palette();
    p.border_width = w.given;
    EXPECT_FLOAT_EQ(theme_visuals_key(p).width, w.want) << w.given;
  }
}

TEST(ThemeVisualsStyle, DarkMapping) {
  ImGuiStyle style;
  apply_theme_visuals(derive_theme_visuals(dark_palette()), style);
  const auto& c = style.Colors;
  expect_color(c[ImGuiCol_Text], 255, 255, 255, 255, "text");
  expect_color(c[ImGuiCol_TextDisabled], 168, 168, 168, 255, "weak text: text->bg 0.34");
  expect_color(c[ImGuiCol_WindowBg], 14, 14, 14, 255, "window fill: bg->text 0.055");
  expect_color(c[ImGuiCol_PopupBg], 14, 14, 14, 255, "menus share the window fill");
  expect_color(c[ImGuiCol_FrameBg], 20, 20, 20, 255, "inactive fill: bg->text 0.08");
  expect_color(c[ImGuiCol_FrameBgHovered], 36, 36, 36, 255, "hovered fill: bg->text 0.14");
  expect_color(c[ImGuiCol_FrameBgActive], 56, 0, 0, 255, "active fill: bg->primary 0.22");
  expect_color(c[ImGuiCol_Button], 15, 15, 15, 255, "inactive weak fill: bg->text 0.06");
  expect_color(c[ImGuiCol_ButtonHovered], 28, 28, 28, 255, "hovered weak fill: bg->text 0.11");
  expect_color(c[ImGuiCol_ButtonActive], 46, 0, 0, 255, "active weak fill: bg->primary 0.18");
  expect_color(c[ImGuiCol_ScrollbarBg], 0, 0, 0, 255, "extreme background: bg->black 0.28");
  expect_color(c[ImGuiCol_TableRowBgAlt], 15, 15, 15, 255, "faint background: bg->text 0.06");
  expect_color(c[ImGuiCol_Border], 51, 51, 51, 255, "stroke: the palette border");
  // Primary at alpha 72, premultiplied in linear light; ImGui gets the
  // straight form (clamped to full red).
  expect_color(c[ImGuiCol_TextSelectedBg], 255, 0, 0, 72, "selection fill");
  expect_color(c[ImGuiCol_Header], 255, 0, 0, 72, "selected rows");
  EXPECT_FLOAT_EQ(style.WindowRounding, 6);
  EXPECT_FLOAT_EQ(style.PopupRounding, 4);
  EXPECT_FLOAT_EQ(style.FrameRounding, 3);
  EXPECT_FLOAT_EQ(style.WindowBorderSize, 1.5f);
  EXPECT_FLOAT_EQ(style.FrameBorderSize, 1.5f);
  // A member the visuals do not set keeps ImGui's dark default.
  ImGuiStyle dark;
  ImGui::StyleColorsDark(&dark);
  EXPECT_EQ(c[ImGuiCol_PlotHistogram].x, dark.Colors[ImGuiCol_PlotHistogram].x);
}

TEST(ThemeVisualsStyle, LightMappingAndAppColours) {
  const ThemeVisuals v = derive_theme_visuals(light_palette());
  EXPECT_FALSE(v.dark);
  EXPECT_EQ(v.weak_text, rgba(97, 97, 97, 255));      // text->bg 0.38
  EXPECT_EQ(v.faint_bg, rgba(245, 245, 245, 255));    // bg->text 0.04
  EXPECT_EQ(v.extreme_bg, rgba(242, 242, 242, 255));  // bg->text 0.05
  EXPECT_EQ(v.window_fill, rgba(255, 255, 255, 255)); // bg->white 0.42
  EXPECT_EQ(v.code_bg, rgba(237, 237, 237, 255));     // bg->text 0.07
  EXPECT_EQ(v.panel_fill, rgba(255, 255, 255, 255));
  EXPECT_EQ(v.hyperlink, rgba(255, 0, 0, 255));
  EXPECT_EQ(v.warning_fg, rgba(255, 255, 0, 255));
  EXPECT_EQ(v.error_fg, rgba(255, 0, 128, 255));
  ImGuiStyle style;
  apply_theme_visuals(v, style);
  expect_color(style.Colors[ImGuiCol_TextDisabled], 97, 97, 97, 255, "weak text");
  expect_color(style.Colors[ImGuiCol_ScrollbarBg], 242, 242, 242, 255, "extreme background");
}

TEST(ThemeVisualsSync, RebuildsOnlyWhenTheKeyOrTheModeChanges) {
  platform::HeadlessImGui gui;
  ThemeVisualsMemory memory;
  const Palette base = dark_palette();
  ASSERT_TRUE(sync_theme_visuals(base, memory, 2.0f));
  EXPECT_FLOAT_EQ(ImGui::GetStyle().FrameRounding, 6);  // 3 at zoom 2
  EXPECT_FALSE(sync_theme_visuals(base, memory, 2.0f));

  struct Change {
    const char* what;
    void (*edit)(Palette&);
    bool rebuilds;
  } changes[] = {
      {"success only", [](Palette& p) { p.success = rgb(0, 0, 1); }, false},
      {"warning only", [](Palette& p) { p.warning = rgb(1, 0.5f, 0); }, true},
      {"danger only", [](Palette& p) { p.danger = rgb(0.5f, 0, 0); }, true},
      {"text", [](Palette& p) { p.text = rgb(0.9f, 0.9f, 0.9f); }, true},
      {"border width", [](Palette& p) { p.border_width = 2; }, true},
      {"border width below the clamp", [](Palette& p) { p.border_width = 0.3f; }, true},
  };
  for (const auto& c : changes) {
    Palette p = base;
    c.edit(p);
    ThemeVisualsMemory m = memory;
    EXPECT_EQ(sync_theme_visuals(p, m, 1.0f), c.rebuilds) << c.what;
  }
  Palette warn = base;
  warn.warning = rgb(1, 0.5f, 0);
  sync_theme_visuals(warn, memory, 1.0f);
  EXPECT_EQ(memory.visuals.warning_fg, rgba(255, 128, 0, 255));

  // Something else switched the GUI to light: the next frame switches back.
  memory.dark_mode = false;
  EXPECT_TRUE(sync_theme_visuals(warn, memory, 1.0f));
  EXPECT_TRUE(memory.dark_mode);

  // A NaN border width is not a change on every frame.
  Palette nan_width = base;
  nan_width.border_width = std::numeric_limits<float>::quiet_NaN();
  sync_theme_visuals(nan_width, memory, 1.0f);
  EXPECT_FALSE(sync_theme_visuals(nan_width, memory, 1.0f));
}

}  // namespace
}  // namespace qv::app
