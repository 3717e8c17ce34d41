// Interface zoom: the user's scale ([0.8, 1.5], changed with Ctrl+0, Ctrl+Plus
// or Ctrl+Equals, Ctrl+Minus) or, in automatic mode, a scale chosen from the
// monitor size; and its application to ImGui, which has no global zoom: the
// font atlas is rebuilt at size × zoom and the style's sizes are scaled.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "platform/display_error.hpp"
#include "platform/fonts.hpp"

struct ImGuiContext;
struct ImGuiStyle;
struct ImGuiIO;
struct ImFont;
struct GLFWwindow;

namespace qv::app {

inline constexpr float kMinUiScale = 0.8f;
inline constexpr float kMaxUiScale = 1.5f;
inline constexpr float kUiScaleStep = 0.1f;
// Smaller differences between the zoom in force and its target are left
// alone, so the zoom (and with it the font atlas) is not rebuilt every frame.
inline constexpr float kMinZoomChange = 0.005f;

// x limited to [0.8, 1.5].
float clamp_ui_scale(float x);

// The monitor of the window, in points at the zoom in force.
struct MonitorPoints {
  float width = 0;
  float height = 0;
};

// The size of the monitor that holds the window's centre (or the primary
// monitor), in points at `zoom`: its video mode in pixels divided by the
// window's content scale and the zoom. Nothing when no monitor is known.
std::optional<MonitorPoints> window_monitor_points(GLFWwindow* window, float zoom);

// The zoom to apply: the clamped `ui_scale`, or in automatic mode (when the
// monitor size is known) 0.8 up to 1280 × 720 logical pixels, 0.9 up to a
// width of 1536 or a height of 900, else 1.0.
float effective_ui_scale(float current_zoom, std::optional<MonitorPoints> monitor, float ui_scale,
                         bool ui_scale_auto);

// True when the zoom in force is far enough from the target to change it.
bool zoom_needs_change(float current_zoom, float target);

enum class ZoomKey : std::uint8_t { Reset, ZoomIn, ZoomOut };

// The zoom shortcut of a GLFW key press (key code and modifier bits): Ctrl
// with 0, with Equals or keypad Plus, with Minus or keypad Minus (Shift may be
// held, Alt and Super not).
std::optional<ZoomKey> zoom_key(int glfw_key, int glfw_mods);

// The zoom shortcuts pressed since the last frame. The key handler records
// them (and does not pass them on to the widgets); the frame takes them.
struct ZoomKeys {
  bool reset = false;
  bool zoom_in = false;
  bool zoom_out = false;

  void record(ZoomKey key);
  bool any() const { return reset || zoom_in || zoom_out; }
};

// Takes this frame's zoom shortcuts from ImGui's input (keys indexed by GLFW
// key code) and consumes them, so that no widget sees the presses. Call after
// NewFrame and before any widget.
ZoomKeys take_zoom_keys(ImGuiIO& io);

// The two saved preferences (keys "scale_factor" and "ui_scale_auto").
struct UiScalePrefs {
  float ui_scale = 1.0f;
  bool ui_scale_auto = true;
};

struct ZoomDecision {
  // A key changed the preferences: the saved state must be written.
  bool state_dirty = false;
  // The zoom to install, when it differs enough from the one in force.
  std::optional<float> new_zoom;
};

// One frame's zoom step: reset wins over zoom in, which wins over zoom out;
// any key ends automatic mode. Steps start from the zoom in force.
ZoomDecision decide_ui_scale(UiScalePrefs& prefs, const ZoomKeys& keys, float current_zoom,
                             std::optional<MonitorPoints> monitor);

// The current context's style becomes `unscaled` with every size scaled by
// `zoom`.
void install_style(const ImGuiStyle& unscaled, float zoom);

// Installs `zoom` in `context`: its font atlas is rebuilt with every family
// baked at each entry of `base_sizes` × zoom (the first family's first font
// becomes the default font), and the style becomes `unscaled` with every size
// scaled by zoom. Between frames only. A GL backend must upload the atlas
// texture again afterwards. When the fonts cannot be built, ImGui's own font
// at 13 × zoom pixels takes their place and the error is returned (the style
// is installed either way).
std::expected<platform::BakedFonts, platform::DisplayError> install_zoom(
    ImGuiContext& context, float zoom, const ImGuiStyle& unscaled, std::span<const float> base_sizes,
    std::span<const platform::FontFamily> families);

}  // namespace qv::app
