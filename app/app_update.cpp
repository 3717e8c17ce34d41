// The per-frame update step: takes what background work delivered, applies
// it, starts the work the new state calls for and decides when the next frame
// is wanted. It draws nothing.
//
// Every phase has its place below in the order the frame runs them. Phases
// whose parts of the program are not built yet are empty steps, each marked
// "not built yet"; they are filled in where they stand.
#include "app/app.hpp"
#include "app/frame/repaint_cadence.hpp"
#include "app/jobs/task.hpp"
#include "base/runtime.hpp"
#include "base/log.hpp"

#include <type_traits>
#include <variant>

namespace qv::app {

using std::chrono::milliseconds;

namespace {

DepthBook depth_book_of(const FixtureDepthSnapshot& depth) {
  DepthBook book;
  book.bids.reserve(depth.bids.size());
  book.asks.reserve(depth.asks.size());
  for (const auto& l : depth.bids) book.bids.push_back({market::Price::from_f64(l.price), market::Qty::from_f64(l.qty)});
  for (const auto& l : depth.asks) book.asks.push_back({market::Price::from_f64(l.price), market::Qty::from_f64(l.qty)});
  book.last_update_id = depth.update_count;
  book.time_ms = depth.time_ms;
  return book;
}

// What the market-event phase reaches of the application. Live trades and
// books go into the snapshot store. Not built yet: order-flow results and
// batches, and mirroring the batch to isolated windows.
class AppMarketEvents final : public MarketEventEnv {
 public:
  AppMarketEvents(SnapshotStore& store, ExchangeRuntime& exchange, PerfHud& perf)
      : store_(store), exchange_(exchange), perf_(perf) {}

  void depth_book_ui_receive(const market::Ticker& ticker, FixtureDepthSnapshot book) override {
    store_.apply_depth_snapshot(ticker, depth_book_of(book));
  }
  void append_trades(const market::Ticker& ticker, std::vector<market::Trade> trades) override {
    store_.merge_trade_batch(ticker, std::move(trades));
  }
  void drain_order_flow_results() override {}
  std::vector<MarketEvent> drain_exchange_events() override { return exchange_.drain_exchange_events(); }
  // Trades and books answer no job, so none of them is stale.
  bool market_event_is_current(const MarketEvent&) override { return true; }
  void note_drain(std::uint64_t batch_len) override { perf_.note_drain(batch_len); }
  void broadcast_core_market_events(const std::vector<MarketEvent>&) override {}
  void handle_exchange_event(MarketEvent event) override {
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, MarketEvent::Trades>) {
            store_.merge_trade_batch(e.ticker, std::move(e.trades));
          } else {
            store_.apply_depth_snapshot(e.ticker, std::move(e.payload));
          }
        },
        event.kind);
  }
  std::vector<market::Ticker> order_flow_buffered_tickers() override { return {}; }
  bool order_flow_batch_due(const market::Ticker&) override { return false; }
  void start_order_flow_batch(const market::Ticker&) override {}

 private:
  SnapshotStore& store_;
  ExchangeRuntime& exchange_;
  PerfHud& perf_;
};

// What the footprint disk-cache phase reaches: hits go into the snapshot
// store and the status line. Not built yet: the footprint pipeline's range
// requests, its request queue and its prefetch bursts, so a miss or a
// partial hit asks for nothing more.
class AppFootprintCacheEnv {
 public:
  AppFootprintCacheEnv(SnapshotStore& store, SessionStatus& session) : store_(store), session_(session) {}

  void apply_footprint_snapshot(const market::Ticker& ticker, market::Timeframe timeframe,
                                std::vector<FootprintBar> bars) {
    store_.apply_footprint_bars(ticker, timeframe, std::move(bars));
  }
  void request_footprint_range(const TickerTimeframe&) {}
  void enqueue_footprint_request(const market::Ticker&, market::Timeframe, std::uint64_t, std::uint64_t,
                                 FootprintRequestOptions, bool) {}
  void schedule_footprint_prefetch(const TickerTimeframe&, std::uint32_t, bool) {}
  void set_status_text(std::string text) { session_.status_text = std::move(text); }

