// The gated worker of worker_test_support.hpp: the only unit of the worker
// tests that compiles the worker's templates.
#include "market/rest/worker_test_support.hpp"

#include "market/rest/worker.hpp"

namespace qv::market::rest::test_support {

namespace {

struct GatedVenue : VenueFetchDefaults {
  std::shared_ptr<Recorder> rec;
  void note(std::string s) const {
    std::lock_guard lock(rec->mutex);
    rec->served.push_back(std::move(s));
  }
  Result<TickerInfoMap> fetch_ticker_info(http::LimitedClient&, FetchTickerInfo&) const { return TickerInfoMap{}; }
  Result<TickerStatsMap> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return TickerStatsMap{}; }
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient&, FetchKlines& r) const {
    std::string symbol(r.info.ticker.as_str());
    if (symbol == "GATE") {
      rec->gate_entered.set_value();
      rec->gate_open.wait();
    }
    note(symbol);
    return std::vector<Kline>(1);
  }
  // An operation that never blocks: served on the worker's own task.
  Immediate<Result<std::vector<Trade>>> fetch_agg_trades_page(http::LimitedClient&, FetchAggTradesPage& r) const {
    note("page " + std::string(r.info.ticker.as_str()));
    return {std::vector<Trade>(2)};
  }
};

}  // namespace

RequestPort spawn_gated_worker(Runtime& runtime, std::shared_ptr<Recorder> rec, Clock& clock) {
  GatedVenue venue;
  venue.rec = std::move(rec);
  return spawn_venue_worker(runtime, std::move(venue),
                            http::LimitedClient{net::http::HttpClient::create({}), http::okx_limiter(clock), &clock});
}

}  // namespace qv::market::rest::test_support
