#include "platform/headless_imgui.hpp"

#include <imgui.h>

namespace qv::platform {

HeadlessImGui::HeadlessImGui(float width, float height) : ctx_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  unsigned char* pixels;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::NewFrame();
}

HeadlessImGui::~HeadlessImGui() { ImGui::DestroyContext(ctx_); }

}  // namespace qv::platform
