#include "app/app.hpp"

#include <thread>

#include "app/account/device_id.hpp"
#include "app/fixture/fixture_data.hpp"
#include "app/fonts/interface_fonts.hpp"
#include "app/state/state.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/offline.hpp"
#include "base/panic.hpp"
#include "base/runtime.hpp"
#include "domain/secrets.hpp"
#include "platform/data_dirs.hpp"
#include "platform/log_switches.hpp"

namespace qv::app {
namespace {

constexpr std::string_view kLogTarget = log_target::kApp;

}  // namespace

// --- the constructor ---

App::App(FrameHost& host, Options options)
    : switches_(std::move(options.switches)),
      launch_(std::move(options.launch)),
      clock_(options.clock != nullptr ? *options.clock : system_clock()),
      logs_(options.logs ? *options.logs : process_diagnostic_logs()) {
  const bool isolated = launch_.has_value();

  // Interface fonts: the first readable candidate of each face; the atlas
  // is built with the first zoom, before the first frame.
  chrome_.font_families = interface_font_families(plan_interface_fonts());

  // Saved state, then the state this process starts from. A damaged file
  // was kept aside by the read; its notice and safety holds go to the session.
  StateLoad state_load = load_saved_state_file(platform::data_path(switches_), static_cast<std::uint64_t>(clock_.unix_millis()));
  if (isolated) {
    if (state_load.saved() == nullptr) state_load.outcome = StateLoad::Outcome::Read;
    state_load.state.open_tabs.clear();
    state_load.state.active_tab = 0;
  }
  const State* state = state_load.saved();

  // Records built from the state.
  restore_frame_chrome(chrome_, state, clock_, switches_);
  backtest_form_ = backtest_form_defaults();
  drawing_toolbar_ = restore_drawing_toolbar(state);
  workspace_ = restore_workspace(state, clock_);
  if (isolated) {
    workspace_.tabs.clear();
    workspace_.tabs.push_back(isolated_window_tab(launch_->tab, clock_));
    workspace_.active_tab = 0;
    workspace_.tab_dirty = launch_->dirty;
  }

  // Asynchronous runtime.
  try {
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{
        .name = "quorvane", .worker_threads = std::max(1u, std::thread::hardware_concurrency()), .blocking_threads = 2});
  } catch (const std::exception& e) {
    panicf("cannot build the asynchronous runtime: {}", e.what());
  }

  // Connection settings.
  LoadedConnection loaded;
  if (options.secrets != nullptr) {
    loaded = load_connection_settings(state, *options.secrets, switches_);
  } else {
    loaded.settings.network = state != nullptr ? state->network : default_network(switches_);
    loaded.settings.network.migrate_server_url();
  }
  account_.connection = std::move(loaded.settings);

  // Fixture and local mode.
  fixture_.scenario = detect_fixture_scenario(switches_);
  if (fixture_.scenario) {
    set_network_offline(true);
    arrange_fixture_workspace(workspace_, *fixture_.scenario, clock_);
    local_mode_ = false;
  } else {
    local_mode_ = platform::env_flag(switches_.local) || platform::env_flag(switches_.data);
  }

  // Exchange runtime.
  exchange_ = std::make_unique<ExchangeRuntime>();
  exchange_->attach_context(host.waker());

  // Account panel.
  AccountRestore restore = restore_account_panel(account_.connection, loaded.stored_session);
  account_.panel = std::move(restore.panel);
  if (isolated) {
    account_.panel.restoring = true;
    account_.panel.account_status = "正在连接共享 Core…";
    restore.pending_restore = false;
    restore.refresh_token.reset();
  }

  // Local stores, with the data-administration settings of the data folder.
  // An isolated window works under its cache folder and, joined to the
  // shared Core, only reads the main process's ticks: one process writes.
  std::optional<std::filesystem::path> store_root;
  if (isolated) store_root = std::filesystem::path(launch_->cache_root);
  const std::filesystem::path data_dir = platform::data_path(switches_);
  storage_ = open_local_stores(fixture_.scenario, RuntimeHandle(*runtime_), load_data_admin_settings(data_dir), data_dir,
                               std::move(store_root), isolated && launch_->core_ipc.has_value(), clock_);
  data_admin_.last_check = clock_.now();

  // In-memory market data.
  snapshot_store_ = fixture_.scenario ? build_fixture_data(*fixture_.scenario) : SnapshotStore();

  // Status fields.
  session_.status = SessionStatus::create(fixture_.scenario, local_mode_, clock_);
  apply_state_load(session_.status, state_load);
  if (options.secrets != nullptr && !isolated) {
    const bool moved_proxy = move_legacy_proxy_auth(state_load.state, *options.secrets);
    const bool moved_webhooks = move_legacy_webhook_urls(state_load.state, *options.secrets);
    if (moved_proxy || moved_webhooks) session_.status.state_dirty = true;
  }

  // Diagnostic log sessions.
  open_diagnostic_sessions(logs_);

  // Device id and account session.
  std::string device_id = options.secrets != nullptr ? load_or_create_device_id(*options.secrets) : std::string();
  account_.session = AccountSession::create(std::move(device_id), restore.refresh_token, restore.username, clock_);

  // Complete the workspace.
  workspace_ = assemble_workspace_state(std::move(workspace_), clock_);

  // The saved state is the base of every later write.
  session_.saved_base = std::make_unique<State>(std::move(state_load.state));
  chrome_.saved_theme = session_.saved_base->selected_theme;

  // Final adjustments: zoom and theme take effect with the first frame.
  chrome_.pending_zoom = effective_ui_scale(chrome_.zoom, host.monitor_points(chrome_.zoom), chrome_.ui_scale.ui_scale,
                                            chrome_.ui_scale.ui_scale_auto);
  QV_LOG_INFO(kLogTarget, "application ready: {}", session_.status.status_text);
}

App::~App() = default;

void App::on_drop() {
  if (launch_) return;  // an isolated window hands its tab back through its return file
  if (!persist_state()) QV_LOG_WARN(kLogTarget, "the state could not be written at exit");
}

bool App::locked() const { return !fixture_.scenario && !local_mode_ && !account_.panel.display_name; }

std::uint32_t App::clear_color() const { return frame_clear_color(chrome_, locked()); }

std::optional<float> App::take_pending_zoom() { return std::exchange(chrome_.pending_zoom, std::nullopt); }

bool App::persist_state() {
  State out = *session_.saved_base;
  store_frame_chrome(chrome_, out);
  store_drawing_toolbar(drawing_toolbar_, out);
  store_workspace_tabs(workspace_, out);
  if (session_.status.window_geometry) out.main_window = session_.status.window_geometry;
  return write_saved_state(session_.status, platform::data_path(switches_), out);
}

}  // namespace qv::app
