// The frame's live market data: in fixture mode a synthetic BTCUSDT book and
// trades at most every 400 ms; otherwise the exchange event channel drained
// once as one batch, stale job answers filtered out, the batch mirrored to
// isolated windows and handed to the market-event handler, then the due
// order-flow batches started.
#pragma once

#include "app/events/market_event.hpp"
#include "app/fixture/fixture_market.hpp"
#include "app/fixture/fixture_scenario.hpp"
#include "app/fixture/fixture_state.hpp"
#include "app/intake/intake_outcome.hpp"
#include "market/ticker.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv::app {

inline constexpr auto kFixtureTickEvery = std::chrono::milliseconds(400);
inline constexpr std::size_t kFixtureTickTrades = 6;
inline constexpr std::uint64_t kOrderFlowBatchItems = 1023;
inline constexpr auto kOrderFlowBatchEvery = std::chrono::milliseconds(250);

// The order-flow runtime's batch bookkeeping.
struct OrderFlowBatches {
  std::unordered_map<market::Ticker, std::uint64_t> buffered;  // live items since the last batch
  std::unordered_map<market::Ticker, Clock::Instant> last_batch;
  std::unordered_set<market::Ticker> running;
};

// More than 1023 buffered items, or a last batch at least 250 ms old.
bool order_flow_batch_due(const OrderFlowBatches& batches, const market::Ticker& ticker, Clock& clock);

// What the phase uses of the application.
class MarketEventEnv {
 public:
  virtual ~MarketEventEnv() = default;
  virtual void depth_book_ui_receive(const market::Ticker& ticker, FixtureDepthSnapshot book) = 0;
  // Appends to the ticker's trades, keeping the newest 20000.
  virtual void append_trades(const market::Ticker& ticker, std::vector<market::Trade> trades) = 0;
  virtual void drain_order_flow_results() = 0;
  virtual std::vector<MarketEvent> drain_exchange_events() = 0;
  virtual bool market_event_is_current(const MarketEvent& event) = 0;
  virtual void note_drain(std::uint64_t batch_len) = 0;
  virtual void broadcast_core_market_events(const std::vector<MarketEvent>& batch) = 0;
  virtual void handle_exchange_event(MarketEvent event) = 0;
  // The tickers of the order-flow runtime's buffered-count table, in order.
  virtual std::vector<market::Ticker> order_flow_buffered_tickers() = 0;
  virtual bool order_flow_batch_due(const market::Ticker& ticker) = 0;
  virtual void start_order_flow_batch(const market::Ticker& ticker) = 0;
};

// The phase. `fixture` is the scenario chosen for this process, if any.
IntakeOutcome drain_market_events(FixtureTickState& tick, std::optional<FixtureScenario> fixture, MarketEventEnv& env,
                                  Clock& clock);

}  // namespace qv::app
