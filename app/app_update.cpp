// The per-frame update step: takes what background work delivered, applies
// it, starts the work the new state calls for and decides when the next frame
// is wanted. It draws nothing.
//
// Every phase has its place below in the order the frame runs them, each one
// call of a feature function with the parts of the application it needs.
// Phases whose parts of the program are not built yet are empty steps, each
// marked with the part of the program that will fill it where it stands.
#include "platform/data_dirs.hpp"
#include "app/app.hpp"

#include "app/jobs/task.hpp"
#include "base/runtime.hpp"

namespace qv::app {
namespace {

// Isolated windows: an isolated window's stop file ends its frame.
bool stop_request() { return false; }
// Isolated windows: the tabs of ended isolated windows come back.
void ended_isolated_windows() {}
// The shared Core: a sign-out asked for by an isolated window.
void sign_out_from_isolated_window() {}
// The shared Core: a member window mirrors the Core's sign-in state.
void sign_in_mirror() {}
// The shared Core: a member window reports its link going up or down.
void link_state() {}
// The shared Core: the shared Lighter trading state and kill switch.
void lighter_trading_state() {}
// The shared Core: the shared paper accounts of a member window.
void paper_accounts() {}
// The shared Core: alert edits merged and published, or sent and mirrored.
void alerts() {}
// Isolated windows: their market subscriptions.
void isolated_window_subscriptions() {}
// Isolated windows: their history requests.
void isolated_window_history_requests() {}
// Isolated windows: their paper commands.
void isolated_window_paper_commands() {}
// The shared Core: market events received by a member window.
void core_market_events() {}
// The account service: its results.
void account_results() {}
// The account service: the token refresh every 600 s.
void token_refresh() {}
// The account service: wake detection after a gap in the wall clock.
void wake_detection() {}
// The agent bridge: its requests.
void agent_requests() {}
// The agent bridge: its history research jobs.
void agent_history_research() {}
// The footprint pipeline: footprint history pages (their bar layouts come
// with it).
void footprint_history_results() {}
// Indicator runs: their results.
void indicator_results() {}
// The kline history pipeline: chart history for the streams on screen.
void chart_history_scheduling() {}
// Paper trading: the strategy runner's guard.
void paper_runner_guard() {}
// The watchlist: its quotes every 60 s.
void watchlist_quotes() {}
// The tick archive: the previous UTC day's ticks.
void previous_day_tick_archive() {}
// Indicator scripts: their re-runs.
void indicator_script_rerun() {}

}  // namespace

void App::update(FrameHost& host) {
  if (stop_request()) return;
  record_frame_start(chrome_, host);
  ended_isolated_windows();
  sign_out_from_isolated_window();
  sign_in_mirror();
  link_state();
  lighter_trading_state();
  paper_accounts();
  alerts();
  isolated_window_subscriptions();
  isolated_window_history_requests();
  isolated_window_paper_commands();
  core_market_events();
  account_results();
  token_refresh();
  wake_detection();
  agent_requests();
  agent_history_research();

  // The locked gate: the per-session tables are reset, and only the update
  // duration is recorded.
  if (locked()) {
    exchange_->reset_for_session();
    end_locked_frame(chrome_, host);
    return;
  }
  ++frames_past_gate_;

  take(host, take_metric_results(pipelines_.metric, snapshot_store_));
  footprint_history_results();
  take(host, take_no_time_results(pipelines_.no_time, snapshot_store_, clock_));
  take(host, take_footprint_cache_results(pipelines_.footprint, snapshot_store_, session_.status.status_text, clock_));
  indicator_results();
  take(host, take_order_split_results(pipelines_.order_split, snapshot_store_, RuntimeHandle(*runtime_), host));
  take(host, take_market_events(
                 fixture_, snapshot_store_, *exchange_, [&](std::uint64_t n) { chrome_.perf->note_drain(n); }, clock_));
  chart_history_scheduling();
  take(host, take_warm_results(pipelines_.footprint, clock_));
  paper_runner_guard();
  watchlist_quotes();
  if (!pace_frames(chrome_, host)) {
    take(host, update_data_admin(data_admin_, storage_, RuntimeHandle(*runtime_), workspace_.active_root(),
                                 !fixture_.scenario.has_value(), clock_, platform::data_path(switches_)));
    previous_day_tick_archive();
    indicator_script_rerun();
  }
  end_update(chrome_, snapshot_store_);
}

void App::take(FrameHost& host, IntakeOutcome out) {
  if (out.repaint_after) {
    host.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(*out.repaint_after));
  }
  for (const TraceLine& line : out.lines) {
    if (line.target == LogTarget::FootprintTrace && !line.throttle_key.empty()) {
      const Clock::Instant now = clock_.now();
      auto [it, first] = log_throttle_.try_emplace(line.throttle_key, now);
      if (!first && now - it->second < line.throttle) continue;
      it->second = now;
    }
    write_trace_line(logs_, line);
  }
  for (IntakeNotice& notice : out.notices) toasts_.push(notice.kind, std::move(notice.text), clock_.now());
  if (out.state_changed) session_.status.state_dirty = true;
}

}  // namespace qv::app
