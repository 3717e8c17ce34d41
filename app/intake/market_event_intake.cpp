#include "app/intake/market_event_intake.hpp"

namespace qv::app {

bool order_flow_batch_due(const OrderFlowBatches& batches, const market::Ticker& ticker, Clock& clock) {
  auto count = batches.buffered.find(ticker);
  if (count == batches.buffered.end()) return false;
  if (count->second > kOrderFlowBatchItems) return true;
  auto last = batches.last_batch.find(ticker);
  return last != batches.last_batch.end() && clock.now() - last->second >= kOrderFlowBatchEvery;
}

IntakeOutcome drain_market_events(FixtureTickState& tick, std::optional<FixtureScenario> fixture, MarketEventEnv& env,
                                  Clock& clock) {
  IntakeOutcome out;
  if (fixture && *fixture != FixtureScenario::HeatmapDemo) {
    const Clock::Instant now = clock.now();
    if (!tick.last_tick || now - *tick.last_tick >= kFixtureTickEvery) {
      tick.last_tick = now;
      const market::Ticker ticker("BTCUSDT", market::Exchange::BinanceLinear);
      env.depth_book_ui_receive(ticker, fixture_depth_snapshot(tick.markets, ticker, clock));
      env.append_trades(ticker, fixture_trades(tick.markets, ticker, kFixtureTickTrades, clock));
      out.repaint();
    }
  }
  env.drain_order_flow_results();
  if (fixture) return out;

  std::vector<MarketEvent> batch = env.drain_exchange_events();
  std::erase_if(batch, [&](const MarketEvent& e) { return !env.market_event_is_current(e); });
  env.note_drain(batch.size());
  env.broadcast_core_market_events(batch);
  for (MarketEvent& event : batch) env.handle_exchange_event(std::move(event));
  batch.clear();
  for (const market::Ticker& ticker : env.order_flow_buffered_tickers()) {
    if (env.order_flow_batch_due(ticker)) env.start_order_flow_batch(ticker);
  }
  return out;
}

}  // namespace qv::app
