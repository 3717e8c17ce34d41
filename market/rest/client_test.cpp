#include "market/rest/venue_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "market/rest/port_async.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::rest {
namespace {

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

std::string selector_text(const MarketSelector& s) {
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

TickerInfo info(Exchange e, std::string_view symbol = "BTCUSDT") {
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

TEST(RequestPortClient, RoutesByExchangeToTheRightPort) {
  ClientFixture f;
  struct Case {
    Exchange exchange;
    std::string served;
  } cases[] = {
      {Exchange::BinanceSpot, "binance/Spot:klines BTCUSDT"},
      {Exchange::BinanceLinear, "binance/LinearPerps:klines BTCUSDT"},
      {Exchange::BinanceInverse, "binance/InversePerps:klines BTCUSDT"},
      {Exchange::BybitSpot, "bybit:klines BTCUSDT"},
      {Exchange::OkexInverse, "okx:klines BTCUSDT"},
      {Exchange::OkexSpot, "okx:klines BTCUSDT"},
      {Exchange::HyperliquidSpot, "hyperliquid:klines BTCUSDT"},
      {Exchange::LighterLinear, "lighter:klines BTCUSDT"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(f.run(f.client.fetch_klines(info(c.exchange), Timeframe::D1, TimeRange{{0, 86'400'000}})));
    EXPECT_EQ(f.venues.log->take(), std::vector<std::string>{c.served}) << to_string(c.exchange);
  }
}

TEST(RequestPortClient, OfferCheckComesBeforeTheSlot) {
  ClientFixture f;
  EXPECT_EQ(f.error_text(f.client.fetch_klines(info(Exchange::MexcSpot), Timeframe::M1, {})),
            "Adapter unavailable for MEXC: Adapter unavailable for venue MEXC");
  EXPECT_EQ(f.error_text(f.client.fetch_klines(info(Exchange::BitgetTradFi), Timeframe::M1, {})),
            "Adapter unavailable for Bitget CFD: Adapter unavailable for venue Bitget CFD");
  EXPECT_EQ(f.error_text(f.client.fetch_agg_trades_page(info(Exchange::MexcLinear), std::nullopt)),
            "Invalid request: AggTrades page fetch not available for MEXC Linear");
  EXPECT_EQ(f.error_text(f.client.fetch_trades(info(Exchange::BybitLinear), 0, std::nullopt)),
            "Invalid request: Trade fetch not available for Bybit Linear");
  for (Exchange e : {Exchange::BinanceSpot, Exchange::BybitSpot, Exchange::HyperliquidLinear, Exchange::HyperliquidSpot,
                     Exchange::LighterSpot, Exchange::OkexSpot}) {
    std::string name(to_string(e));
    EXPECT_EQ(f.error_text(f.client.fetch_open_interest(info(e), Timeframe::H1, {})),
              "Invalid request: Open interest data not available for " + name);
    EXPECT_EQ(f.error_text(f.client.fetch_current_open_interest(info(e))),
              "Invalid request: Current open interest not available for " + name);
    EXPECT_EQ(f.error_text(f.client.fetch_funding_rate(info(e), {})),
              "Invalid request: Funding rate data not available for " + name);
  }
  EXPECT_EQ(f.error_text(f.client.fetch_long_short_ratio(info(Exchange::BybitLinear), Timeframe::H1, {})),
            "Invalid request: Long/short ratio data not available for Bybit Linear");
  // Offered but not provided by the venue: the worker's own answer.
  EXPECT_EQ(f.error_text(f.client.fetch_long_short_ratio(info(Exchange::BinanceInverse), Timeframe::H1, {})),
            "Invalid request: Long/short ratio fetch is not supported by this worker");
  EXPECT_TRUE(f.venues.log->take().empty());

  f.client.binance.reset();
  EXPECT_EQ(f.error_text(f.client.fetch_trades(info(Exchange::BinanceSpot), 0, std::nullopt)),
            "Adapter unavailable for Binance: Adapter unavailable for venue Binance");
  EXPECT_EQ(f.error_text(f.client.fetch_trades(info(Exchange::BybitLinear), 0, std::nullopt)),
            "Invalid request: Trade fetch not available for Bybit Linear");
}

TEST(RequestPortClient, TickerInfoPerVenue) {
  ClientFixture f;
  auto empty = f.run(f.client.fetch_ticker_info(Venue::Bybit, {}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(f.venues.log->take().empty());

  ASSERT_TRUE(f.run(f.client.fetch_ticker_info(Venue::Okex, {})));
  EXPECT_EQ(f.venues.log->take(), std::vector<std::string>{"okx:info list(0)"});

  auto merged = f.run(f.client.fetch_ticker_info(Venue::Binance, {MarketKind::LinearPerps, MarketKind::Spot}));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->size(), 1u);
  EXPECT_EQ(f.venues.log->take(), (std::vector<std::string>{"binance/LinearPerps:info binance(LinearPerps,none)",
                                                            "binance/Spot:info binance(Spot,none)"}));

  auto failed = f.run(f.client.fetch_ticker_info(Venue::Bybit, {MarketKind::Spot, MarketKind::InversePerps,
                                                                MarketKind::LinearPerps}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()), "Stream: no inverse here");
  EXPECT_EQ(f.venues.log->take(), (std::vector<std::string>{"bybit:info kind(Spot)", "bybit:info kind(InversePerps)"}));

  EXPECT_EQ(f.error_text(f.client.fetch_ticker_info(Venue::Mexc, {MarketKind::Spot})),
            "Adapter unavailable for MEXC: Adapter unavailable for venue MEXC");
}

TEST(RequestPortClient, PriorityDepthSnapshotIsLoggedWithItsQueueTime) {
  ClientFixture f;
  testing::LogCapture logs;
  EXPECT_EQ(f.error_text(f.client.hyperliquid->priority_depth_snapshot(Ticker("BTC", Exchange::HyperliquidLinear))),
            "Invalid request: Depth snapshot fetch is not supported by this worker");
  EXPECT_TRUE(logs.contains("snapshot Hyperliquid Linear BTC fetch_ms="));
  EXPECT_TRUE(logs.contains("priority snapshot queue_and_fetch_ms="));
  EXPECT_TRUE(logs.contains("ok=false"));
}

TEST(RequestPortClient, EndedWorkersGiveAClosedPort) {
  ClientFixture f;
  f.workers.stop();
  EXPECT_EQ(f.error_text(f.client.fetch_klines(info(Exchange::BybitLinear), Timeframe::M1, {})),
            "Stream: Request port is closed");
  EXPECT_EQ(f.error_text(f.client.hyperliquid->priority_depth_snapshot(Ticker("BTC", Exchange::HyperliquidLinear))),
            "Stream: Request port is closed");
}

TEST(VenueSetup, HandlesCarryTheProxyAndTheirWorkers) {
  ClientFixture f;
  EXPECT_EQ(f.client.binance->ports.size(), 3u);
  EXPECT_EQ(f.client.okx->ports.size(), 1u);
  EXPECT_FALSE(f.client.okx->proxy);

  RequestPortClient client;
  SetupContext proxied = f.ctx;
  proxied.proxy = net::Proxy{net::ProxyScheme::Socks5h, "127.0.0.1", 1080, std::nullopt};
  auto mexc = spawn_venue_adapter(client, proxied, f.venues, Venue::Mexc);
  ASSERT_FALSE(mexc);
  EXPECT_EQ(to_string(mexc.error()), "Adapter unavailable for MEXC: Adapter unavailable for venue MEXC");
  for (Venue v : {Venue::Binance, Venue::Bybit, Venue::Hyperliquid, Venue::Lighter, Venue::Okex}) {
    EXPECT_FALSE(*client.slot(v));
  }
  ASSERT_TRUE(spawn_venue_adapter(client, proxied, f.venues, Venue::Okex));
  ASSERT_TRUE(spawn_venue_adapter(client, proxied, f.venues, Venue::Okex));
  EXPECT_EQ(client.okx->proxy, proxied.proxy);
  ASSERT_TRUE(f.run(client.fetch_klines(info(Exchange::OkexLinear), Timeframe::M1, {})));
  EXPECT_EQ(f.venues.log->take(), std::vector<std::string>{"okx:klines BTCUSDT"});
}

}  // namespace
}  // namespace qv::market::rest

#include <condition_variable>
#include <thread>

#include "market/rest/fan_out.hpp"
#include "testing/http_server.hpp"

namespace qv::market::rest {
namespace {

TEST(FanOut, DailyOpensAndCatalogsComeBackPerItem) {
  ClientFixture f;
  using Out = std::vector<std::string>;
  auto out = f.run([](std::shared_ptr<const RequestPortClient> client) -> Awaitable<Out> {
    Out lines;
    FetchSet<DailyOpenResult> opens(co_await boost::asio::this_coro::executor);
    if (!co_await opens.next()) lines.push_back("empty set ends");
    for (Exchange e : {Exchange::BinanceInverse, Exchange::MexcSpot, Exchange::OkexLinear}) {
      opens.add(daily_open_fetch(client, Ticker("BTCUSD", e), info(e, "BTCUSD"), 86'400'000, 172'800'000));
    }
    while (auto done = co_await opens.next()) {
      lines.push_back(fmt::format("{} {}", to_string(done->first.exchange()),
                                  done->second ? "bars" : to_string(done->second.error())));
    }
    FetchSet<CatalogResult> catalog(co_await boost::asio::this_coro::executor);
    for (MarketKind m : {MarketKind::LinearPerps, MarketKind::Spot}) catalog.add(catalog_fetch(*client, Venue::Binance, m));
    catalog.add(catalog_fetch(*client, Venue::Mexc, MarketKind::Spot));
    while (auto done = co_await catalog.next()) {
      lines.push_back(fmt::format("{} {}", debug_name(done->first),
                                  done->second ? fmt::format("{} instruments", done->second->size())
                                               : to_string(done->second.error())));
    }
    co_return lines;
  }(std::make_shared<const RequestPortClient>(f.client)));
  std::sort(out.begin() + 1, out.begin() + 4);
  std::sort(out.begin() + 4, out.end());
  EXPECT_EQ(out, (Out{"empty set ends", "Binance Inverse bars",
                      "MEXC Spot Adapter unavailable for MEXC: Adapter unavailable for venue MEXC", "OKX Linear bars",
                      "LinearPerps 1 instruments", "Spot 1 instruments",
                      "Spot Adapter unavailable for MEXC: Adapter unavailable for venue MEXC"}));
  auto served = f.venues.log->take();
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, (Out{"binance/InversePerps:klines BTCUSD", "binance/LinearPerps:info binance(LinearPerps,none)",
                         "binance/Spot:info binance(Spot,none)", "okx:klines BTCUSD"}));
}

// A venue whose klines come from a loopback HTTP server that holds every
// answer until the test lets it go.
struct HeldServer {
  std::mutex mutex;
  std::condition_variable cv;
  bool held = true;
  qv::testing::HttpServer server;  // stops (joining its thread) before the gate goes

  HeldServer() {
    server.set_handler([this](const qv::testing::HttpRequest&) {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return !held; });
      return qv::testing::HttpResponse::json(200, "[]");
    });
  }
  ~HeldServer() { release(); }
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    cv.notify_all();
  }
};

struct HttpKlinesVenue : VenueFetchDefaults {
  std::string base;
  Result<TickerInfoMap> fetch_ticker_info(http::LimitedClient&, FetchTickerInfo&) const { return TickerInfoMap{}; }
  Result<TickerStatsMap> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return {}; }
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient& c, FetchKlines& r) const {
    auto body = http::http_request_with_limits(c, std::nullopt, base + "/klines?symbol=" + std::string(r.info.ticker.as_str()), 1);
    if (!body) return std::unexpected(std::move(body.error()));
    return std::vector<Kline>{};
  }
  Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient&, FetchAggTradesPage&) const { return {}; }
};

