// The frame chrome: what the window's frame keeps across frames. The theme in
// force and the selection to save, the zoom preferences and the zoom in force
// with its fonts, the performance record, the window bookkeeping (focus, size
// changes, minimized) and the screenshot asked for. The update step records
// and paces frames with it; the drawing step draws the root panel from it.
//
//   restore_frame_chrome(chrome, saved, clock, switches);            // at start-up
//   record_frame_start(chrome, host);                      // first in every update step
//   draw_root_panel(chrome, gate, false, [&] { ... });     // the workspace inside the panel
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/perf_hud.hpp"
#include "app/intake/intake_outcome.hpp"
#include "app/ui/frame_host.hpp"
#include "app/ui/theme_visuals.hpp"
#include "app/ui/ui_zoom.hpp"
#include "base/clock.hpp"
#include "base/switches.hpp"
#include "domain/theme.hpp"
#include "platform/fonts.hpp"
#include "platform/screenshot.hpp"

namespace qv::domain {
struct Pane;
}

namespace qv::app {

struct State;
class SnapshotStore;

struct FrameChrome {
  // Theme and zoom.
  domain::Theme theme;
  std::optional<domain::SerTheme> saved_theme;  // the selection written with the state
  UiScalePrefs ui_scale;
  bool show_perf_stats = true;
  bool status_bar_collapsed = false;
  ThemeVisualsMemory theme_memory;
  std::vector<platform::FontFamily> font_families;
  platform::BakedFonts fonts;
  float zoom = 1.0f;
  std::optional<float> pending_zoom;

  std::unique_ptr<PerfHud> perf;

  // The window.
  bool window_focused = false;
  std::optional<std::array<float, 2>> last_window_size;
  std::optional<Clock::Instant> last_resize_at;
  bool window_resizing = false;
  bool minimized_last_frame = false;
  bool minimized_this_frame = false;

  // A screenshot asked for and not yet arrived, and the area to cut it to.
  bool screenshot_pending = false;
  std::optional<platform::PointRect> screenshot_area;
};

// The saved theme, zoom preferences, performance switch and status bar (the
// violet theme without a saved state), and a performance record on `clock`.
void restore_frame_chrome(FrameChrome& chrome, const State* saved, Clock& clock, const Switches& switches);
// The zoom preferences, switches and theme selection into `out`.
void store_frame_chrome(const FrameChrome& chrome, State& out);

// What the window is cleared with: premultiplied RGBA8 (IM_COL32 order).
std::uint32_t frame_clear_color(const FrameChrome& chrome, bool locked);

// --- the update step ---

// The performance record's frame start: not measured while minimized.
void record_frame_start(FrameChrome& chrome, FrameHost& host);
// A locked frame ends early: the next frame comes after 250 ms (1 s while
// minimized) and only the update duration is recorded.
void end_locked_frame(FrameChrome& chrome, FrameHost& host);
// Paces the frames; true when the rest of the frame up to its tail is
// skipped (minimized).
bool pace_frames(FrameChrome& chrome, FrameHost& host);
// The end of the update step: the store's running totals go to the record.
void end_update(FrameChrome& chrome, const SnapshotStore& store);

// --- the drawing step ---

// The drawing step's start: the record's mark, the focus, and the size
// changes (the window counts as resizing for 140 ms after one).
void begin_drawing(FrameChrome& chrome, FrameHost& host, Clock& clock);
// The frame's zoom keys; true when the saved preferences changed.
bool apply_ui_scale(FrameChrome& chrome, FrameHost& host);
// True for a window under 16 points either way, which draws nothing and asks
// for another frame in 50 ms unless minimized.
bool window_too_small(FrameHost& host);
// The root panel with its frame and margin; `workspace` draws inside it
// unless the gate is shown.
void draw_root_panel(const FrameChrome& chrome, bool gate, bool maximized, const std::function<void()>& workspace);

// Asks the window for a screenshot of this frame, to be cut to `area` (in
// points) or, without one, kept whole.
void request_screenshot(FrameChrome& chrome, FrameHost& host, std::optional<platform::PointRect> area);
// The screenshots that arrived with this frame, saved under the first chart
// pane's name at the wall-clock time of `clock`; one notice each, in the
// order of their events.
std::vector<IntakeNotice> handle_screenshots(FrameChrome& chrome, FrameHost& host, const domain::Pane* active_root,
                                             const Clock& clock,
                                             const Switches& switches);

// The first chart pane's screenshot file-name stem: "{label}-{tf}", the
// label alone, "chart-{tf}" or "chart".
std::string screenshot_name_stem(const std::optional<std::string>& ticker_label,
                                 const std::optional<std::string>& timeframe);
std::string screenshot_name_stem_for(const domain::Pane* root);

// The margin around the workspace (points): none while maximized.
float root_frame_margin(bool maximized);

// The root panel's stroke colour from the visuals' window stroke: each
// channel, alpha included, × 0.85, rounded.
std::uint32_t root_frame_stroke(std::uint32_t window_stroke);

// The locked gate's fill and stroke (straight sRGB, opaque).
inline constexpr std::uint32_t kGateFill = 0xFF26160Au;    // rgb(10, 22, 38)
inline constexpr std::uint32_t kGateStroke = 0xFF362723u;  // rgb(35, 39, 54)

}  // namespace qv::app
