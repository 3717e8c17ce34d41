// The performance label of the status bar.
#include <imgui.h>

#include "app/frame/perf_hud.hpp"

namespace qv::app {

std::chrono::milliseconds draw_perf_label(const PerfHud& hud) {
  const std::string& summary = hud.summary_text();
  ImGui::TextUnformatted(summary.data(), summary.data() + summary.size());
  if (ImGui::IsItemHovered()) {
    const std::string& details = hud.details_text();
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(details.data(), details.data() + details.size());
    ImGui::EndTooltip();
  }
  return std::chrono::milliseconds(250);
}

}  // namespace qv::app
