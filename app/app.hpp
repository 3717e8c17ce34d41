// The application object: one per process, built when the window opens,
// called by the window loop for every frame (update, then drawing) and
// dropped when the window closes. It owns all UI state and the long-lived
// components; background work reaches it only through channels and cells.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/account/account_state.hpp"
#include "app/backtest/backtest_form.hpp"
#include "app/drawing/drawing_toolbar.hpp"
#include "app/fixture/fixture_market.hpp"
#include "app/fixture/fixture_scenario.hpp"
#include "app/frame/diagnostic_logs.hpp"
#include "app/frame/perf_hud.hpp"
#include "app/ui/theme_visuals.hpp"
#include "app/ui/ui_zoom.hpp"
#include "app/intake/footprint_cache_intake.hpp"
#include "app/intake/footprint_warmup.hpp"
#include "app/intake/intake_outcome.hpp"
#include "app/intake/market_event_intake.hpp"
#include "app/intake/metric_intake.hpp"
#include "app/intake/no_time_intake.hpp"
#include "app/intake/order_split_intake.hpp"
#include "app/jobs/no_time_registry.hpp"
#include "app/runtime/exchange_runtime.hpp"
#include "app/shell/isolated_launch.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "app/session/session.hpp"
#include "app/storage_runtime/storage_runtime.hpp"
#include "app/ui/frame_host.hpp"
#include "app/workspace/workspace.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "domain/theme.hpp"
#include "platform/screenshot.hpp"

namespace qv {
class Runtime;
}

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

struct State;

// The drawing step's group of members.
struct MemberGroup {
  std::unique_ptr<PerfHud> perf;
  bool screenshot_pending = false;
  std::optional<platform::PointRect> screenshot_area;
};

MemberGroup build_member_group();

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

// Queued results of background jobs; a finishing job waits for room.
inline constexpr std::size_t kMetricResultCapacity = 2;
inline constexpr std::size_t kNoTimeResultCapacity = 64;
inline constexpr std::size_t kOrderSplitResultCapacity = 64;
inline constexpr std::size_t kFootprintCacheResultCapacity = 64;
inline constexpr std::size_t kFootprintWarmResultCapacity = 8;

class App {
 public:
  struct Options {
    std::optional<IsolatedWindowLaunch> launch;
    domain::SecretStore* secrets = nullptr;  // none: no credential store
    Clock* clock = nullptr;                  // none: the system clock
    std::optional<DiagnosticLogs> logs;      // none: the process's own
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
  float zoom() const { return zoom_; }
  // The window loop installed `zoom` with these fonts (none when they could
  // not be built).
  void zoom_installed(float zoom, platform::BakedFonts fonts) {
    zoom_ = zoom;
    fonts_ = std::move(fonts);
  }
  const ImGuiStyle& unscaled_style() const { return theme_memory_.unscaled; }
  // The interface's font families, body first (the first readable candidate
  // of each face).
  const std::vector<platform::FontFamily>& font_families() const { return font_families_; }
  // The baked fonts of each family, for text drawn in a named family.
  const platform::BakedFonts& fonts() const { return fonts_; }

  // Asks the window for a screenshot of this frame, to be cut to `area` (in
  // points) or, without one, kept whole; it is saved when it arrives.
  void request_screenshot(FrameHost& host, std::optional<platform::PointRect> area);

  // Writes "saved-state.json" now; `state_dirty` is cleared only on success.
  bool persist_state();

  // Read access for tests and the window loop.
  const SessionStatus& session() const { return session_.status; }
  SessionStatus& session() { return session_.status; }
  const Workspace& workspace() const { return workspace_; }
  const UiScalePrefs& ui_scale_prefs() const { return ui_scale_; }
  const domain::Theme& theme() const { return theme_; }
  const ConnectionSettings& connection() const { return account_.connection; }
  const AccountPanel& account_panel() const { return account_.panel; }
  const std::optional<FixtureScenario>& fixture() const { return fixture_; }
  bool local_mode() const { return local_mode_; }
  bool minimized_last_frame() const { return minimized_last_frame_; }
  bool window_resizing() const { return window_resizing_; }
  const SnapshotStore& snapshot_store() const { return snapshot_store_; }
  ExchangeRuntime& exchange() { return *exchange_; }
  const MemberGroup& members() const { return members_; }
  const std::optional<std::string>& display_name() const { return account_.panel.display_name; }
  std::size_t frames_past_gate() const { return frames_past_gate_; }
  // The notices the result intakes raised, oldest first.
  const std::vector<IntakeNotice>& notices() const { return notices_; }

