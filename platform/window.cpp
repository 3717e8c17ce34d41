#include "platform/window.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"
#include "platform/frame_capture.hpp"

#include <epoxy/gl.h>  // before GLFW, which then includes no GL header
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <mutex>
#include <utility>

namespace qv::platform {

namespace {

constexpr std::string_view kLogTarget = log_target::kPlatformWindow;

// GLFW is process-wide. The first window initialises it and it stays so until
// the process ends: ending it unloads the GL driver, which gains nothing when
// the next window would load it again, or at exit.
std::mutex g_glfw_mutex;
bool g_glfw_ready = false;

// GLFW reports errors through a callback on the failing thread.
thread_local std::string t_glfw_error;

void on_glfw_error(int code, const char* text) {
  t_glfw_error = fmt::format("{} (GLFW error 0x{:x})", text ? text : "unknown", code);
  QV_LOG_WARN(kLogTarget, "{}", t_glfw_error);
}

DisplayError glfw_error(std::string_view what) {
  std::string detail = std::exchange(t_glfw_error, {});
  if (detail.empty()) detail = "no detail";
  return DisplayError{fmt::format("{}: {}", what, detail)};
}

std::expected<void, DisplayError> init_glfw() {
  std::lock_guard lock(g_glfw_mutex);
  if (g_glfw_ready) return {};
  glfwSetErrorCallback(on_glfw_error);
  t_glfw_error.clear();
  if (!glfwInit()) return std::unexpected(glfw_error("cannot initialise GLFW (no display?)"));
  g_glfw_ready = true;
  return {};
}

float channel(std::uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

struct Waker::State {
  std::mutex mutex;
  bool alive = true;
};

bool Waker::wake() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  if (!state_->alive) return false;
  glfwPostEmptyEvent();
  return true;
}

CurrentGlContext::CurrentGlContext(const GlContext& context)
    : previous_(glfwGetCurrentContext()), switched_(previous_ != context.handle()) {
  if (switched_) glfwMakeContextCurrent(context.handle());
}

CurrentGlContext::~CurrentGlContext() {
  if (switched_) glfwMakeContextCurrent(previous_);
}

std::expected<std::unique_ptr<Window>, DisplayError> Window::create(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0) {
    return std::unexpected(
        DisplayError{fmt::format("invalid window size {}x{}", options.width, options.height)});
  }
  std::unique_ptr<Window> w(new Window());
  w->clear_color_ = options.clear_color;

  if (auto ok = init_glfw(); !ok) return std::unexpected(ok.error());

  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
  w->handle_ =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!w->handle_) {
    return std::unexpected(glfw_error("cannot create a window with an OpenGL 3.3 core context"));
  }
  glfwMakeContextCurrent(w->handle_);
  glfwSwapInterval(options.vsync ? 1 : 0);
  if (int version = epoxy_gl_version(); version < 33) {
    return std::unexpected(DisplayError{
        fmt::format("OpenGL 3.3 is required, the context has {}.{}", version / 10, version % 10)});
  }
  w->gl_ = std::make_shared<GlContext>(w->handle_);
  w->waker_ = Waker(std::make_shared<Waker::State>());

  IMGUI_CHECKVERSION();
  w->imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(w->imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window layout is saved by the program, not by ImGui
  io.LogFilename = nullptr;
  if (!ImGui_ImplGlfw_InitForOpenGL(w->handle_, true)) {
    return std::unexpected(DisplayError{"cannot initialise the ImGui GLFW backend"});
  }
  w->glfw_backend_ = true;
  if (!ImGui_ImplOpenGL3_Init("#version 330")) {
    return std::unexpected(DisplayError{"cannot initialise the ImGui OpenGL 3 backend"});
  }
  w->gl_backend_ = true;
  QV_LOG_INFO(kLogTarget, "window open: OpenGL {} on {}",
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return w;
}

Window::~Window() {
  if (handle_) glfwMakeContextCurrent(handle_);
  if (imgui_) ImGui::SetCurrentContext(imgui_);
  // Callback records may own GL objects: free them while the context exists.
  arena_.reset();
  if (gl_backend_) ImGui_ImplOpenGL3_Shutdown();
  if (glfw_backend_) ImGui_ImplGlfw_Shutdown();
  if (imgui_) ImGui::DestroyContext(imgui_);
  gl_.reset();  // GL objects still alive elsewhere now skip their deletes
  if (waker_.state_) {
    std::lock_guard lock(waker_.state_->mutex);
    waker_.state_->alive = false;
  }
  if (handle_) glfwDestroyWindow(handle_);
}

bool Window::should_close() const { return glfwWindowShouldClose(handle_) != 0; }

void Window::set_should_close(bool value) {
  glfwSetWindowShouldClose(handle_, value ? GLFW_TRUE : GLFW_FALSE);
}

void Window::wait_events(double timeout_seconds) {
  if (std::isnan(timeout_seconds) || timeout_seconds <= 0.0) {
    glfwPollEvents();
  } else if (std::isinf(timeout_seconds)) {
    glfwWaitEvents();
  } else {
    glfwWaitEventsTimeout(timeout_seconds);
  }
}

void Window::make_current() {
  if (glfwGetCurrentContext() != handle_) glfwMakeContextCurrent(handle_);
  ImGui::SetCurrentContext(imgui_);
}

void Window::begin_frame() {
  if (in_frame_) panic("Window::begin_frame called inside a frame");
  make_current();
  arena_.reset();
  screenshot_events_ = std::exchange(screenshots_delivered_, {});
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  in_frame_ = true;
}

void Window::end_frame() {
  if (!in_frame_) panic("Window::end_frame called outside a frame");
  in_frame_ = false;
  make_current();
  ImGui::Render();
  FramebufferSize fb = framebuffer_size();
  glViewport(0, 0, fb.width, fb.height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(channel(clear_color_, 0), channel(clear_color_, 8), channel(clear_color_, 16),
               channel(clear_color_, 24));
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  arena_.reset();
  if (!screenshot_requests_.empty()) capture_screenshots(fb);
}

void Window::request_screenshot(std::optional<ScreenshotRequest> request) {
  screenshot_requests_.push_back(request);
}

void Window::capture_screenshots(FramebufferSize fb) {
  if (fb.width <= 0 || fb.height <= 0) return;  // minimized: the next frame with pixels is taken
  auto requests = std::exchange(screenshot_requests_, {});
  auto image = capture_framebuffer(fb.width, fb.height);
  if (!image) {
    // Each request still gets its event, without pixels, so that the
    // program learns that nothing was taken.
    QV_LOG_WARN(kLogTarget, "screenshot not taken: {}", image.error().message);
    image = Image{};
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    ScreenshotEvent event{i + 1 < requests.size() ? *image : std::move(*image), requests[i]};
    screenshots_delivered_.push_back(std::move(event));
  }
}

void Window::swap() { glfwSwapBuffers(handle_); }

FramebufferSize Window::framebuffer_size() const {
  FramebufferSize size;
  glfwGetFramebufferSize(handle_, &size.width, &size.height);
  return size;
}

ContentScale Window::content_scale() const {
  ContentScale scale;
  glfwGetWindowContentScale(handle_, &scale.x, &scale.y);
  return scale;
}

ImFontAtlas& Window::font_atlas() { return *imgui_->IO.Fonts; }

void Window::refresh_font_texture() {
  make_current();
  // The backend recreates its objects, the font texture among them, in the
  // next frame.
  ImGui_ImplOpenGL3_DestroyDeviceObjects();
}

}  // namespace qv::platform
