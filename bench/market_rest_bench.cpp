// REST road: a request-port round trip against a mutex-and-condition-variable
// queue, and response-body decoding against nlohmann parse-and-extract.
//
// Ratios to read: BM_PortRoundTrip / BM_MutexQueueRoundTrip (same thread
// count; BM_PortRoundTripViaPool shows the same no-op taking the blocking
// pool's road), BM_DecodeKlines / BM_NlohmannKlines, BM_DecodeCatalog /
// BM_NlohmannCatalog.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json/record_table.hpp"
#include "market/http/decode.hpp"
#include "market/rest/worker.hpp"
#include "market/venues/binance/rest_records.hpp"

namespace {

using namespace qv::market;
namespace net = qv::net;
using namespace qv::market::rest;

// --- port round trip --------------------------------------------------------

// An operation that does nothing never blocks: the worker serves it on its
// own task.
struct NoopVenue : VenueFetchDefaults {
  Immediate<Result<TickerInfoMap>> fetch_ticker_info(http::LimitedClient&, FetchTickerInfo&) const {
    return {TickerInfoMap{}};
  }
  Immediate<Result<TickerStatsMap>> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return {}; }
  Immediate<Result<std::vector<Kline>>> fetch_klines(http::LimitedClient&, FetchKlines&) const { return {}; }
  Immediate<Result<std::vector<Trade>>> fetch_agg_trades_page(http::LimitedClient&, FetchAggTradesPage&) const {
    return {};
  }
};
// The same operation declared as one that may block: each request takes the
// trip to the blocking pool and back, as every HTTP operation does.
struct PooledNoopVenue : VenueFetchDefaults {
  Result<TickerInfoMap> fetch_ticker_info(http::LimitedClient&, FetchTickerInfo&) const { return TickerInfoMap{}; }
  Result<TickerStatsMap> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return {}; }
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient&, FetchKlines&) const { return {}; }
  Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient&, FetchAggTradesPage&) const { return {}; }
};

struct PortWorld {
  qv::Runtime runtime{{.name = "bench-rest", .worker_threads = 1, .blocking_threads = 1}};
  http::LimitedClient client() const {
    return {net::http::HttpClient::create({}), http::okx_limiter(qv::system_clock()), &qv::system_clock()};
  }
  RequestPort port = spawn_venue_worker(runtime, NoopVenue{}, client());
  RequestPort pooled_port = spawn_venue_worker(runtime, PooledNoopVenue{}, client());
};

PortWorld& port_world() {
  static PortWorld* world = new PortWorld();  // lives until the process ends
  return *world;
}

