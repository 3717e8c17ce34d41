#include "app/frame/frame_chrome.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/frame/repaint_cadence.hpp"
#include "app/frame/screenshot.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "app/state/state.hpp"
#include "domain/pane_tree.hpp"
#include "market/timeframe.hpp"
#include "platform/data_dirs.hpp"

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

void track_window_size(FrameChrome& chrome, FrameHost& host, float width, float height, Clock::Instant now) {
  if (chrome.last_window_size) {
    const auto& last = *chrome.last_window_size;
    if (std::fabs(width - last[0]) >= 0.5f || std::fabs(height - last[1]) >= 0.5f) chrome.last_resize_at = now;
  }
  chrome.last_window_size = std::array<float, 2>{width, height};
  chrome.window_resizing = chrome.last_resize_at && now - *chrome.last_resize_at < kResizeSettle;
  if (chrome.window_resizing) host.request_repaint_after(milliseconds(16));
}

}  // namespace

// --- start-up and the saved state ---

void restore_frame_chrome(FrameChrome& chrome, const State* saved, Clock& clock, const Switches& switches) {
  if (saved != nullptr) {
    if (auto theme = saved->selected_theme.into_theme()) chrome.theme = *theme;
    chrome.ui_scale.ui_scale = std::isfinite(saved->scale_factor) ? saved->scale_factor : 1.0f;
    chrome.ui_scale.ui_scale_auto = saved->ui_scale_auto;
    chrome.show_perf_stats = saved->show_perf_stats;
    chrome.status_bar_collapsed = saved->status_bar_collapsed;
  } else {
    chrome.theme = domain::Theme::preset_theme(domain::ThemePreset::VIOLET);
  }
  chrome.perf = std::make_unique<PerfHud>(clock, perf_hud::csv_path_from_switches(switches, clock));
}

void store_frame_chrome(const FrameChrome& chrome, State& out) {
  out.scale_factor = chrome.ui_scale.ui_scale;
  out.ui_scale_auto = chrome.ui_scale.ui_scale_auto;
  out.show_perf_stats = chrome.show_perf_stats;
  out.status_bar_collapsed = chrome.status_bar_collapsed;
  if (chrome.saved_theme) out.selected_theme = *chrome.saved_theme;
}

std::uint32_t frame_clear_color(const FrameChrome& chrome, bool locked) {
  if (locked) return kGateFill;
  return palette_rgba8(chrome.theme.palette.background) | 0xFF000000u;
}

// --- the update step ---

void record_frame_start(FrameChrome& chrome, FrameHost& host) {
  chrome.minimized_this_frame = host.minimized();
  perf_hud_record_frame(*chrome.perf, perf_recording(chrome.minimized_this_frame));
}

void end_locked_frame(FrameChrome& chrome, FrameHost& host) {
  chrome.minimized_last_frame = chrome.minimized_this_frame;
  host.request_repaint_after(chrome.minimized_this_frame ? milliseconds(1000) : milliseconds(250));
  chrome.perf->push_logic_duration();
}

bool pace_frames(FrameChrome& chrome, FrameHost& host) {
  PaceInputs inputs;
  inputs.now_minimized = host.minimized();
  // Not built yet: kline history in flight, pending market-event requests.
  const PaceDecision decision = pace_frames_decision(chrome.minimized_last_frame, inputs);
  if (decision.focus_window) host.focus_window();
  host.request_repaint_after(decision.repaint_after);
  return decision.skip_rest;
}

void end_update(FrameChrome& chrome, const SnapshotStore& store) {
  StoreTotals totals;
  totals.trade_total = store.trades_received;
  totals.depth_update_total = store.depth_update_total;
  totals.newest_depth_ts = store.newest_depth_ts;
  chrome.perf->note_logic_end(totals);
}

// --- the drawing step ---

void begin_drawing(FrameChrome& chrome, FrameHost& host, Clock& clock) {
  chrome.perf->note_ui_start();
  chrome.window_focused = host.focused();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  track_window_size(chrome, host, viewport->Size.x, viewport->Size.y, clock.now());
}

bool apply_ui_scale(FrameChrome& chrome, FrameHost& host) {
  const ZoomKeys keys = take_zoom_keys(ImGui::GetIO());
  const ZoomDecision decision = decide_ui_scale(chrome.ui_scale, keys, chrome.zoom, host.monitor_points(chrome.zoom));
  if (decision.new_zoom) {
    chrome.pending_zoom = decision.new_zoom;
    host.request_repaint();
  }
  return decision.state_dirty;
}

bool window_too_small(FrameHost& host) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  if (viewport->Size.x >= kTinyWindowPoints && viewport->Size.y >= kTinyWindowPoints) return false;
  if (!host.minimized()) host.request_repaint_after(milliseconds(50));
  return true;
}

void draw_root_panel(const FrameChrome& chrome, bool gate, bool maximized, const std::function<void()>& workspace) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float margin = root_frame_margin(maximized);
  const ImU32 fill = gate ? kGateFill : straight(palette_rgba8(chrome.theme.palette.background) | 0xFF000000u);
  const ImU32 stroke =
      gate ? kGateStroke : straight(root_frame_stroke(chrome.theme_memory.visuals.window_stroke.color));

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
      workspace();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
  ImGui::End();
}

// --- screenshots ---

void request_screenshot(FrameChrome& chrome, FrameHost& host, std::optional<platform::PointRect> area) {
  chrome.screenshot_pending = true;
  chrome.screenshot_area = area;
  host.request_screenshot(platform::ScreenshotRequest{});
}

std::vector<IntakeNotice> handle_screenshots(FrameChrome& chrome, FrameHost& host, const domain::Pane* active_root,
                                             const Clock& clock, const Switches& switches) {
  std::vector<IntakeNotice> notices;
  const auto events = host.screenshot_events();
  if (events.empty()) return notices;
  const std::string stem = screenshot_name_stem_for(active_root);
  const float pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.x;
  const ScreenshotTarget target{platform::screenshot_dir(switches),
                                std::chrono::system_clock::time_point(milliseconds(clock.unix_millis()))};
  const auto results = collect_screenshot_results(events, chrome.screenshot_area, stem, pixels_per_point, target);
  chrome.screenshot_pending = false;
  for (const ScreenshotResult& result : results) {
    if (result) {
      notices.push_back({NoticeKind::Success, fmt::format("已截图 · {}", result->string())});
    } else {
      notices.push_back({NoticeKind::Error, result.error()});
    }
  }
  return notices;
}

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
  if (const auto tf = leaf->first_kline_timeframe()) timeframe = std::string(market::interval_text(*tf));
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

}  // namespace qv::app
