// Drives frames of a headless ImGui context with a pointer position and the
// primary button, for widget tests.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "platform/headless_imgui.hpp"

namespace qv::renderer::testing {

class FrameDriver {
 public:
  explicit FrameDriver(float width = 800, float height = 600) : imgui_(width, height) { ImGui::Render(); }
  ~FrameDriver() { ImGui::NewFrame(); }  // the context is torn down inside a frame
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // One frame: `draw` runs between NewFrame and Render with the pointer at
  // `mouse` and the primary button `down`.
  template <class Draw>
  void frame(ImVec2 mouse, bool down, Draw&& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    std::forward<Draw>(draw)();
    ImGui::Render();
  }
  // The same inside a window at the origin of the given size.
  template <class Draw>
  void in_window(ImVec2 mouse, bool down, Draw&& draw, ImVec2 size = ImVec2(400, 500)) {
    frame(mouse, down, [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(size);
      ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      draw();
      ImGui::End();
    });
  }
  // A click: a frame with the button down, then one with it released (the
  // release frame's result is what the widget reports as clicked).
  template <class Draw>
  void click_in_window(ImVec2 at, Draw&& draw, ImVec2 size = ImVec2(400, 500)) {
    in_window(at, true, draw, size);
    in_window(at, false, draw, size);
  }

 private:
  qv::platform::HeadlessImGui imgui_;
};

}  // namespace qv::renderer::testing