  // The local stores and the active data-administration settings.
  const StorageRuntime& storage() const { return storage_; }
  const DataAdminSettings& data_admin() const { return storage_.settings; }

  // The sending end of the no-time rebuild results, for the rebuild jobs.
  Sender<NoTimeRebuildResult> no_time_result_sender() const { return no_time_results_.first; }
  // The sending ends of the footprint disk-cache lookups and warm jobs.
  Sender<FootprintCacheResult> footprint_cache_result_sender() const { return footprint_cache_results_.first; }
  Sender<FootprintWarmResult> footprint_warm_result_sender() const { return footprint_warm_sender_; }
  const FootprintPipelineState& footprint_pipeline() const { return footprint_pipeline_; }
  FootprintWarmup& footprint_warmup() { return footprint_warmup_; }

 private:
  // The update step's phases (app_update.cpp).
  friend struct UpdatePhases;

  // Data administration (app_data_admin.cpp): re-reads "data-admin.json"
  // every 15 s and applies a changed record; switches panes whose tick-based
  // surfaces the allowlist no longer allows.
  void reload_data_admin_if_due();
  void enforce_tick_allowlist();

  // Drawing-step pieces.
  void track_window_size(FrameHost& host, float width, float height);
  void apply_ui_scale(FrameHost& host);
  void draw_root_panel(bool gate, bool maximized);
  void handle_screenshots(FrameHost& host);

  std::optional<IsolatedWindowLaunch> launch_;
  std::optional<FixtureScenario> fixture_;
  bool local_mode_ = false;
  std::unique_ptr<Runtime> runtime_;

  Workspace workspace_;
  domain::Theme theme_;
  std::optional<domain::SerTheme> saved_theme_;
  UiScalePrefs ui_scale_;
  bool show_perf_stats_ = true;
  bool status_bar_collapsed_ = false;
  MemberGroup members_;
  DrawingToolbar drawing_toolbar_;
  BacktestForm backtest_form_;
  SessionState session_;
  AccountState account_;

  SnapshotStore snapshot_store_;
  std::unique_ptr<ExchangeRuntime> exchange_;
  FixtureTickState fixture_tick_;

  // The local stores with the active data-administration settings, and the
  // last look at "data-admin.json".
  StorageRuntime storage_;
  Clock::Instant last_data_admin_check_;

  // Background work whose results the update step takes in.
  Clock& clock_;
  using MetricResult = MetricJobResult<std::vector<MetricPoint>>;
  MetricRuntime metric_runtime_;
  std::pair<Sender<MetricResult>, Receiver<MetricResult>> metric_results_ =
      make_channel<MetricResult>(kMetricResultCapacity);
  NoTimeRegistry no_time_registry_;
  NoTimeBuilders no_time_builders_;
  std::pair<Sender<NoTimeRebuildResult>, Receiver<NoTimeRebuildResult>> no_time_results_ =
      make_channel<NoTimeRebuildResult>(kNoTimeResultCapacity);
  OrderSplitRuntime order_split_runtime_;
  std::pair<Sender<OrderSplitResult>, Receiver<OrderSplitResult>> order_split_results_ =
      make_channel<OrderSplitResult>(kOrderSplitResultCapacity);
  FootprintPipelineState footprint_pipeline_;
  std::pair<Sender<FootprintCacheResult>, Receiver<FootprintCacheResult>> footprint_cache_results_ =
      make_channel<FootprintCacheResult>(kFootprintCacheResultCapacity);
  Sender<FootprintWarmResult> footprint_warm_sender_;
  FootprintWarmup footprint_warmup_;

  // What the intakes handed back: notices to show, and the last time each
  // throttled timing-log line was written (the pipeline logs throttle their
  // own lines).
  std::vector<IntakeNotice> notices_;
  std::unordered_map<std::string, Clock::Instant> log_throttle_;
  DiagnosticLogs logs_;

  bool window_focused_ = false;
  std::optional<std::array<float, 2>> last_window_size_;
  std::optional<std::chrono::steady_clock::time_point> last_resize_at_;
  bool window_resizing_ = false;
  bool minimized_last_frame_ = false;
  bool minimized_this_frame_ = false;

  ThemeVisualsMemory theme_memory_;
  std::vector<platform::FontFamily> font_families_;
  platform::BakedFonts fonts_;
  float zoom_ = 1.0f;
  std::optional<float> pending_zoom_;
  std::size_t frames_past_gate_ = 0;
};

}  // namespace qv::app
