// The program's window: a GLFW window with an OpenGL 3.3 core context and a
// Dear ImGui context driven by the GLFW and OpenGL 3 backends.
//
// A frame runs begin_frame() → ImGui calls → end_frame() (render into the back
// buffer) → swap(). Between end_frame() and swap() the finished frame can be
// read back (frame_capture.hpp). Between frames the loop sleeps in
// wait_events() until input arrives, the timeout passes, or another thread
// calls wake().
//
// Everything except Waker::wake() belongs to the thread that created the
// window (GLFW requires the main thread).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display_error.hpp"
#include "platform/frame_arena.hpp"
#include "platform/screenshot.hpp"

struct GLFWwindow;
struct ImGuiContext;
struct ImFontAtlas;

namespace qv::platform {

struct WindowOptions {
  std::string title = "Quorvane";
  int width = 1280;
  int height = 800;
  bool visible = true;
  bool vsync = true;
  // What each frame is cleared to: premultiplied RGBA8 in IM_COL32 byte order.
  std::uint32_t clear_color = 0xFF000000u;
};

struct FramebufferSize {
  int width = 0;
  int height = 0;
  bool operator==(const FramebufferSize&) const = default;
};

struct ContentScale {
  float x = 1.0f;
  float y = 1.0f;
};

// Wakes a window's wait_events() from any thread. A Waker may outlive its
// window: once the window is gone, wake() does nothing and returns false.
class Waker {
 public:
  Waker() = default;
  // Posts an empty event; false when the window no longer exists.
  bool wake() const;

 private:
  friend class Window;
  struct State;
  explicit Waker(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A window's GL context, for objects that own GL names: they keep a weak
// reference and delete their names only while the context still exists.
class GlContext {
 public:
  explicit GlContext(GLFWwindow* handle) : handle_(handle) {}
  GLFWwindow* handle() const { return handle_; }

 private:
  GLFWwindow* handle_;
};

// Makes a context current on this thread for its lifetime, then restores the
// context that was current before.
class CurrentGlContext {
 public:
  explicit CurrentGlContext(const GlContext& context);
  ~CurrentGlContext();
  CurrentGlContext(const CurrentGlContext&) = delete;
  CurrentGlContext& operator=(const CurrentGlContext&) = delete;

 private:
  GLFWwindow* previous_;
  bool switched_;
};

class Window {
 public:
  // Opens the window and leaves its GL and ImGui contexts current. Without a
  // display, or without OpenGL 3.3, this fails with an error value.
  static std::expected<std::unique_ptr<Window>, DisplayError> create(const WindowOptions& options);

  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // What the following frames are cleared to (premultiplied RGBA8, IM_COL32
  // byte order).
  void set_clear_color(std::uint32_t color) { clear_color_ = color; }

  bool should_close() const;
  void set_should_close(bool value);

  // Processes pending input, then waits up to `timeout_seconds` for more (or
  // a wake()). A timeout of zero or less only polls; an infinite one waits.
  void wait_events(double timeout_seconds);
  // Thread-safe: ends a wait_events() in progress (or the next one).
  void wake() const { waker_.wake(); }
  Waker waker() const { return waker_; }

  // Makes this window's GL and ImGui contexts current.
  void make_current();

  void begin_frame();
  // Builds ImGui's draw data, clears the back buffer, renders, then frees the
  // frame's arena. The frame stays in the back buffer until swap().
  void end_frame();
  void swap();

  FramebufferSize framebuffer_size() const;
  ContentScale content_scale() const;

  // The ImGui font atlas of this window. Build fonts before the first frame,
  // or call refresh_font_texture() after rebuilding them.
  ImFontAtlas& font_atlas();
  void refresh_font_texture();

  // Asks for a screenshot of the frame being drawn (or, between frames, of
  // the next one): after it is rendered its pixels are read back and the
  // image is delivered with the next frame's input, once per request (an
  // empty image when the pixels could not be read).
  void request_screenshot(std::optional<ScreenshotRequest> request);
  // The screenshots delivered with this frame's input, in request order.
  std::span<const ScreenshotEvent> screenshot_events() const { return screenshot_events_; }

  // Storage for this frame's draw-callback records, freed after rendering.
  FrameArena& frame_arena() { return arena_; }

  ImGuiContext* imgui_context() const { return imgui_; }
  std::weak_ptr<const GlContext> gl_context() const { return gl_; }
  GLFWwindow* handle() const { return handle_; }

 private:
  Window() = default;
  void capture_screenshots(FramebufferSize fb);

  GLFWwindow* handle_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  bool glfw_backend_ = false;
  bool gl_backend_ = false;
  bool in_frame_ = false;
  std::uint32_t clear_color_ = 0;
  std::shared_ptr<GlContext> gl_;
  Waker waker_;
  FrameArena arena_;
  std::vector<std::optional<ScreenshotRequest>> screenshot_requests_;
  std::vector<ScreenshotEvent> screenshots_delivered_;  // for the next frame
  std::vector<ScreenshotEvent> screenshot_events_;      // of this frame
};

}  // namespace qv::platform