TEST(FanOut, DroppingTheSetCancelsItsRequests) {
  HeldServer held;
  Runtime workers{{.name = "rest-workers", .worker_threads = 1, .blocking_threads = 1}};
  Runtime callers{{.name = "rest-callers", .worker_threads = 1, .blocking_threads = 0}};
  SetupContext ctx{&workers, net::http::HttpClient::create({}), std::nullopt};
  auto client = std::make_shared<RequestPortClient>();
  client->bybit = build_bybit_limited_client(ctx, HttpKlinesVenue{{}, held.server.url("")});

  // More fetches than the worker's lane holds: one is served (and held at the
  // server), 128 wait in the lane, the rest wait for room.
  constexpr int kFetches = kNormalLaneCapacity + 12;
  auto [drop_tx, drop_rx] = make_oneshot<char>();
  callers.spawn("daily-opens", [](std::shared_ptr<const RequestPortClient> client, OneshotReceiver<char> drop) -> Awaitable<void> {
    FetchSet<DailyOpenResult> set(co_await boost::asio::this_coro::executor);
    for (int i = 0; i < kFetches; ++i) {
      std::string symbol = fmt::format("S{}USDT", i);
      set.add(daily_open_fetch(client, Ticker(symbol, Exchange::BybitLinear), info(Exchange::BybitLinear, symbol), 0,
                               86'400'000));
    }
    (void)co_await drop.recv();
  }(client, std::move(drop_rx)));
  ASSERT_TRUE(held.server.wait_requests(1, 10s));

  (void)drop_tx.send('x');  // the set goes away
  // Every fetch ends: none keeps its share of the client.
  auto until = std::chrono::steady_clock::now() + 10s;
  while (client.use_count() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(client.use_count(), 1);

  // The worker still serves what was already in its lane (their replies go
  // nowhere); nothing that waited for room is ever sent. A last fetch behind
  // them shows when the lane is through.
  held.release();
  auto [done_tx, done_rx] = make_oneshot<bool>();
  callers.spawn("last", [](std::shared_ptr<const RequestPortClient> client, OneshotSender<bool> done) -> Awaitable<void> {
    auto r = co_await client->fetch_klines(info(Exchange::BybitLinear, "LASTUSDT"), Timeframe::D1, {});
    (void)done.send(r.has_value());
  }(client, std::move(done_tx)));
  auto last = done_rx.recv_blocking(30s);
  ASSERT_TRUE(last);
  EXPECT_TRUE(*last);
  auto requests = held.server.requests();
  EXPECT_LE(requests.size(), 1u + kNormalLaneCapacity + 1u);
  EXPECT_EQ(requests.back().target, "/klines?symbol=LASTUSDT");
}

}  // namespace
}  // namespace qv::market::rest

