#include "renderer/ui/notices.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/text.hpp"
#include "renderer/ui/widgets.hpp"

namespace qv::renderer {
namespace {

constexpr float kCardGap = 8;
constexpr float kRightInset = 16;

std::uint32_t notice_mix_channel(std::uint32_t base, std::uint32_t accent, float k) {
  const float b = static_cast<float>(base);
  const float v = std::round(b + (static_cast<float>(accent) - b) * k);
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

std::uint32_t notice_mix(std::uint32_t base, std::uint32_t accent, float k) {
  return rgba(notice_mix_channel(red(base), red(accent), k), notice_mix_channel(green(base), green(accent), k),
              notice_mix_channel(blue(base), blue(accent), k), 255);
}

std::uint32_t kind_accent(const ThemeVisuals& v, ToastKind kind) {
  switch (kind) {
    case ToastKind::Success:
      return v.dark ? rgba(72, 190, 124) : rgba(22, 126, 72);
    case ToastKind::Warning:
      return v.warning_fg;
    case ToastKind::Error:
      return v.error_fg;
    case ToastKind::Info:
      return v.hyperlink;
  }
  return v.hyperlink;
}

std::string_view badge_glyph(ToastKind kind) {
  switch (kind) {
    case ToastKind::Success:
      return "✓";
    case ToastKind::Warning:
      return "!";
    case ToastKind::Error:
      return "×";
    case ToastKind::Info:
      return "i";
  }
  return "i";
}

// Soft shadow: a few widening translucent rounded rectangles.
void paint_shadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, bool dark) {
  const float total_alpha = dark ? 112.0f : 48.0f;
  constexpr int kLayers = 6;
  constexpr float kBlur = 18;
  const ImVec2 offset(0, 5);
  for (int i = kLayers; i >= 1; --i) {
    const float grow = kBlur * 0.5f * static_cast<float>(i) / kLayers;
    const auto a = static_cast<int>(total_alpha / kLayers);
    dl->AddRectFilled(ImVec2(min.x - grow + offset.x, min.y - grow + offset.y),
                      ImVec2(max.x + grow + offset.x, max.y + grow + offset.y), IM_COL32(0, 0, 0, a), radius + grow);
  }
}

void toast_kind_badge(ToastKind kind, const NoticeColors& colors, float side, float radius) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(side, side));
  const ImVec2 max(min.x + side, min.y + side);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min, max, color_u32(colors.fill), radius);
  dl->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
              color_u32(scale_color_nearest(colors.border, 0.55f)), radius, 0, 1.0f);
  paint_text_centered(dl, ImVec2(min.x + side * 0.5f, min.y + side * 0.5f), badge_glyph(kind), 13, colors.accent);
}

void toast_close_button(const ThemeVisuals& v, bool& closed) {
  const Response r = plain_button("toast_close", "×", ImVec2(24, 24), 7, 0, 0, v.weak_text, 18, v.hovered.weak_fill);
  if (r.hovered) ImGui::SetTooltip("关闭通知");
  if (r.clicked) closed = true;
}

// Frame of a card around content drawn on channel 1.
struct CardFrame {
  float radius;
  ImVec2 margin;  // left/right, top/bottom
};

template <class Content>
CardBox framed_card(const ThemeVisuals& v, CardFrame frame, Content content) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(origin.x + frame.margin.x, origin.y + frame.margin.y));
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  const CardBox box{origin, ImVec2(inner_max.x + frame.margin.x, inner_max.y + frame.margin.y)};
  dl->ChannelsSetCurrent(0);
  paint_shadow(dl, box.min, box.max, frame.radius, v.dark);
  dl->AddRectFilled(box.min, box.max, color_u32(v.panel_fill), frame.radius);
  dl->AddRect(ImVec2(box.min.x + 0.5f, box.min.y + 0.5f), ImVec2(box.max.x - 0.5f, box.max.y - 0.5f),
              color_u32(separator_color(v)), frame.radius, 0, 1.0f);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(box.min);
  ImGui::Dummy(ImVec2(box.max.x - box.min.x, box.max.y - box.min.y));
  return box;
}

}  // namespace

NoticeColors notice_palette(const ThemeVisuals& v, ToastKind kind) {
  NoticeColors c;
  c.accent = kind_accent(v, kind);
  const float k = v.dark ? 0.18f : 0.10f;
  c.fill = notice_mix(v.panel_fill, c.accent, k);
  c.text = strong_text_color(v);
  c.accent_text = label_color_on(c.accent);
  c.border = notice_mix(separator_color(v), c.accent, 0.68f);
  return c;
}

Clock::Duration toast_lifetime(ToastKind kind) {
  return kind == ToastKind::Error ? std::chrono::seconds(12) : std::chrono::seconds(5);
}

std::string_view toast_title(ToastKind kind) {
  switch (kind) {
    case ToastKind::Success:
      return "操作成功";
    case ToastKind::Warning:
      return "需要检查";
    case ToastKind::Error:
      return "操作失败";
    case ToastKind::Info:
      return "正在处理";
  }
  return "正在处理";
}

void Toasts::append(std::optional<std::string> key, ToastKind kind, std::string text, Clock::Instant now) {
  ++next_id_;
  items_.push_back(Toast{std::move(text), std::move(key), now, next_id_, kind});
  while (items_.size() > kMaxToasts) items_.erase(items_.begin());
}

