#include "market/rest/venue_setup.hpp"

#include <gtest/gtest.h>

#include "market/rest/client_test_support.hpp"

namespace qv::market::rest {
namespace {

using namespace test_support;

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
