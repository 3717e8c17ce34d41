#include "app/intake/pipelines.hpp"

#include <type_traits>
#include <variant>

#include "app/jobs/task.hpp"
#include "app/runtime/exchange_runtime.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "app/ui/frame_host.hpp"
#include "app/intake/market_event_intake.hpp"

namespace qv::app {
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

// What the market-event phase reaches: live trades and books go into the
// snapshot store.
class StoreMarketEvents final : public MarketEventEnv {
 public:
  StoreMarketEvents(SnapshotStore& store, ExchangeRuntime& exchange,
                    const std::function<void(std::uint64_t)>& note_drain)
      : store_(store), exchange_(exchange), note_drain_(note_drain) {}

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
  void note_drain(std::uint64_t batch_len) override { note_drain_(batch_len); }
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
  const std::function<void(std::uint64_t)>& note_drain_;
};

// What the footprint disk-cache phase reaches: hits go into the snapshot
// store and the status line.
class StoreFootprintCache {
 public:
  StoreFootprintCache(SnapshotStore& store, std::string& status_text) : store_(store), status_text_(status_text) {}

  void apply_footprint_snapshot(const market::Ticker& ticker, market::Timeframe timeframe,
                                std::vector<FootprintBar> bars) {
    store_.apply_footprint_bars(ticker, timeframe, std::move(bars));
  }
  void request_footprint_range(const TickerTimeframe&) {}
  void enqueue_footprint_request(const market::Ticker&, market::Timeframe, std::uint64_t, std::uint64_t,
                                 FootprintRequestOptions, bool) {}
  void schedule_footprint_prefetch(const TickerTimeframe&, std::uint32_t, bool) {}
  void set_status_text(std::string text) { status_text_ = std::move(text); }

 private:
  SnapshotStore& store_;
  std::string& status_text_;
};

}  // namespace

FootprintPipeline::FootprintPipeline() {
  auto [warm_tx, warm_rx] = make_channel<FootprintWarmResult>(kFootprintWarmResultCapacity);
  warm_sender = std::move(warm_tx);
  warmup.warm_results = std::move(warm_rx);
}

IntakeOutcome take_metric_results(MetricPipeline& pipeline, SnapshotStore& store) {
  return apply_metric_result(pipeline.runtime, pipeline.results.second, store, [] {});
}

IntakeOutcome take_no_time_results(NoTimePipeline& pipeline, SnapshotStore& store, Clock& clock) {
  return drain_no_time_results(pipeline.registry, pipeline.builders, pipeline.results.second, store, clock);
}

IntakeOutcome take_footprint_cache_results(FootprintPipeline& pipeline, SnapshotStore& store,
                                           std::string& status_text, Clock& clock) {
  StoreFootprintCache env(store, status_text);
  return drain_footprint_cache_results(pipeline.state, pipeline.cache_results.second, env, clock);
}

IntakeOutcome take_order_split_results(OrderSplitPipeline& pipeline, SnapshotStore& store,
                                       const RuntimeHandle& runtime, FrameHost& host) {
  return drain_order_split_results(pipeline.runtime, pipeline.results.second, store, [&](OrderSplitJob job) {
    spawn_app_blocking(runtime, "order_split",
                       [tx = pipeline.results.first, wake = host.waker(), job = std::move(job)]() mutable {
                         if (tx.send_blocking(run_order_split_job(std::move(job))) && wake) wake();
                       });
  });
}

IntakeOutcome take_market_events(FixtureState& fixture, SnapshotStore& store, ExchangeRuntime& exchange,
                                 const std::function<void(std::uint64_t)>& note_drain, Clock& clock) {
  StoreMarketEvents env(store, exchange, note_drain);
  return drain_market_events(fixture.tick, fixture.scenario, env, clock);
}

IntakeOutcome take_warm_results(FootprintPipeline& pipeline, Clock& clock) {
  return drain_warm_results(pipeline.warmup, clock);
}

}  // namespace qv::app
