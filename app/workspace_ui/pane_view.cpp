#include "app/workspace_ui/pane_view.hpp"

#include "app/pane/pane_content_store.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/gpu_quads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::app {
namespace {

using renderer::PaneRect;

// Colours are computed premultiplied and enter the draw list straight.
ImU32 im(std::uint32_t premultiplied) { return platform::straight_alpha(premultiplied); }

ImVec2 lo(const PaneRect& r) { return {r.x0, r.y0}; }
ImVec2 hi(const PaneRect& r) { return {r.x1, r.y1}; }

std::uint32_t scale_channel(std::uint32_t c, int shift, float f) {
  const float v = std::round(static_cast<float>((c >> shift) & 0xFFu) * f);
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
}

std::uint32_t scale_color(std::uint32_t c, float f) {
  return scale_channel(c, 0, f) | scale_channel(c, 8, f) | scale_channel(c, 16, f) | scale_channel(c, 24, f);
}

// The pointer's share of the frame, or the centre without a pointer.
std::pair<float, float> pointer_share(const PaneRect& frame) {
  ImVec2 p = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&p)) p = ImVec2((frame.x0 + frame.x1) * 0.5f, (frame.y0 + frame.y1) * 0.5f);
  const float u = std::clamp((p.x - frame.x0) / std::max(frame.width(), 1.0f), 0.0f, 1.0f);
  const float v = std::clamp((p.y - frame.y0) / std::max(frame.height(), 1.0f), 0.0f, 1.0f);
  return {u, v};
}

std::optional<PanePath> payload_path(const ImGuiPayload* payload) {
  if (payload == nullptr || !payload->IsDataType(kPanePathPayload)) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(payload->Data);
  return PanePath(bytes, bytes + payload->DataSize);
}

struct Pass {
  const PaneContext& context;
  const PaneViewColors& colors;
  const PaneBodyFn& body;
  PaneViewOutput& out;
};

void draw_node(const domain::Pane& node, PanePath& path, const PaneRect& area, Pass& pass);

