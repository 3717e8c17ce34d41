// The per-frame update step: takes what background work delivered, applies
// it, starts the work the new state calls for and decides when the next frame
// is wanted. It draws nothing.
#include "app/app.hpp"
#include "app/fixture/fixture_data.hpp"
#include "app/frame/repaint_cadence.hpp"

namespace qv::app {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFixtureTickInterval{400};
constexpr std::size_t kFixtureTradesPerTick = 6;

}  // namespace

void App::update(FrameHost& host) {
  // Stop request of an isolated window: served with the isolated windows.

  // Performance record: whether the window is minimized, the frame interval
  // and the start of this update.
  minimized_this_frame_ = host.minimized();
  perf_hud_record_frame(*members_.perf, perf_recording(minimized_this_frame_));

  // Steps that take results of the shared Core, of isolated windows, of the
  // account service and of the agent bridge run here once those parts exist:
  // ended isolated windows, sign-out and sign-in mirroring, link state, Lighter
  // and paper state, alerts, isolated windows' subscriptions, history requests
  // and paper commands, market events from the Core, account results, token
  // refresh, wake detection, agent requests and agent history research.

  // Locked gate: no market data, history or indicator work while nobody may
  // see it.
  if (locked()) {
    exchange_->reset_for_session();
    minimized_last_frame_ = minimized_this_frame_;
    host.request_repaint_after(minimized_this_frame_ ? milliseconds(1000) : milliseconds(250));
    members_.perf->push_logic_duration();
    return;
  }
  ++frames_past_gate_;

  // Result intakes: metric history, footprint history, no-time rebuilds,
  // footprint cache, indicators and order splits.

  // Market events.
  fixture_tick(host);

  // Chart history scheduling and the footprint warm-up, the paper runner
  // guard and the watchlist quotes follow the market events.

  if (pace_frames(host)) {
    frame_tail();
    return;
  }

  // Data-administration settings, previous-day tick archive and indicator
  // script re-runs: not while minimized.

  frame_tail();
}

void App::fixture_tick(FrameHost& host) {
  if (!fixture_ || *fixture_ == FixtureScenario::HeatmapDemo) return;
  const Clock& clock = system_clock();
  const Clock::Instant now = clock.now();
  if (last_fixture_tick_ && now - *last_fixture_tick_ < kFixtureTickInterval) return;
  last_fixture_tick_ = now;
  const market::Ticker ticker = fixture_ticker();
  const FixtureDepthSnapshot depth = fixture_depth_snapshot(fixture_markets_, ticker, clock);
  DepthBook book;
  book.bids.reserve(depth.bids.size());
  book.asks.reserve(depth.asks.size());
  for (const auto& level : depth.bids) book.bids.push_back({market::Price::from_f64(level.price), market::Qty::from_f64(level.qty)});
  for (const auto& level : depth.asks) book.asks.push_back({market::Price::from_f64(level.price), market::Qty::from_f64(level.qty)});
  book.last_update_id = depth.update_count;
  book.time_ms = depth.time_ms;
  snapshot_store_.apply_depth_snapshot(ticker, std::move(book));
  snapshot_store_.merge_trade_batch(ticker, fixture_trades(fixture_markets_, ticker, kFixtureTradesPerTick, clock));
  host.request_repaint();
}

bool App::pace_frames(FrameHost& host) {
  PaceInputs inputs;
  inputs.now_minimized = host.minimized();
  // Kline history and the market-event handling's pending requests report
  // here once their loaders exist.
  const PaceDecision decision = pace_frames_decision(minimized_last_frame_, inputs);
  if (decision.focus_window) host.focus_window();
  host.request_repaint_after(decision.repaint_after);
  return decision.skip_rest;
}

void App::frame_tail() {
  StoreTotals totals;
  totals.trade_total = snapshot_store_.trades_received;
  totals.depth_update_total = snapshot_store_.depth_update_total;
  totals.newest_depth_ts = snapshot_store_.newest_depth_ts;
  members_.perf->note_logic_end(totals);
}

}  // namespace qv::app
