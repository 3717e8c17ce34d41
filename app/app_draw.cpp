// The per-frame drawing step, in drawing order: the frame's bookkeeping
// (focus, size changes, zoom, theme, arrived screenshots), then the root
// panel with its frame and margin and the workspace inside it, and the
// notices over it.
#include "app/app.hpp"

namespace qv::app {

void App::ui(FrameHost& host) {
  begin_drawing(chrome_, host, clock_);
  if (apply_ui_scale(chrome_, host)) session_.status.state_dirty = true;
  sync_theme_visuals(chrome_.theme.palette, chrome_.theme_memory, chrome_.zoom);
  for (IntakeNotice& notice : handle_screenshots(chrome_, host, workspace_.active_root(), clock_, switches_)) {
    toasts_.push(notice.kind, std::move(notice.text), clock_.now());
  }
  if (!window_too_small(host)) {
    // The window manager decides maximized windows here.
    const WorkspaceFrame frame{&chrome_.theme_memory.visuals, &snapshot_store()};
    draw_root_panel(chrome_, locked(), false, [&] {
      if (show_workspace(workspace_, false, frame)) session_.status.state_dirty = true;
    });
    draw_state_notice(session_.status);
    // Above everything else, below the price-alert popup once there is one.
    if (std::optional<Clock::Duration> again = toasts_.show(clock_.now(), 0)) {
      host.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(*again));
    }
  }
  if (!host.minimized()) {
    if (auto geometry = host.window_geometry()) session_.status.window_geometry = geometry;
  }
  chrome_.perf->finish_frame();
}

void App::request_screenshot(FrameHost& host, std::optional<platform::PointRect> area) {
  app::request_screenshot(chrome_, host, area);
}

}  // namespace qv::app