void Toasts::push(ToastKind kind, std::string text, Clock::Instant now) {
  for (const Toast& t : items_) {
    if (t.kind == kind && t.text == text) return;
  }
  append(std::nullopt, kind, std::move(text), now);
}

void Toasts::upsert_keyed(std::string key, ToastKind kind, std::string text, Clock::Instant now) {
  for (Toast& t : items_) {
    if (t.key && *t.key == key) {
      t.kind = kind;
      t.text = std::move(text);
      t.created = now;
      return;
    }
  }
  append(std::move(key), kind, std::move(text), now);
}

void Toasts::remove_expired(Clock::Instant now) {
  std::erase_if(items_, [now](const Toast& t) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now - t.created);
    return whole >= toast_lifetime(t.kind);
  });
}

void Toasts::remove_ids(std::span<const std::uint64_t> ids) {
  std::erase_if(items_, [ids](const Toast& t) { return std::ranges::find(ids, t.id) != ids.end(); });
}

std::string elide_text(std::string_view text, float size, float width) {
  if (text_size(text, size).x <= width) return std::string(text);
  constexpr std::string_view kEllipsis = "…";
  std::size_t lo = 0, hi = text.size();
  // Longest prefix (at a character boundary) that fits with the ellipsis.
  auto boundary = [&](std::size_t n) {
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
  };
  while (lo < hi) {
    const std::size_t mid = boundary((lo + hi + 1) / 2);
    if (mid <= lo) break;
    const std::string candidate = std::string(text.substr(0, mid)) + std::string(kEllipsis);
    if (text_size(candidate, size).x <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
      hi = boundary(hi);
    }
  }
  return std::string(text.substr(0, lo)) + std::string(kEllipsis);
}

CardBox toast_card(const Toast& toast, const ThemeVisuals& v, const NoticeColors& colors, float max_width, bool& closed,
                   Clock::Instant now) {
  const float box_w = std::max(max_width - 68, 120.0f);
  const CardBox box = framed_card(v, CardFrame{11, ImVec2(11, 9)}, [&] {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(9, 0));
    toast_kind_badge(toast.kind, colors, 26, 7);
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(box_w, 26));
    const std::string shown = elide_text(toast.text, 12, box_w);
    const float h = text_size(shown, 12).y;
    paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + (26 - h) * 0.5f), shown, 12, colors.text);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 1));
    toast_close_button(v, closed);
    ImGui::PopStyleVar();
  });
  const double age = std::chrono::duration<double>(now - toast.created).count();
  const double life = std::chrono::duration<double>(toast_lifetime(toast.kind)).count();
  const float left = static_cast<float>(1.0 - std::min(1.0, std::max(0.0, age) / life));
  const float width = (box.max.x - box.min.x) * left;
  if (width > 0) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(box.min.x, box.max.y - 2), ImVec2(box.min.x + width, box.max.y),
                                              color_u32(colors.accent), 1);
  }
  return box;
}

CardBox toast_card_detailed(const Toast& toast, const ThemeVisuals& v, const NoticeColors& colors, float max_width,
                            bool& closed) {
  const float column = std::max(max_width - 94, 150.0f);
  return framed_card(v, CardFrame{13, ImVec2(13, 12)}, [&] {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(11, 0));
    toast_kind_badge(toast.kind, colors, 36, 10);
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(column, 0));
    sized_label(toast_title(toast.kind), 12, colors.text);
    ImGui::Dummy(ImVec2(0, 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 s = text_size(toast.text, 11, nullptr, column);
    ImGui::Dummy(ImVec2(column, s.y));
    paint_text(ImGui::GetWindowDrawList(), at, toast.text, 11, v.weak_text, nullptr, column);
    ImGui::EndGroup();
    ImGui::SameLine();
    toast_close_button(v, closed);
    ImGui::PopStyleVar();
  });
}

std::optional<Clock::Duration> Toasts::show(Clock::Instant now, float top_offset) {
  remove_expired(now);
  last_cards_.clear();
  if (items_.empty()) return std::nullopt;
  const ThemeVisuals& v = current_visuals();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float screen_w = vp->Size.x;
  float y = 12 + top_offset;
  const float w = std::max(screen_w - 48, 240.0f);
  std::vector<std::uint64_t> closed_ids;
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav;
  for (const Toast& toast : items_) {
    const NoticeColors colors = notice_palette(v, toast.kind);
    const bool detailed = toast.key.has_value() || toast.kind == ToastKind::Warning || toast.kind == ToastKind::Error;
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x - kRightInset, vp->Pos.y + y), ImGuiCond_Always,
                            ImVec2(1, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    const std::string name = fmt::format("##toast_{}", toast.id);
    bool closed = false;
    CardBox box{};
    if (ImGui::Begin(name.c_str(), nullptr, kFlags)) {
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      box = detailed ? toast_card_detailed(toast, v, colors, std::min(w, 390.0f), closed)
                     : toast_card(toast, v, colors, std::min(w, 360.0f), closed, now);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    if (closed) {
      closed_ids.push_back(toast.id);
      continue;
    }
    const float height = box.max.y - box.min.y;
    last_cards_.push_back({toast.id, box.min, box.max});
    y += height + kCardGap;
  }
  remove_ids(closed_ids);
  return std::chrono::duration_cast<Clock::Duration>(kToastRepaint);
}

}  // namespace qv::renderer
