// The per-frame drawing step: window bookkeeping (focus, size changes, the
// resizing flag), zoom and theme, the root panel with its frame and margin,
// and the workspace inside it.
#include <imgui.h>

#include <cmath>

#include "app/app.hpp"
#include "app/frame/screenshot.hpp"
#include "platform/data_dirs.hpp"
#include "storage/keys.hpp"

namespace qv::app {
namespace {

using std::chrono::milliseconds;

constexpr auto kResizeSettle = milliseconds(140);
constexpr float kTinyWindowPoints = 16.0f;

ImU32 straight(std::uint32_t premultiplied) { return ImGui::ColorConvertFloat4ToU32(imgui_color(premultiplied)); }

// The first leaf of a chart kind (one with a chart view), depth first:
// splits are descended, other leaves end their branch.
const domain::PaneLeaf* first_chart_leaf(const domain::Pane& pane) {
  if (const auto* split = pane.as_split()) {
    if (split->a) {
      if (const auto* found = first_chart_leaf(*split->a)) return found;
    }
    return split->b ? first_chart_leaf(*split->b) : nullptr;
  }
  const auto* leaf = pane.as_leaf();
  return leaf != nullptr && domain::pane_kind_info(leaf->kind).chart_view ? leaf : nullptr;
}

// The workspace main view: the tabs' pane trees are drawn here by the
// workspace views.
void show_workspace(App&, bool /*maximized*/) {}

}  // namespace

std::string screenshot_name_stem(const std::optional<std::string>& ticker_label,
                                 const std::optional<std::string>& timeframe) {
  if (ticker_label && timeframe) return fmt::format("{}-{}", *ticker_label, *timeframe);
  if (ticker_label) return *ticker_label;
  if (timeframe) return fmt::format("chart-{}", *timeframe);
  return "chart";
}

std::string screenshot_name_stem_for(const domain::Pane* root) {
  const domain::PaneLeaf* leaf = root != nullptr ? first_chart_leaf(*root) : nullptr;
  if (leaf == nullptr) return screenshot_name_stem(std::nullopt, std::nullopt);
  std::optional<std::string> label;
  if (!leaf->stream_type.empty()) label = std::string(leaf->stream_type.front().ticker().display_str());
  std::optional<std::string> timeframe;
  if (const auto tf = leaf->first_kline_timeframe()) timeframe = std::string(storage::timeframe_text(*tf));
  return screenshot_name_stem(label, timeframe);
}

float root_frame_margin(bool maximized) { return maximized ? 0.0f : 12.0f; }

std::uint32_t root_frame_stroke(std::uint32_t window_stroke) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double c = static_cast<double>((window_stroke >> shift) & 0xFFu);
    const auto scaled = static_cast<std::uint32_t>(std::min(255.0, std::max(0.0, c * 0.85 + 0.5)));
    out |= scaled << shift;
  }
  return out;
}

void App::ui(FrameHost& host) {
  members_.perf->note_ui_start();
  window_focused_ = host.focused();

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  track_window_size(host, viewport->Size.x, viewport->Size.y);

  apply_ui_scale(host);
  sync_theme_visuals(theme_.palette, theme_memory_, zoom_);

  handle_screenshots(host);

  if (viewport->Size.x < kTinyWindowPoints || viewport->Size.y < kTinyWindowPoints) {
    if (!host.minimized()) host.request_repaint_after(milliseconds(50));
  } else {
    // The window manager decides maximized windows here.
    draw_root_panel(locked(), false);
  }
  members_.perf->finish_frame();
}

void App::request_screenshot(FrameHost& host, std::optional<platform::PointRect> area) {
  members_.screenshot_pending = true;
  members_.screenshot_area = area;
  host.request_screenshot(platform::ScreenshotRequest{});
}

// The screenshots that arrived with this frame, saved under the first chart
// pane's name; each gives a notice, in the order of their events.
void App::handle_screenshots(FrameHost& host) {
  const auto events = host.screenshot_events();
  if (events.empty()) return;
  const std::string stem = screenshot_name_stem_for(workspace_.active_root());
  const float pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.x;
  const ScreenshotTarget target{platform::screenshot_dir(), std::chrono::system_clock::now()};
  const auto results = collect_screenshot_results(events, members_.screenshot_area, stem, pixels_per_point, target);
  members_.screenshot_pending = false;
  for (const ScreenshotResult& result : results) {
    if (result) {
      notices_.push_back({NoticeKind::Success, fmt::format("已截图 · {}", result->string())});
    } else {
      notices_.push_back({NoticeKind::Error, result.error()});
    }
  }
}

void App::track_window_size(FrameHost& host, float width, float height) {
  const auto now = std::chrono::steady_clock::now();
  if (last_window_size_) {
    const auto& last = *last_window_size_;
    if (std::fabs(width - last[0]) >= 0.5f || std::fabs(height - last[1]) >= 0.5f) last_resize_at_ = now;
  }
  last_window_size_ = std::array<float, 2>{width, height};
  window_resizing_ = last_resize_at_ && now - *last_resize_at_ < kResizeSettle;
  if (window_resizing_) host.request_repaint_after(milliseconds(16));
}

void App::apply_ui_scale(FrameHost& host) {
  const ZoomKeys keys = take_zoom_keys(ImGui::GetIO());
  const ZoomDecision decision = decide_ui_scale(ui_scale_, keys, zoom_, host.monitor_points(zoom_));
  if (decision.state_dirty) session_.status.state_dirty = true;
  if (decision.new_zoom) {
    pending_zoom_ = decision.new_zoom;
    host.request_repaint();
  }
}

void App::draw_root_panel(bool gate, bool maximized) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float margin = root_frame_margin(maximized);
  const ImU32 fill = gate ? kGateFill : straight(palette_rgba8(theme_.palette.background) | 0xFF000000u);
  const ImU32 stroke = gate ? kGateStroke : straight(root_frame_stroke(theme_memory_.visuals.window_stroke.color));

  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleColor(ImGuiCol_Border, stroke);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                      ImGuiWindowFlags_NoNavFocus;
  ImGui::Begin("##root_panel", nullptr, kFlags);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  if (!gate) {
    // The workspace area: one point inside the panel.
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + 1.0f, ImGui::GetCursorPosY() + 1.0f));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    if (ImGui::BeginChild("##workspace", ImVec2(std::max(1.0f, avail.x - 1.0f), std::max(1.0f, avail.y - 1.0f)),
                          false, ImGuiWindowFlags_NoScrollWithMouse)) {
      show_workspace(*this, maximized);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
  ImGui::End();
}

}  // namespace qv::app
