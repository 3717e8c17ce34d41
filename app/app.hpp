// The application object: one per process, built when the window opens,
// called by the window loop for every frame (update, then drawing) and
// dropped when the window closes. It is the composition root: it owns the
// runtime, the channels, the shared services and one state object per
// feature, builds them in their order, runs the phases of the update step in
// their order (each phase one call of a feature function with the parts of
// the application it needs) and draws in the drawing order. Background work
// reaches it only through channels and cells.
//
//   App app(host, App::Options{});
//   app.update(host);  // then, inside the toolkit's frame:
//   app.ui(host);
//
// The folders of app/ in two layers. Features keep a state struct with the
// functions that update and draw it, and never include one another:
// account, backtest, data_admin, drawing, frame, session, trade_ticket,
// workspace. What features share lies below them and includes no feature:
// ui (frame host, theme visuals, zoom), intake (the result intakes and
// pipelines), state (saved records), events, snapshot, jobs, runtime,
// storage_runtime, fixture, fonts, history, chart, panes, settings. Above
// both stand the application's own files and shell (the process entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/account/account_state.hpp"
#include "app/backtest/backtest_form.hpp"
#include "app/data_admin/data_admin_state.hpp"
#include "app/drawing/drawing_toolbar.hpp"
#include "app/fixture/fixture_state.hpp"
#include "app/frame/diagnostic_logs.hpp"
#include "app/frame/frame_chrome.hpp"
#include "app/intake/intake_outcome.hpp"
#include "app/intake/pipelines.hpp"
#include "app/runtime/exchange_runtime.hpp"
#include "app/session/session.hpp"
#include "app/shell/isolated_launch.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "app/storage_runtime/storage_runtime.hpp"
#include "app/ui/frame_host.hpp"
#include "app/workspace/workspace.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/switches.hpp"
#include "domain/theme.hpp"
#include "platform/screenshot.hpp"
#include "renderer/ui/notices.hpp"

namespace qv {
class Runtime;
}

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

struct State;

class App {
 public:
  struct Options {
    std::optional<IsolatedWindowLaunch> launch;
    domain::SecretStore* secrets = nullptr;  // none: no credential store
    Clock* clock = nullptr;                  // none: the system clock
    std::optional<DiagnosticLogs> logs;      // none: the process's own
    Switches switches;                       // the environment, read at start-up
  };

  // Builds the application before the first frame. Never fails; a step that
  // cannot complete falls back to its defaults.
  App(FrameHost& host, Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Before the members go: the state is written synchronously.
  void on_drop();

  // The per-frame update step (changes state only).
  void update(FrameHost& host);
  // The per-frame drawing step, inside the toolkit's frame.
  void ui(FrameHost& host);

  // No fixture scenario, local mode off and nobody signed in.
  bool locked() const;
  // What the window is cleared with: premultiplied RGBA8 (IM_COL32 order).
  std::uint32_t clear_color() const;

  // The zoom the drawing step asked for, taken by the window loop between
  // frames (the font atlas cannot change inside a frame).
  std::optional<float> take_pending_zoom();
  float zoom() const { return chrome_.zoom; }
  // The window loop installed `zoom` with these fonts (none when they could
  // not be built).
  void zoom_installed(float zoom, platform::BakedFonts fonts) {
    chrome_.zoom = zoom;
    chrome_.fonts = std::move(fonts);
  }
  const ImGuiStyle& unscaled_style() const { return chrome_.theme_memory.unscaled; }
  // The interface's font families, body first (the first readable candidate
  // of each face).
  const std::vector<platform::FontFamily>& font_families() const { return chrome_.font_families; }
  // The baked fonts of each family, for text drawn in a named family.
  const platform::BakedFonts& fonts() const { return chrome_.fonts; }

  // Asks the window for a screenshot of this frame, to be cut to `area` (in
  // points) or, without one, kept whole; it is saved when it arrives.
  void request_screenshot(FrameHost& host, std::optional<platform::PointRect> area);

  // Writes "saved-state.json" now; `state_dirty` is cleared only on success.
  bool persist_state();

  // Read access for tests and the window loop.
  const SessionStatus& session() const { return session_.status; }
  SessionStatus& session() { return session_.status; }
  const Workspace& workspace() const { return workspace_; }
  const UiScalePrefs& ui_scale_prefs() const { return chrome_.ui_scale; }
  const domain::Theme& theme() const { return chrome_.theme; }
  const FrameChrome& chrome() const { return chrome_; }
  const ConnectionSettings& connection() const { return account_.connection; }
  const AccountPanel& account_panel() const { return account_.panel; }
  const std::optional<FixtureScenario>& fixture() const { return fixture_.scenario; }
  bool local_mode() const { return local_mode_; }
  bool minimized_last_frame() const { return chrome_.minimized_last_frame; }
  bool window_resizing() const { return chrome_.window_resizing; }
  const SnapshotStore& snapshot_store() const { return snapshot_store_; }
  ExchangeRuntime& exchange() { return *exchange_; }
  const std::optional<std::string>& display_name() const { return account_.panel.display_name; }
  std::size_t frames_past_gate() const { return frames_past_gate_; }
  // The notices listed now (the phases' and the drawing step's), oldest first.
  const std::vector<renderer::Toast>& notices() const { return toasts_.items(); }

  // The local stores and the active data-administration settings.
  const StorageRuntime& storage() const { return storage_; }
  const DataAdminSettings& data_admin() const { return storage_.settings; }

  // The sending end of the no-time rebuild results, for the rebuild jobs.
  Sender<NoTimeRebuildResult> no_time_result_sender() const { return pipelines_.no_time.results.first; }
  // The sending ends of the footprint disk-cache lookups and warm jobs.
  Sender<FootprintCacheResult> footprint_cache_result_sender() const {
    return pipelines_.footprint.cache_results.first;
  }
  Sender<FootprintWarmResult> footprint_warm_result_sender() const { return pipelines_.footprint.warm_sender; }
  const FootprintPipelineState& footprint_pipeline() const { return pipelines_.footprint.state; }
  FootprintWarmup& footprint_warmup() { return pipelines_.footprint.warmup; }

 private:
  // Applies what a phase handed back: its repaint request to the window, its
  // lines to their logs (a throttled line at most once per interval), its
  // notices to the list and a changed saved state to the session.
  void take(FrameHost& host, IntakeOutcome out);

  // How this process runs.
  Switches switches_;
  std::optional<IsolatedWindowLaunch> launch_;
  Clock& clock_;
  DiagnosticLogs logs_;
  FixtureState fixture_;
  bool local_mode_ = false;
  std::unique_ptr<Runtime> runtime_;

  // Feature states.
  Workspace workspace_;
  FrameChrome chrome_;
  DrawingToolbar drawing_toolbar_;
  BacktestForm backtest_form_;
  SessionState session_;
  AccountState account_;
  DataAdminState data_admin_;

  // Shared services: the in-memory market data, the exchange streams and the
  // local stores with the active data-administration settings.
  SnapshotStore snapshot_store_;
  std::unique_ptr<ExchangeRuntime> exchange_;
  StorageRuntime storage_;

  // Background work whose results the update step takes in.
  Pipelines pipelines_;

  // The notices shown at the top right, and the last time each throttled
  // timing-log line was written (the pipeline logs throttle their own lines).
  renderer::Toasts toasts_;
  std::unordered_map<std::string, Clock::Instant> log_throttle_;

  std::size_t frames_past_gate_ = 0;
};

}  // namespace qv::app