void round_trips(benchmark::State& state, RequestPort port) {
  for (auto _ : state) {
    auto [tx, rx] = qv::make_oneshot<Result<TickerInfoMap>>();
    port.send_blocking(Lane::Normal, FetchTickerInfo{{std::move(tx)}, MarketSelector(MarketKind::Spot)});
    benchmark::DoNotOptimize(rx.recv_blocking());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PortRoundTrip(benchmark::State& state) { round_trips(state, port_world().port); }
BENCHMARK(BM_PortRoundTrip)->Threads(1)->Iterations(1'000'000)->UseRealTime();
BENCHMARK(BM_PortRoundTrip)->Threads(8)->Iterations(125'000)->UseRealTime();  // 10^6 in all

void BM_PortRoundTripViaPool(benchmark::State& state) { round_trips(state, port_world().pooled_port); }
BENCHMARK(BM_PortRoundTripViaPool)->Threads(1)->Iterations(1'000'000)->UseRealTime();
BENCHMARK(BM_PortRoundTripViaPool)->Threads(8)->Iterations(125'000)->UseRealTime();

// The baseline: a locked deque served by one thread, each reply through a
// promise.
struct MutexQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::promise<int>> queue;
  std::thread worker{[this] {
    for (;;) {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return !queue.empty(); });
      auto p = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      p.set_value(1);
    }
  }};
};

MutexQueue& mutex_queue() {
  static MutexQueue* q = [] {
    auto* q = new MutexQueue();
    q->worker.detach();
    return q;
  }();
  return *q;
}

void BM_MutexQueueRoundTrip(benchmark::State& state) {
  MutexQueue& q = mutex_queue();
  for (auto _ : state) {
    std::promise<int> p;
    auto f = p.get_future();
    {
      std::lock_guard lock(q.mutex);
      q.queue.push_back(std::move(p));
    }
    q.cv.notify_one();
    benchmark::DoNotOptimize(f.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexQueueRoundTrip)->Threads(1)->Iterations(1'000'000)->UseRealTime();
BENCHMARK(BM_MutexQueueRoundTrip)->Threads(8)->Iterations(125'000)->UseRealTime();

// --- body decoding ----------------------------------------------------------

// A kline page decodes into the venue's own row record.
using KlineRow = qv::market::binance::FetchedKline;

struct CatalogFilter {
  std::string filter_type;
  std::optional<std::string> tick_size;
  std::optional<std::string> step_size;
};
struct CatalogSymbol {
  std::string symbol;
  std::string status;
  std::string quote_asset;
  std::vector<CatalogFilter> filters;
};
struct Catalog {
  std::vector<CatalogSymbol> symbols;
};

}  // namespace

template <>
struct qv::json::Record<CatalogFilter> {
  using T = CatalogFilter;
  static constexpr std::string_view name = "Filter";
  static constexpr auto fields = std::make_tuple(required("filterType", &T::filter_type),
                                                 optional("tickSize", &T::tick_size),
                                                 optional("stepSize", &T::step_size));
};
template <>
struct qv::json::Record<CatalogSymbol> {
  using T = CatalogSymbol;
  static constexpr std::string_view name = "Symbol";
  static constexpr auto fields =
      std::make_tuple(required("symbol", &T::symbol), required("status", &T::status),
                      required("quoteAsset", &T::quote_asset), required("filters", &T::filters));
};
template <>
struct qv::json::Record<Catalog> {
  using T = Catalog;
  static constexpr std::string_view name = "ExchangeInfo";
  static constexpr auto fields = std::make_tuple(required("symbols", &T::symbols));
};

namespace {

std::string kline_page() {
  std::string s = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i) s += ',';
    s += fmt::format(R"([{},"{}.12","{}.5","{}.01","{}.3","123.456",{},"98765.4321",{},"61.5","45678.9","0"])",
                     1700000000000 + i * 60000, 37000 + i, 37010 + i, 36990 + i, 37005 + i,
                     1700000059999 + i * 60000, 500 + i);
  }
  return s + "]";
}

std::string catalog_document() {
  std::string s = R"({"timezone":"UTC","serverTime":1700000000000,"rateLimits":[],"symbols":[)";
  for (int i = 0; s.size() < 1'500'000; ++i) {
    if (i) s += ',';
    s += fmt::format(
        R"({{"symbol":"SYM{}USDT","status":"TRADING","baseAsset":"SYM{}","baseAssetPrecision":8,"quoteAsset":"USDT",)"
        R"("quotePrecision":8,"orderTypes":["LIMIT","LIMIT_MAKER","MARKET","STOP_LOSS_LIMIT"],"icebergAllowed":true,)"
        R"("filters":[{{"filterType":"PRICE_FILTER","minPrice":"0.01","maxPrice":"1000000.00","tickSize":"0.01"}},)"
        R"({{"filterType":"LOT_SIZE","minQty":"0.00001","maxQty":"9000.00","stepSize":"0.00001"}},)"
        R"({{"filterType":"NOTIONAL","minNotional":"5.0","applyMinToMarket":true}}],"permissions":["SPOT"]}})",
        i, i);
  }
  return s + "]}";
}

void BM_DecodeKlines(benchmark::State& state) {
  std::string body = kline_page();
  for (auto _ : state) {
    auto rows = http::decode_json_body<std::vector<KlineRow>>("u", body);
    if (!rows || rows->size() != 1000) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeKlines);

double num(const nlohmann::json& v) { return std::stod(v.get_ref<const std::string&>()); }

void BM_NlohmannKlines(benchmark::State& state) {
  std::string body = kline_page();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(body);
    std::vector<KlineRow> rows;
    rows.reserve(doc.size());
    for (const auto& r : doc) {
      rows.push_back({r[0].get<std::uint64_t>(), num(r[1]), num(r[2]), num(r[3]), num(r[4]), num(r[5]),
                      r[6].get<std::uint64_t>(), r[7].get<std::string>(), r[8].get<std::uint64_t>(), num(r[9]),
                      r[10].get<std::string>(), r[11].get<std::string>()});
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_NlohmannKlines);

void BM_DecodeCatalog(benchmark::State& state) {
  std::string body = catalog_document();
  for (auto _ : state) {
    auto doc = http::decode_json_body<Catalog>("u", body);
    if (!doc) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeCatalog);

void BM_NlohmannCatalog(benchmark::State& state) {
  std::string body = catalog_document();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(body);
    Catalog out;
    for (const auto& s : doc.at("symbols")) {
      CatalogSymbol sym{s.at("symbol").get<std::string>(), s.at("status").get<std::string>(),
                        s.at("quoteAsset").get<std::string>(), {}};
      for (const auto& f : s.at("filters")) {
        CatalogFilter filter{f.at("filterType").get<std::string>(), std::nullopt, std::nullopt};
        if (f.contains("tickSize")) filter.tick_size = f["tickSize"].get<std::string>();
        if (f.contains("stepSize")) filter.step_size = f["stepSize"].get<std::string>();
        sym.filters.push_back(std::move(filter));
      }
      out.symbols.push_back(std::move(sym));
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_NlohmannCatalog);

}  // namespace

BENCHMARK_MAIN();
