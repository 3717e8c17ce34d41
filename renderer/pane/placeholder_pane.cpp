#include "renderer/pane/placeholder_pane.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <utility>

namespace qv::renderer {
namespace {

// The settings alternative a kind keeps, when it keeps one.
std::optional<PaneKindSettings> initial_settings(ContentKind kind) {
  switch (kind) {
    case ContentKind::Ladder: return PaneKindSettings{LadderPaneSettings{}};
    case ContentKind::OrderBook: return PaneKindSettings{OrderBookPaneSettings{}};
    case ContentKind::OrderBookChanges: return PaneKindSettings{ObcPaneSettings{}};
    case ContentKind::HeatmapChart: return PaneKindSettings{HeatmapPaneSettings{}};
    case ContentKind::ShaderHeatmap: return PaneKindSettings{OrderFlowPaneSettings{}};
    case ContentKind::TimeAndSales: return PaneKindSettings{TapePaneSettings{}};
    case ContentKind::TradeTicket: return PaneKindSettings{TradeTicketSettings{}};
    default: return std::nullopt;
  }
}

}  // namespace

PlaceholderPane::PlaceholderPane(ContentKind kind, std::string kind_label, std::string title)
    : kind_(kind), kind_label_(std::move(kind_label)), title_(std::move(title)), settings_(initial_settings(kind)) {}

void PlaceholderPane::update(const PaneFeed& feed) {
  ++frames_fed_;
  bars_seen_ = feed.klines.size();
}

void PlaceholderPane::apply_settings(const PaneKindSettings& s) {
  // Only a value of the body's own kind applies.
  if (settings_ && settings_->index() == s.index()) settings_ = s;
}

bool PlaceholderPane::take_clicked() { return std::exchange(clicked_, false); }

PaneResponse PlaceholderPane::show(const PaneRect& area) {
  PaneResponse response;
  if (area.empty()) return response;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImU32 text = ImGui::GetColorU32(style.Colors[ImGuiCol_Text]);
  const ImU32 muted = ImGui::GetColorU32(style.Colors[ImGuiCol_TextDisabled]);
  ImFont* font = ImGui::GetFont();
  // The baked size: a scaled glyph would blur.
  const float big = ImGui::GetFontSize();
  const float small = ImGui::GetFontSize();
  const ImVec2 name_size = font->CalcTextSizeA(big, FLT_MAX, 0.0f, kind_label_.c_str());
  const ImVec2 title_size = font->CalcTextSizeA(small, FLT_MAX, 0.0f, title_.c_str());
  const float gap = 4.0f;
  const float block = name_size.y + gap + title_size.y;
  const float cx = (area.x0 + area.x1) * 0.5f;
  const float top = (area.y0 + area.y1) * 0.5f - block * 0.5f;
  // Clipped to the area: the same clip as the frame around it, so no extra
  // draw command.
  draw->PushClipRect(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), true);
  // Whole pixels keep the glyphs sharp.
  draw->AddText(font, big, ImVec2(std::floor(cx - name_size.x * 0.5f), std::floor(top)), text, kind_label_.c_str());
  draw->AddText(font, small, ImVec2(std::floor(cx - title_size.x * 0.5f), std::floor(top + name_size.y + gap)), muted,
                title_.c_str());
  draw->PopClipRect();
  ImGui::SetCursorScreenPos(ImVec2(area.x0, area.y0));
  ImGui::InvisibleButton("##pane-body", ImVec2(area.width(), area.height()));
  // Gutters and drop targets drawn after the body still take the pointer.
  ImGui::SetItemAllowOverlap();
  response.hovered = ImGui::IsItemHovered();
  response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  if (response.clicked) clicked_ = true;
  return response;
}

}  // namespace qv::renderer
