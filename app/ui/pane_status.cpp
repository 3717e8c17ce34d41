#include "app/ui/pane_status.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "renderer/ui/visuals.hpp"
#include "renderer/ui/widgets.hpp"

namespace qv::app {
namespace {

using renderer::ToastKind;

constexpr float kStatusTextSize = 12;
constexpr float kStatusButtonWidth = 72;

}  // namespace

PaneStatusStyle pane_status_style(PaneStatusKind kind) {
  switch (kind) {
    case PaneStatusKind::None:
      return {};
    case PaneStatusKind::Loading:
      return {ToastKind::Info, true, true, "", ""};
    case PaneStatusKind::NoData:
      return {ToastKind::Info, true, true, "—", "重新加载"};
    case PaneStatusKind::Notice:
      return {ToastKind::Warning, false, false, "!", ""};
    case PaneStatusKind::Paused:
      return {ToastKind::Info, false, false, "Ⅱ", ""};
    case PaneStatusKind::FeedDegraded:
      return {ToastKind::Warning, false, false, "!", "重新连接"};
    case PaneStatusKind::Unavailable:
      return {ToastKind::Error, true, true, "×", "重试"};
  }
  return {};
}

std::string pane_status_message(const PaneStatus& status) {
  if (status.kind == PaneStatusKind::Loading) return status.text;
  return fmt::format("{}  {}", pane_status_style(status.kind).mark, status.text);
}

float pane_status_wrap_width(float pane_width) { return std::min(std::max(pane_width - 48, 1.0f), 420.0f); }

PaneStatusCard pane_status_card(PaneStatusKind kind, ImVec2 text, ImVec2 pane_min, ImVec2 pane_max) {
  const PaneStatusStyle style = pane_status_style(kind);
  float w = text.x + 16;
  if (kind == PaneStatusKind::Loading) w += 24;
  if (!style.button.empty()) w += kStatusButtonWidth + 8;
  const float h = text.y + 8;
  const float x = pane_min.x + ((pane_max.x - pane_min.x) - w) * 0.5f;
  const float y = style.centred ? pane_min.y + ((pane_max.y - pane_min.y) - h) * 0.5f : pane_min.y + 12;
  return {ImVec2(x, y), ImVec2(x + w, y + h)};
}

bool pane_status_overlay(ImVec2 pane_min, ImVec2 pane_max, const PaneStatus& status) {
  if (status.kind == PaneStatusKind::None) return false;
  const renderer::ThemeVisuals& v = renderer::current_visuals();
  const PaneStatusStyle style = pane_status_style(status.kind);
  const renderer::NoticeColors colors = renderer::notice_palette(v, style.palette);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (style.backdrop)
    dl->AddRectFilled(pane_min, pane_max, renderer::color_u32(renderer::scale_color_nearest(v.extreme_bg, 0.94f)));
  const std::string message = pane_status_message(status);
  const float wrap = pane_status_wrap_width(pane_max.x - pane_min.x);
  const ImVec2 text = renderer::text_size(message, kStatusTextSize, nullptr, wrap);
  const PaneStatusCard card = pane_status_card(status.kind, text, pane_min, pane_max);
  dl->AddRectFilled(card.min, card.max, renderer::color_u32(colors.fill), 8);
  dl->AddRect(ImVec2(card.min.x + 0.5f, card.min.y + 0.5f), ImVec2(card.max.x - 0.5f, card.max.y - 0.5f),
              renderer::color_u32(colors.border), 8, 0, 1.0f);
  float text_x = card.min.x + 8;
  if (status.kind == PaneStatusKind::Loading) {
    text_x = card.min.x + 32;
    // A rotating arc in the 16-point square 8 to 24 points right of the left edge.
    const ImVec2 c(card.min.x + 16, (card.min.y + card.max.y) * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    dl->PathArcTo(c, 6.5f, start, start + 4.5f, 16);
    dl->PathStroke(renderer::color_u32(colors.accent), 0, 2.0f);
  }
  renderer::paint_text(dl, ImVec2(text_x, card.min.y + 4), message, kStatusTextSize, colors.text, nullptr, wrap);
  if (style.button.empty()) return false;
  const ImVec2 bmin(card.max.x - 80, card.min.y + 2);
  const ImVec2 bmax(card.max.x - 8, card.max.y - 2);
  const ImVec2 saved = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(bmin);
  ImGui::PushID(static_cast<int>(status.kind));
  const bool clicked = ImGui::InvisibleButton("##pane_status_button", ImVec2(bmax.x - bmin.x, bmax.y - bmin.y));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::SetCursorScreenPos(saved);
  if (hovered) dl->AddRectFilled(bmin, bmax, renderer::color_u32(v.hovered.weak_fill), 4);
  dl->AddRect(bmin, bmax, renderer::color_u32(colors.border), 4, 0, 1.0f);
  renderer::paint_text_centered(dl, ImVec2((bmin.x + bmax.x) * 0.5f, (bmin.y + bmax.y) * 0.5f), style.button, 11,
                                colors.accent);
  return clicked;
}

}  // namespace qv::app
