// What the window gives the application for one frame: the window's state
// and the requests the application may make of it. The window loop hands its
// host to every update and drawing step; tests hand a host of their own.
//
//   host.request_repaint_after(std::chrono::milliseconds(250));  // the earliest request of a frame wins
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>

#include "app/ui/ui_zoom.hpp"
#include "market/persist_stream.hpp"
#include "platform/screenshot.hpp"

namespace qv::app {

class FrameHost {
 public:
  virtual ~FrameHost() = default;
  virtual bool minimized() const = 0;
  virtual bool focused() const = 0;
  // The monitor of the window in points at `zoom`, when known.
  virtual std::optional<MonitorPoints> monitor_points(float zoom) const = 0;
  // The earliest request of a frame wins.
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
  virtual void request_repaint() { request_repaint_after(std::chrono::milliseconds(0)); }
  virtual void focus_window() = 0;
  virtual void close_window() = 0;
  // A thread-safe request for a frame, for background work.
  virtual std::function<void()> waker() const = 0;
  // Asks for a screenshot of the frame being drawn; it arrives with the input
  // of the next frame.
  virtual void request_screenshot(std::optional<platform::ScreenshotRequest> /*request*/) {}
  // The screenshots that arrived with this frame's input.
  virtual std::span<const platform::ScreenshotEvent> screenshot_events() const { return {}; }
  // The window's size and position in screen coordinates, when known.
  virtual std::optional<market::Window> window_geometry() const { return std::nullopt; }
};

}  // namespace qv::app