void draw_leaf(const domain::PaneLeaf& leaf, const PanePath& path, const PaneRect& frame, Pass& pass) {
  if (frame.empty()) return;
  const bool focused = pass.context.focused && *pass.context.focused == path;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImGui::PushID(static_cast<int>(PanePathHash{}(path)));
  // One clip rectangle for the frame, the body and the focus line, so a pane
  // costs the renderer one draw command.
  draw->PushClipRect(lo(frame), hi(frame), true);
  draw->AddRectFilled(lo(frame), hi(frame), im(pass.colors.background));
  pass.body(PaneLeafView{leaf, path, domain::content_kind_of(leaf), pane_leaf_title(leaf), pane_basis_label(leaf), focused,
                         frame},
            pass.out);
  // The focus line: one point along the bottom edge, half a point inside.
  const float y = frame.y1 - 0.5f;
  draw->AddLine(ImVec2(frame.x0 + 0.5f, y), ImVec2(frame.x1 - 0.5f, y),
                im(focused ? pass.colors.accent : pass.colors.neutral), 1.0f);
  draw->PopClipRect();

  if (!pass.context.no_drop) {
    // A dedicated drop target spanning the frame.
    ImGui::SetCursorScreenPos(lo(frame));
    const ImRect bb(lo(frame), hi(frame));
    if (ImGui::BeginDragDropTargetCustom(bb, ImGui::GetID("pane-drop"))) {
      const ImGuiPayload* preview =
          ImGui::AcceptDragDropPayload(kPanePathPayload, ImGuiDragDropFlags_AcceptBeforeDelivery |
                                                             ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
      const std::optional<PanePath> dragged = payload_path(preview);
      if (dragged && *dragged != path) {
        const auto [u, v] = pointer_share(frame);
        const domain::DockSide side = drop_side(u, v);
        const PaneRect h = drop_highlight(frame, side);
        const ImU32 fill = im(scale_color(pass.colors.accent, 0.16f));
        const ImU32 accent = im(pass.colors.accent);
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        fg->AddRectFilled(lo(h), hi(h), fill, 4.0f);
        // The stroke lies inside the rectangle's edge.
        fg->AddRect(ImVec2(h.x0 + 1.0f, h.y0 + 1.0f), ImVec2(h.x1 - 1.0f, h.y1 - 1.0f), accent, 4.0f, 0, 2.0f);
        const std::string_view label = drop_side_label(side);
        ImFont* font = ImGui::GetFont();
        const ImVec2 size = font->CalcTextSizeA(12.0f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
        fg->AddText(font, 12.0f,
                    ImVec2(std::floor((h.x0 + h.x1 - size.x) * 0.5f), std::floor((h.y0 + h.y1 - size.y) * 0.5f)),
                    accent, label.data(), label.data() + label.size());
        if (preview->IsDelivery()) {
          if (auto action = drop_action(*dragged, path, side)) pass.out.actions.push_back(std::move(*action));
        }
      }
      ImGui::EndDragDropTarget();
    }
  }
  ImGui::PopID();
}

void draw_split(const domain::PaneSplit& split, PanePath& path, const PaneRect& area, Pass& pass) {
  const bool a_empty = split.a == nullptr || domain::pane_tree_is_empty(*split.a);
  const bool b_empty = split.b == nullptr || domain::pane_tree_is_empty(*split.b);
  if (a_empty != b_empty) {
    const std::uint8_t side = a_empty ? 1 : 0;
    path.push_back(side);
    draw_node(side == 0 ? *split.a : *split.b, path, area, pass);
    path.pop_back();
    return;
  }
  const bool vertical = split.axis == domain::Axis::Vertical;  // children side by side
  const float t = vertical ? area.width() : area.height();
  const float s = split_first_extent(t, split.ratio);
  // The split direction's two edges of a rectangle.
  float PaneRect::*const start = vertical ? &PaneRect::x0 : &PaneRect::y0;
  float PaneRect::*const end = vertical ? &PaneRect::x1 : &PaneRect::y1;
  PaneRect first = area, second = area, gutter = area, hit = area;
  first.*end = area.*start + s;
  gutter.*start = first.*end;
  gutter.*end = gutter.*start + kGutterThickness;
  second.*start = gutter.*end;
  hit.*start = gutter.*start - kGutterHitMargin;
  hit.*end = gutter.*end + kGutterHitMargin;
  for (std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
    const domain::Pane* child = side == 0 ? split.a.get() : split.b.get();
    const PaneRect& r = side == 0 ? first : second;
    if (child == nullptr || r.empty()) continue;
    path.push_back(side);
    draw_node(*child, path, r, pass);
    path.pop_back();
  }
  // The gutter comes after the children, so it takes the pointer in its band.
  ImGui::PushID(static_cast<int>(PanePathHash{}(path)));
  ImGui::SetCursorScreenPos(lo(hit));
  ImGui::InvisibleButton("pane-gutter", ImVec2(std::max(hit.width(), 1.0f), std::max(hit.height(), 1.0f)));
  const bool hovered = ImGui::IsItemHovered();
  const bool dragged = ImGui::IsItemActive();
  ImGui::PopID();
  ImGui::GetWindowDrawList()->AddRectFilled(lo(gutter), hi(gutter),
                                            im(hovered || dragged ? pass.colors.accent : pass.colors.neutral));
  if (dragged) {
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    const float moved = (vertical ? d.x : d.y) / std::max(t, 1.0f);
    if (moved != 0.0f && std::isfinite(moved)) pass.out.ratio_changes.push_back({path, moved});
  }
  if (hovered || dragged) ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
}

void draw_node(const domain::Pane& node, PanePath& path, const PaneRect& area, Pass& pass) {
  if (area.empty()) return;
  if (const domain::PaneLeaf* leaf = node.as_leaf()) {
    draw_leaf(*leaf, path, area, pass);
  } else {
    draw_split(*node.as_split(), path, area, pass);
  }
}

}  // namespace

std::uint32_t pane_neutral_color(std::uint32_t outline, bool dark) { return scale_color(outline, dark ? 0.55f : 0.35f); }

void draw_pane_tree(const domain::Pane& root, const PaneContext& context, const PaneViewColors& colors,
                    const PaneRect& area, const PaneBodyFn& body, PaneViewOutput& out) {
  Pass pass{context, colors, body, out};
  PanePath path;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  draw_node(root, path, area, pass);
  ImGui::PopStyleVar();
}

float split_first_extent(float t, float ratio) {
  const float m = std::max(t - (kMinChildExtent + kGutterThickness), 0.0f);
  const float low = std::min(kMinChildExtent, m);
  const float r = std::isfinite(ratio) ? ratio : 0.5f;
  return std::clamp(r * t, low, m);
}

domain::DockSide drop_side(float u, float v) {
  u = std::clamp(u, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const float dist[4] = {u, 1.0f - u, v, 1.0f - v};
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    if (dist[i] < dist[best]) best = i;
  }
  if (dist[best] > kDropEdgeBand) return domain::DockSide::Swap;
  return static_cast<domain::DockSide>(best + 1);
}

PaneRect drop_highlight(const PaneRect& f, domain::DockSide side) {
  PaneRect r = f;
  const float cx = (f.x0 + f.x1) * 0.5f, cy = (f.y0 + f.y1) * 0.5f;
  switch (side) {
    case domain::DockSide::Swap:
      r = {f.x0 + f.width() * kDropCentreInset, f.y0 + f.height() * kDropCentreInset,
           f.x1 - f.width() * kDropCentreInset, f.y1 - f.height() * kDropCentreInset};
      break;
    case domain::DockSide::Left: r.x1 = cx; break;
    case domain::DockSide::Right: r.x0 = cx; break;
    case domain::DockSide::Top: r.y1 = cy; break;
    case domain::DockSide::Bottom: r.y0 = cy; break;
  }
  return {r.x0 + kDropInset, r.y0 + kDropInset, r.x1 - kDropInset, r.y1 - kDropInset};
}

std::string_view drop_side_label(domain::DockSide side) {
  constexpr std::array<std::string_view, 5> labels{"交换窗格", "停靠到左侧", "停靠到右侧", "停靠到上方", "停靠到下方"};
  return labels[static_cast<std::size_t>(side)];
}

std::optional<renderer::PaneAction> drop_action(const PanePath& dragged, const PanePath& target, domain::DockSide side) {
  if (dragged == target) return std::nullopt;
  if (side == domain::DockSide::Swap) return renderer::SwapPanes{dragged, target};
  return renderer::DockPane{dragged, target, side};
}

std::string pane_basis_label(const domain::PaneLeaf& leaf) {
  using domain::PaneKind;
  if (leaf.kind == PaneKind::KlineChart && leaf.settings.selected_basis &&
      !std::holds_alternative<market::Timeframe>(*leaf.settings.selected_basis)) {
    return std::visit(
        [](const auto& b) -> std::string {
          using B = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<B, domain::TickCount>) return fmt::format("{}T", b.value);
          if constexpr (std::is_same_v<B, domain::VolumeSize>) return fmt::format("{}V", b.value);
          if constexpr (std::is_same_v<B, domain::RangeSize>) return fmt::format("{}R", b.value);
          if constexpr (std::is_same_v<B, domain::RenkoSize>) return fmt::format("{}B", b.value);
          if constexpr (std::is_same_v<B, domain::TrendReversalSize>) {
            return fmt::format("{}/{}TR", b.trend_ticks, b.reversal_ticks);
          }
          return {};
        },
        *leaf.settings.selected_basis);
  }
  if (leaf.kind == PaneKind::ShaderHeatmap) return std::string(market::interval_text(market::Timeframe::MS1000));
  if (leaf.kind == PaneKind::KlineChart || leaf.kind == PaneKind::HeatmapChart || leaf.kind == PaneKind::ComparisonChart ||
      leaf.kind == PaneKind::TradeTicket) {
    for (const auto& e : leaf.stream_type) {
      if (const auto* k = std::get_if<market::PersistKline>(&e.value)) return std::string(market::interval_text(k->timeframe));
    }
  }
  return {};
}

}  // namespace qv::app