 private:
  SnapshotStore& store_;
  SessionStatus& session_;
};

}  // namespace

struct UpdatePhases {
  App& app;
  FrameHost& host;

  // Forwards what an intake handed back: its repaint request to the window,
  // its lines to their logs (a throttled line at most once per interval) and
  // its notices to the application's list.
  void take(IntakeOutcome out) {
    if (out.repaint_after) {
      host.request_repaint_after(std::chrono::ceil<milliseconds>(*out.repaint_after));
    }
    for (const TraceLine& line : out.lines) {
      if (line.target == LogTarget::FootprintTrace && !line.throttle_key.empty()) {
        const Clock::Instant now = app.clock_.now();
        auto [it, first] = app.log_throttle_.try_emplace(line.throttle_key, now);
        if (!first && now - it->second < line.throttle) continue;
        it->second = now;
      }
      write_trace_line(app.logs_, line);
    }
    for (IntakeNotice& notice : out.notices) app.notices_.push_back(std::move(notice));
  }

  // Ends the frame of an isolated window asked to stop. Not built yet: an
  // isolated window's stop file.
  bool stop_request() { return false; }

  void performance_record() { record_frame_start(app.chrome_, host); }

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
    end_locked_frame(app.chrome_, host);
    return true;
  }

  // Result intakes. Not built yet: footprint history pages (their bar
  // layouts come with the footprint pipeline) and the indicator runs; their
  // steps stay empty.
  void metric_history_results() {
    take(apply_metric_result(app.metric_runtime_, app.metric_results_.second, app.snapshot_store_, [] {
      // Not built yet: the stored metric-history load job, so no load is
      // released to run.
    }));
  }
  void footprint_history_results() {}
  void no_time_results() {
    take(drain_no_time_results(app.no_time_registry_, app.no_time_builders_, app.no_time_results_.second,
                               app.snapshot_store_, app.clock_));
  }
  void footprint_cache_results() {
    AppFootprintCacheEnv env(app.snapshot_store_, app.session_.status);
    take(drain_footprint_cache_results(app.footprint_pipeline_, app.footprint_cache_results_.second, env, app.clock_));
  }
  void indicator_results() {}
  void order_split_results() {
    take(drain_order_split_results(app.order_split_runtime_, app.order_split_results_.second, app.snapshot_store_,
                                   [&](OrderSplitJob job) { start_order_split_job(std::move(job)); }));
  }

  // Runs the job on the blocking pool; its result comes back on the
  // order-split channel and asks for a frame.
  void start_order_split_job(OrderSplitJob job) {
    spawn_app_blocking(RuntimeHandle(*app.runtime_), "order_split",
                       [tx = app.order_split_results_.first, wake = host.waker(), job = std::move(job)]() mutable {
                         if (tx.send_blocking(run_order_split_job(std::move(job))) && wake) wake();
                       });
  }

  void market_events() {
    AppMarketEvents env(app.snapshot_store_, *app.exchange_, *app.chrome_.perf);
    take(drain_market_events(app.fixture_tick_, app.fixture_, env, app.clock_));
  }

  // Not built yet: chart history (the kline history pipeline), the paper
  // runner guard and the watchlist quotes.
  void chart_history_scheduling() {}

  // Finished warm jobs are taken in. Not built yet: starting warm jobs (the
  // footprint warm job and the chart panes' footprint settings).
  void footprint_warm_up() { take(drain_warm_results(app.footprint_warmup_, app.clock_)); }
  void paper_runner_guard() {}
  void watchlist_quotes() {}

  // True when the rest of the frame up to its tail is skipped (minimized).
  bool pace_frames() { return app::pace_frames(app.chrome_, host); }

  void data_admin_settings() { app.reload_data_admin_if_due(); }
  // Not built yet: previous-day tick archive, indicator script re-runs.
  void previous_day_tick_archive() {}
  void indicator_script_rerun() {}

  void frame_tail() { end_update(app.chrome_, app.snapshot_store_); }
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
