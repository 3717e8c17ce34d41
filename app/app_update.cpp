// The per-frame update step: takes what background work delivered, applies
// it, starts the work the new state calls for and decides when the next frame
// is wanted. It draws nothing.
//
// Every phase has its place below in the order the frame runs them. Phases
// whose parts of the program are not built yet are empty steps, each marked
// "not built yet"; they are filled in where they stand.
#include "app/app.hpp"
#include "app/fixture/fixture_data.hpp"
#include "app/frame/repaint_cadence.hpp"

namespace qv::app {

using std::chrono::milliseconds;

namespace {

constexpr milliseconds kFixtureTickInterval{400};
constexpr std::size_t kFixtureTradesPerTick = 6;

}  // namespace

struct UpdatePhases {
  App& app;
  FrameHost& host;

  // Ends the frame of an isolated window asked to stop. Not built yet: an
  // isolated window's stop file.
  bool stop_request() { return false; }

  void performance_record() {
    app.minimized_this_frame_ = host.minimized();
    perf_hud_record_frame(*app.members_.perf, perf_recording(app.minimized_this_frame_));
  }

  // Not built yet: the shared Core, isolated windows, the account service and
  // the agent bridge.
  void ended_isolated_windows() {}
  void sign_out_from_isolated_window() {}
  void sign_in_mirror() {}
  void link_state() {}
  void lighter_trading_state() {}
  void paper_accounts() {}
  void alerts() {}
  void isolated_window_subscriptions() {}
  void isolated_window_history_requests() {}
  void isolated_window_paper_commands() {}
  void core_market_events() {}
  void account_results() {}
  void token_refresh() {}
  void wake_detection() {}
  void agent_requests() {}
  void agent_history_research() {}

  // Locked: the per-session tables are reset, the next frame comes after
  // 250 ms (1 s while minimized) and only the update duration is recorded.
  bool locked_gate() {
    if (!app.locked()) return false;
    app.exchange_->reset_for_session();
    app.minimized_last_frame_ = app.minimized_this_frame_;
    host.request_repaint_after(app.minimized_this_frame_ ? milliseconds(1000) : milliseconds(250));
    app.members_.perf->push_logic_duration();
    return true;
  }

  // Result intakes. Not built yet: their background work.
  void metric_history_results() {}
  void footprint_history_results() {}
  void no_time_results() {}
  void footprint_cache_results() {}
  void indicator_results() {}
  void order_split_results() {}

  void market_events() {
    fixture_tick();
    // Not built yet: order-flow results, the exchange event drain and its
    // handling, order-flow batches (fixture mode drains nothing).
  }

  // The synthetic market of fixture mode: a book and six trades of the
  // fixture instrument at most every 400 ms (none in the heatmap demo).
  void fixture_tick() {
    if (!app.fixture_ || *app.fixture_ == FixtureScenario::HeatmapDemo) return;
    const Clock& clock = system_clock();
    const Clock::Instant now = clock.now();
    if (app.last_fixture_tick_ && now - *app.last_fixture_tick_ < kFixtureTickInterval) return;
    app.last_fixture_tick_ = now;
    const market::Ticker ticker = fixture_ticker();
    const FixtureDepthSnapshot depth = fixture_depth_snapshot(app.fixture_markets_, ticker, clock);
    DepthBook book;
    book.bids.reserve(depth.bids.size());
    book.asks.reserve(depth.asks.size());
    for (const auto& l : depth.bids) book.bids.push_back({market::Price::from_f64(l.price), market::Qty::from_f64(l.qty)});
    for (const auto& l : depth.asks) book.asks.push_back({market::Price::from_f64(l.price), market::Qty::from_f64(l.qty)});
    book.last_update_id = depth.update_count;
    book.time_ms = depth.time_ms;
    app.snapshot_store_.apply_depth_snapshot(ticker, std::move(book));
    app.snapshot_store_.merge_trade_batch(ticker,
                                          fixture_trades(app.fixture_markets_, ticker, kFixtureTradesPerTick, clock));
    host.request_repaint();
  }

  // Not built yet: chart history (it also needs an open tick store), the
  // footprint warm-up, the paper runner guard and the watchlist quotes.
  void chart_history_scheduling() {}
  void footprint_warm_up() {}
  void paper_runner_guard() {}
  void watchlist_quotes() {}

  // True when the rest of the frame up to its tail is skipped (minimized).
  bool pace_frames() {
    PaceInputs inputs;
    inputs.now_minimized = host.minimized();
    // Not built yet: kline history in flight, pending market-event requests.
    const PaceDecision decision = pace_frames_decision(app.minimized_last_frame_, inputs);
    if (decision.focus_window) host.focus_window();
    host.request_repaint_after(decision.repaint_after);
    return decision.skip_rest;
  }

  // Not built yet: data-administration settings, previous-day tick archive,
  // indicator script re-runs.
  void data_admin_settings() {}
  void previous_day_tick_archive() {}
  void indicator_script_rerun() {}

  void frame_tail() {
    StoreTotals totals;
    totals.trade_total = app.snapshot_store_.trades_received;
    totals.depth_update_total = app.snapshot_store_.depth_update_total;
    totals.newest_depth_ts = app.snapshot_store_.newest_depth_ts;
    app.members_.perf->note_logic_end(totals);
  }
};

void App::update(FrameHost& host) {
  UpdatePhases phase{*this, host};
  if (phase.stop_request()) return;
  phase.performance_record();
  phase.ended_isolated_windows();
  phase.sign_out_from_isolated_window();
  phase.sign_in_mirror();
  phase.link_state();
  phase.lighter_trading_state();
  phase.paper_accounts();
  phase.alerts();
  phase.isolated_window_subscriptions();
  phase.isolated_window_history_requests();
  phase.isolated_window_paper_commands();
  phase.core_market_events();
  phase.account_results();
  phase.token_refresh();
  phase.wake_detection();
  phase.agent_requests();
  phase.agent_history_research();
  if (phase.locked_gate()) return;
  ++frames_past_gate_;
  phase.metric_history_results();
  phase.footprint_history_results();
  phase.no_time_results();
  phase.footprint_cache_results();
  phase.indicator_results();
  phase.order_split_results();
  phase.market_events();
  phase.chart_history_scheduling();
  phase.footprint_warm_up();
  phase.paper_runner_guard();
  phase.watchlist_quotes();
  if (!phase.pace_frames()) {
    phase.data_admin_settings();
    phase.previous_day_tick_archive();
    phase.indicator_script_rerun();
  }
  phase.frame_tail();
}

}  // namespace qv::app
