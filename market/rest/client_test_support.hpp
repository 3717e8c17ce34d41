// Test support of the request-port tests: a fake venue that logs what it is
// asked, and a client over fake venues with a runtime to call it from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "market/rest/port_async.hpp"
#include "market/rest/venue_setup.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::rest::test_support {

using namespace std::chrono_literals;

struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string s) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(s));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

inline std::string selector_text(const MarketSelector& s) {
  if (const auto* b = std::get_if<BinanceSelector>(&s)) {
    return fmt::format("binance({},{})", debug_name(b->market), b->contract_sizes ? "sizes" : "none");
  }
  if (const auto* list = std::get_if<std::vector<MarketKind>>(&s)) return fmt::format("list({})", list->size());
  return fmt::format("kind({})", debug_name(std::get<MarketKind>(s)));
}

// Every operation notes "<venue>/<worker market>:<what>".
struct FakeVenue : VenueFetchDefaults {
  std::string name;
  std::shared_ptr<Log> log;
  std::string where(const http::LimitedClient& c) const {
    return c.market ? fmt::format("{}/{}", name, debug_name(*c.market)) : name;
  }
  Result<TickerInfoMap> fetch_ticker_info(http::LimitedClient& c, FetchTickerInfo& r) const {
    log->add(where(c) + ":info " + selector_text(r.selector));
    if (std::holds_alternative<MarketKind>(r.selector) && std::get<MarketKind>(r.selector) == MarketKind::InversePerps) {
      return std::unexpected(AdapterError::stream("no inverse here"));
    }
    TickerInfoMap m;
    m.emplace(Ticker("BTCUSDT", Exchange::BybitLinear), std::nullopt);
    return m;
  }
  Result<TickerStatsMap> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return {}; }
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient& c, FetchKlines& r) const {
    log->add(where(c) + ":klines " + std::string(r.info.ticker.as_str()));
    return std::vector<Kline>{};
  }
  Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient& c, FetchAggTradesPage&) const {
    log->add(where(c) + ":page");
    return std::vector<Trade>{};
  }
};

struct FakeVenues {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  FakeVenue make(std::string name) const {
    FakeVenue v;
    v.name = std::move(name);
    v.log = log;
    return v;
  }
  FakeVenue binance() const { return make("binance"); }
  FakeVenue bybit() const { return make("bybit"); }
  FakeVenue hyperliquid() const { return make("hyperliquid"); }
  FakeVenue lighter() const { return make("lighter"); }
  FakeVenue okx() const { return make("okx"); }
};

inline TickerInfo info(Exchange e, std::string_view symbol = "BTCUSDT") {
  return TickerInfo::make(Ticker(symbol, e), 0.01f, 0.001f, std::nullopt);
}

struct ClientFixture {
  Runtime workers{{.name = "rest-workers", .worker_threads = 1, .blocking_threads = 2}};
  Runtime callers{{.name = "rest-callers", .worker_threads = 1, .blocking_threads = 0}};
  FakeVenues venues;
  SetupContext ctx{&workers, net::http::HttpClient::create({}), std::nullopt};
  RequestPortClient client = build_request_port_client(ctx, venues);

  template <class T>
  T run(Awaitable<T> op) {
    auto [tx, rx] = make_oneshot<T>();
    callers.spawn("caller", [](Awaitable<T> op, OneshotSender<T> tx) -> Awaitable<void> {
      T done = co_await std::move(op);
      (void)tx.send(std::move(done));
    }(std::move(op), std::move(tx)));
    return *rx.recv_blocking(30s);
  }
  template <class T>
  std::string error_text(Awaitable<Result<T>> op) {
    auto r = run(std::move(op));
    return r ? std::string("ok") : to_string(r.error());
  }
};

}  // namespace qv::market::rest::test_support
