#include "market/rest/fan_out.hpp"

#include <gtest/gtest.h>

#include "market/rest/client_test_support.hpp"
#include <condition_variable>
#include <thread>

#include "testing/http_server.hpp"

namespace qv::market::rest {
namespace {

using namespace test_support;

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

using namespace test_support;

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
