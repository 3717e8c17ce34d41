#include "app/app_frame.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/window.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace qv::app {

bool WindowFrameHost::minimized() const { return glfwGetWindowAttrib(window_.handle(), GLFW_ICONIFIED) != 0; }
bool WindowFrameHost::focused() const { return glfwGetWindowAttrib(window_.handle(), GLFW_FOCUSED) != 0; }

std::optional<market::Window> WindowFrameHost::window_geometry() const {
  int width = 0, height = 0, x = 0, y = 0;
  glfwGetWindowSize(window_.handle(), &width, &height);
  glfwGetWindowPos(window_.handle(), &x, &y);
  if (width <= 0 || height <= 0) return std::nullopt;
  return market::Window{static_cast<float>(width), static_cast<float>(height), static_cast<float>(x),
                        static_cast<float>(y)};
}

std::optional<MonitorPoints> WindowFrameHost::monitor_points(float zoom) const {
  return window_monitor_points(window_.handle(), zoom);
}

void WindowFrameHost::request_repaint_after(std::chrono::milliseconds delay) {
  const auto at = clock_.now() + delay;
  if (!next_frame_ || at < *next_frame_) next_frame_ = at;
}

void WindowFrameHost::focus_window() { glfwFocusWindow(window_.handle()); }
void WindowFrameHost::close_window() { window_.set_should_close(true); }

std::function<void()> WindowFrameHost::waker() const {
  return [w = window_.waker()] { w.wake(); };
}

void WindowFrameHost::request_screenshot(std::optional<platform::ScreenshotRequest> request) {
  window_.request_screenshot(request);
}

std::span<const platform::ScreenshotEvent> WindowFrameHost::screenshot_events() const {
  return window_.screenshot_events();
}

double WindowFrameHost::take_wait_seconds() {
  double wait = max_wait_seconds_;
  if (next_frame_) {
    const auto left = std::chrono::duration<double>(*next_frame_ - clock_.now()).count();
    wait = std::clamp(left, 0.0, max_wait_seconds_);
  }
  next_frame_.reset();
  return wait;
}

void run_app_frame(platform::Window& window, App& app, FrameHost& host) {
  if (auto zoom = app.take_pending_zoom()) {
    auto fonts = install_zoom(*window.imgui_context(), *zoom, app.unscaled_style(), kBaseFontSizes, app.font_families());
    if (!fonts) QV_LOG_WARN(log_target::kApp, "interface fonts unavailable: {}", fonts.error().to_string());
    window.refresh_font_texture();
    app.zoom_installed(*zoom, fonts ? std::move(*fonts) : platform::BakedFonts{});
  }
  window.set_clear_color(app.clear_color());
  window.begin_frame();
  app.update(host);
  if (!window.should_close()) app.ui(host);
  window.end_frame();
}

}  // namespace qv::app
