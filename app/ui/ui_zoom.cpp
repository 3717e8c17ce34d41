#include "app/ui/ui_zoom.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qv::app {

float clamp_ui_scale(float x) {
  if (x < kMinUiScale) return kMinUiScale;
  if (x > kMaxUiScale) return kMaxUiScale;
  return x;
}

float effective_ui_scale(float current_zoom, std::optional<MonitorPoints> monitor, float ui_scale,
                         bool ui_scale_auto) {
  const float s = clamp_ui_scale(ui_scale);
  if (!ui_scale_auto || !monitor) return s;
  // The monitor size comes in zoomed points: undo the zoom to get logical pixels.
  const float z = std::max(current_zoom, 0.01f);
  const float w = monitor->width * z;
  const float h = monitor->height * z;
  if (!std::isfinite(w) || !(w > 0) || !std::isfinite(h) || !(h > 0)) return 1.0f;
  if (w <= 1280 || h <= 720) return 0.8f;
  if (w <= 1536 || h <= 900) return 0.9f;
  return 1.0f;
}

std::optional<MonitorPoints> window_monitor_points(GLFWwindow* window, float zoom) {
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &w, &h);
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  GLFWmonitor* found = nullptr;
  for (int i = 0; i < count && !found; ++i) {
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitors[i], &mx, &my);
    if (mode && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) found = monitors[i];
  }
  if (!found) found = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = found ? glfwGetVideoMode(found) : nullptr;
  if (!mode) return std::nullopt;
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(window, &sx, &sy);
  const float per_point_x = std::max(sx, 0.01f) * std::max(zoom, 0.01f);
  const float per_point_y = std::max(sy, 0.01f) * std::max(zoom, 0.01f);
  return MonitorPoints{mode->width / per_point_x, mode->height / per_point_y};
}

bool zoom_needs_change(float current_zoom, float target) {
  return std::abs(current_zoom - target) >= kMinZoomChange;
}

std::optional<ZoomKey> zoom_key(int glfw_key, int glfw_mods) {
  if ((glfw_mods & GLFW_MOD_CONTROL) == 0 || (glfw_mods & (GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0) {
    return std::nullopt;
  }
  switch (glfw_key) {
    case GLFW_KEY_0:
      return ZoomKey::Reset;
    case GLFW_KEY_EQUAL:
    case GLFW_KEY_KP_ADD:
      return ZoomKey::ZoomIn;
    case GLFW_KEY_MINUS:
    case GLFW_KEY_KP_SUBTRACT:
      return ZoomKey::ZoomOut;
    default:
      return std::nullopt;
  }
}

void ZoomKeys::record(ZoomKey key) {
  switch (key) {
    case ZoomKey::Reset:
      reset = true;
      break;
    case ZoomKey::ZoomIn:
      zoom_in = true;
      break;
    case ZoomKey::ZoomOut:
      zoom_out = true;
      break;
  }
}

ZoomKeys take_zoom_keys(ImGuiIO& io) {
  static constexpr int kKeys[] = {GLFW_KEY_0, GLFW_KEY_EQUAL, GLFW_KEY_KP_ADD, GLFW_KEY_MINUS, GLFW_KEY_KP_SUBTRACT};
  const int mods = (io.KeyCtrl ? GLFW_MOD_CONTROL : 0) | (io.KeyShift ? GLFW_MOD_SHIFT : 0) |
                   (io.KeyAlt ? GLFW_MOD_ALT : 0) | (io.KeySuper ? GLFW_MOD_SUPER : 0);
  ZoomKeys keys;
  for (int key : kKeys) {
    // Pressed this frame: down, for no time yet.
    if (!io.KeysDown[key] || io.KeysDownDuration[key] != 0.0f) continue;
    auto zoom = zoom_key(key, mods);
    if (!zoom) continue;
    keys.record(*zoom);
    // The backend sets the key down again only on its next press.
    io.KeysDown[key] = false;
    io.KeysDownDuration[key] = -1.0f;
  }
  return keys;
}

ZoomDecision decide_ui_scale(UiScalePrefs& prefs, const ZoomKeys& keys, float current_zoom,
                             std::optional<MonitorPoints> monitor) {
  ZoomDecision out;
  if (keys.any()) {
    float next = 1.0f;
    if (!keys.reset) next = keys.zoom_in ? current_zoom + kUiScaleStep : current_zoom - kUiScaleStep;
    prefs.ui_scale = clamp_ui_scale(next);
    prefs.ui_scale_auto = false;
    out.state_dirty = true;
  }
  const float target = effective_ui_scale(current_zoom, monitor, prefs.ui_scale, prefs.ui_scale_auto);
  if (zoom_needs_change(current_zoom, target)) out.new_zoom = target;
  return out;
}

void install_style(const ImGuiStyle& unscaled, float zoom) {
  ImGuiStyle& style = ImGui::GetStyle();
  style = unscaled;
  style.ScaleAllSizes(zoom);
}

std::expected<platform::BakedFonts, platform::DisplayError> install_zoom(
    ImGuiContext& context, float zoom, const ImGuiStyle& unscaled, std::span<const float> base_sizes,
    std::span<const platform::FontFamily> families) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(&context);
  ImGuiIO& io = ImGui::GetIO();
  if (io.Fonts->Locked) {
    ImGui::SetCurrentContext(previous);
    return std::unexpected(platform::DisplayError{"the zoom cannot change during a frame"});
  }

  install_style(unscaled, zoom);

  std::vector<float> sizes;
  sizes.reserve(base_sizes.size());
  for (float px : base_sizes) sizes.push_back(px * zoom);
  auto built = platform::bake_font_families(*io.Fonts, sizes, families);
  if (built) {
    io.FontDefault = built->body().front();
  } else {
    io.Fonts->Clear();
    ImFontConfig config;
    config.SizePixels = std::round(13.0f * zoom);
    io.FontDefault = io.Fonts->AddFontDefault(&config);
    io.Fonts->Build();
  }
  ImGui::SetCurrentContext(previous);
  return built;
}

}  // namespace qv::app
