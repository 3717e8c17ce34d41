// The notice of a damaged saved state: a window at the top of the screen
// that names what was reset, where the original was kept and, when the kill
// switch came back engaged, that live orders wait for the confirmation.
#include <imgui.h>

#include <algorithm>

#include "app/session/session.hpp"

namespace qv::app {

void draw_state_notice(SessionStatus& session) {
  if (session.state_notice.empty()) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float width = std::min(560.0f, viewport->WorkSize.x - 32.0f);
  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + (viewport->WorkSize.x - width) * 0.5f, viewport->WorkPos.y + 16.0f));
  ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(92, 24, 24, 245));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("##saved_state_notice", nullptr, kFlags)) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(session.state_notice.c_str());
    ImGui::PopTextWrapPos();
    if (ImGui::Button("确认")) confirm_state_notice(session);
  }
  ImGui::End();
  ImGui::PopStyleColor();
}

}  // namespace qv::app
