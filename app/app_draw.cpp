// The per-frame drawing step, in drawing order: the frame's bookkeeping
// (focus, size changes, zoom, theme, arrived screenshots), then the root
// panel with its frame and margin and the workspace inside it.
#include "app/app.hpp"

namespace qv::app {

void App::ui(FrameHost& host) {
  begin_drawing(chrome_, host, clock_);
  if (apply_ui_scale(chrome_, host)) session_.status.state_dirty = true;
  sync_theme_visuals(chrome_.theme.palette, chrome_.theme_memory, chrome_.zoom);
  for (IntakeNotice& notice : handle_screenshots(chrome_, host, workspace_.active_root(), clock_, switches_)) {
    notices_.push_back(std::move(notice));
  }
  if (!window_too_small(host)) {
    // The window manager decides maximized windows here.
    draw_root_panel(chrome_, locked(), false, [&] { show_workspace(workspace_, false); });
    draw_state_notice(session_.status);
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