#include "market/rest/probe.hpp"

namespace qv::market::rest {
namespace {

TEST(Probe, SummariesNameReachedAndSkippedVenues) {
  struct Case {
    std::vector<Venue> venues;
    bool drop_okx;
    ProbeEvent summary;
  } cases[] = {
      {{Venue::Binance, Venue::Bybit, Venue::Okex}, true,
       {ProbeEvent::Kind::Status,
        "probe ok via direct: Binance 0, Bybit 0 · skip OKX: Adapter unavailable for OKX: Adapter unavailable for "
        "venue OKX"}},
      {{Venue::Mexc}, false,
       {ProbeEvent::Kind::Error, "probe failed via direct: MEXC: Adapter unavailable for MEXC: Adapter unavailable "
                                 "for venue MEXC"}},
      {{Venue::Bybit, Venue::Mexc, Venue::BitgetTradFi}, false,
       {ProbeEvent::Kind::Status, "probe ok via direct: Bybit 0 · skip MEXC: Adapter unavailable for MEXC: Adapter "
                                  "unavailable for venue MEXC; Bitget CFD: Adapter unavailable for Bitget CFD: "
                                  "Adapter unavailable for venue Bitget CFD"}},
      {{}, false, {ProbeEvent::Kind::Error, "probe failed via direct: "}},
  };
  for (auto& c : cases) {
    ClientFixture f;
    RequestPortClient client = f.client;
    if (c.drop_okx) client.okx.reset();
    auto [tx, rx] = make_channel<ProbeEvent>(256);
    f.callers.spawn("probe", probe_exchanges(probe_via(std::nullopt), c.venues, std::move(client), std::move(tx)));
    EXPECT_EQ(*rx.recv_blocking(30s), (ProbeEvent{ProbeEvent::Kind::Status, "probe: ping exchanges via direct…"}));
    EXPECT_EQ(*rx.recv_blocking(30s), c.summary);
  }
  EXPECT_EQ(probe_via(net::Proxy{net::ProxyScheme::Socks5, "h", 1080, std::nullopt}), "socks5://h:1080");
}

}  // namespace
}  // namespace qv::market::rest
