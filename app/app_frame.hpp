// One frame of the application in its window: the zoom the last frame asked
// for is installed (between frames only), the clear colour set, then the
// update and drawing steps run inside the toolkit's frame and the frame is
// rendered into the back buffer (the caller swaps).
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "app/app.hpp"
#include "base/clock.hpp"

namespace qv::platform {
class Window;
}

namespace qv::app {

// The frame host of a platform window.
class WindowFrameHost final : public FrameHost {
 public:
  // `max_wait_seconds`: the longest wait between frames; `clock` times the
  // requested frames.
  WindowFrameHost(platform::Window& window, double max_wait_seconds, Clock& clock)
      : window_(window), max_wait_seconds_(max_wait_seconds), clock_(clock) {}

  bool minimized() const override;
  bool focused() const override;
  std::optional<MonitorPoints> monitor_points(float zoom) const override;
  void request_repaint_after(std::chrono::milliseconds delay) override;
  void focus_window() override;
  void close_window() override;
  std::function<void()> waker() const override;
  void request_screenshot(std::optional<platform::ScreenshotRequest> request) override;
  std::span<const platform::ScreenshotEvent> screenshot_events() const override;
  std::optional<market::Window> window_geometry() const override;

  // Seconds until the earliest requested frame (at most the longest wait);
  // the request is used up.
  double take_wait_seconds();
  // The earliest requested frame, if any, without using it up.
  const std::optional<Clock::Instant>& next_frame() const { return next_frame_; }

 private:
  platform::Window& window_;
  double max_wait_seconds_;
  Clock& clock_;
  std::optional<Clock::Instant> next_frame_;
};

// The font sizes baked at zoom 1: the body text first (the default font).
inline constexpr std::array<float, 4> kBaseFontSizes{14.0f, 10.0f, 11.0f, 12.0f};

void run_app_frame(platform::Window& window, App& app, FrameHost& host);

}  // namespace qv::app
