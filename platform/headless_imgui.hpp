// An ImGui context without a window: the default font atlas is built and a
// frame is begun, so UI code can draw and its draw lists can be inspected.
#pragma once

struct ImGuiContext;

namespace qv::platform {

class HeadlessImGui {
 public:
  explicit HeadlessImGui(float width = 800, float height = 600);
  ~HeadlessImGui();
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  ImGuiContext* context() const { return ctx_; }

 private:
  ImGuiContext* ctx_;
};

}  // namespace qv::platform
