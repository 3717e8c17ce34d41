// The exchange's REST operations other than klines against a loopback
// stand-in: catalogs, 24-hour figures, funding, open interest, long/short
// ratios, depth snapshots and aggregated trades.
#include "market/venues/binance/rest.hpp"

#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "market/venues/binance/binance_test_support.hpp"
#include "testing/http_server.hpp"
#include "testing/log_capture.hpp"

// Failures compare (and print) as their texts.
#define EXPECT_ERROR(got, want) EXPECT_EQ(to_string(got), to_string(want))

namespace qv::market::binance {
namespace {

using qv::testing::LogCapture;
using TestResponse = qv::testing::HttpResponse;

using test::charged;
using test::info_of;
using test::kNowU;
constexpr std::uint64_t kHour = 3'600'000;
constexpr std::uint64_t kDay = 86'400'000;

using Rig = test::LoopbackBinance;

TEST(BinanceRouting, WrongWorkerIsABrokenInvariant) {
  Rig rig;
  auto w = rig.worker(MarketKind::Spot);
  try {
    (void)fetch_agg_trades_page(w, rig.urls, info_of("X", Exchange::BinanceLinear), std::nullopt);
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "Binance request routed to wrong market worker");
  }
  EXPECT_TRUE(rig.server.requests().empty());
}

constexpr const char* kExchangeInfo = R"({"symbols":[
  {"symbol":"BTCUSDT","status":"TRADING","quoteAsset":"USDT","filters":[
     {"filterType":"PRICE_FILTER","tickSize":"0.01"},{"filterType":"LOT_SIZE","minQty":"0.001"}]},
  {"symbol":"ETHBTC","quoteAsset":"BTC","filters":[]},
  {"symbol":"SOLUSDC","quoteAsset":"USDC","status":"HALT","contractSize":100,"filters":[
     {"filterType":"LOT_SIZE","minQty":1},{"filterType":"PRICE_FILTER","tickSize":0.1}]},
  {"symbol":"OLDUSDT","status":"BREAK","filters":[]},
  {"symbol":"BTCUSDT_240329","contractType":"CURRENT_QUARTER","filters":[]},
  {"symbol":"NOPRICE","filters":[{"filterType":"LOT_SIZE","minQty":"1"}]},
  {"symbol":"bad symbol","filters":[]}
]})";

TEST(BinanceCatalog, FiltersAndExponents) {
  Rig rig;
  rig.serve("/api/v3/exchangeInfo", kExchangeInfo);
  auto w = rig.worker(MarketKind::Spot);
  auto got = fetch_ticker_info(w, rig.urls, MarketKind::Spot);
  ASSERT_TRUE(got) << to_string(got.error());
  EXPECT_EQ(charged(w), 20u);
  ASSERT_EQ(got->size(), 3u);
  const auto& btc = got->at(Ticker("BTCUSDT", Exchange::BinanceSpot));
  ASSERT_TRUE(btc);
  EXPECT_EQ(btc->min_ticksize.power, -2);
  EXPECT_EQ(btc->min_qty.power, -3);
  EXPECT_FALSE(btc->contract_size);
  const auto& sol = got->at(Ticker("SOLUSDC", Exchange::BinanceSpot));
  ASSERT_TRUE(sol);
  EXPECT_EQ(sol->contract_size->power, 2);
  EXPECT_FALSE(got->at(Ticker("NOPRICE", Exchange::BinanceSpot)));

  Rig perp;
  perp.serve("/fapi/v1/exchangeInfo", kExchangeInfo);
  auto pw = perp.worker(MarketKind::LinearPerps);
  auto perps = fetch_ticker_info(pw, perp.urls, MarketKind::LinearPerps);
  ASSERT_TRUE(perps);
  EXPECT_EQ(charged(pw), 1u);
  EXPECT_FALSE(perps->contains(Ticker("BTCUSDT_240329", Exchange::BinanceLinear)));
  EXPECT_TRUE(perps->contains(Ticker("BTCUSDT", Exchange::BinanceLinear)));
}

TEST(BinanceCatalog, OneBadSymbolFailsTheWholeCatalog) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"symbols":[{"symbol":"A","filters":[]}]})", "Missing minQty in LOT_SIZE filter"},
      {R"({"symbols":{}})", "Missing symbols array"},
      {R"({"symbols":[{"filters":[]}]})", "Missing symbol"},
      {R"({"symbols":[{"symbol":"A"}]})", "Missing filters array"},
      {R"({"symbols":[{"symbol":"A","filters":[{"filterType":"LOT_SIZE","minQty":"x"}]}]})", "Failed to parse minQty"},
      {R"({"symbols":[{"symbol":"A","filters":[{"filterType":"LOT_SIZE","minQty":"1"},{"filterType":"PRICE_FILTER"}]}]})",
       "tickSize not found"},
      {R"({"symbols":[}})", "Failed to parse exchange info: expected value at line 1 column 13"},
  };
  for (auto [body, text] : cases) {
    SCOPED_TRACE(body);
    Rig rig;
    rig.serve("/api/v3/exchangeInfo", body);
    auto w = rig.worker(MarketKind::Spot);
    auto got = fetch_ticker_info(w, rig.urls, MarketKind::Spot);
    ASSERT_FALSE(got);
    EXPECT_ERROR(got.error(), AdapterError::parsing(text));
  }
}

TEST(BinanceStats, VolumesPricesAndContractSizes) {
  Rig rig;
  rig.serve("/api/v3/ticker/24hr", R"([
    {"symbol":"A","lastPrice":42,"priceChangePercent":"-1.5","volume":"10"},
    {"symbol":"B","lastPrice":"0.5","priceChangePercent":2,"quoteVolume":"7","volume":"1"},
    {"symbol":"bad one","lastPrice":"x"}])");
  auto w = rig.worker(MarketKind::Spot);
  auto got = fetch_ticker_stats(w, rig.urls, MarketKind::Spot, std::nullopt);
  ASSERT_TRUE(got) << to_string(got.error());
  EXPECT_EQ(charged(w), 80u);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(got->at(Ticker("A", Exchange::BinanceSpot)),
            (rest::TickerStats{Price::from_f64(42), Qty::from_f64(10), -1.5f}));
  EXPECT_EQ(got->at(Ticker("B", Exchange::BinanceSpot)).daily_volume, Qty::from_f64(7));

  Rig coin;
  coin.serve("/dapi/v1/ticker/24hr", R"([{"symbol":"BTCUSD_PERP","lastPrice":"1","priceChangePercent":"0","volume":"1234"},
                                         {"symbol":"ETHUSD_PERP","lastPrice":"1","priceChangePercent":"0","volume":"1"}])");
  auto cw = coin.worker(MarketKind::InversePerps);
  std::unordered_map<Ticker, std::int8_t> sizes{{Ticker("BTCUSD_PERP", Exchange::BinanceInverse), 1}};
  auto scaled = fetch_ticker_stats(cw, coin.urls, MarketKind::InversePerps, sizes);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(charged(cw), 40u);
  ASSERT_EQ(scaled->size(), 1u);  // ETHUSD_PERP has no contract size
  EXPECT_EQ(scaled->begin()->second.daily_volume, Qty::from_f64(12340));
  LogCapture logs;
  auto none = fetch_ticker_stats(cw, coin.urls, MarketKind::InversePerps, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(BinanceStats, MissingValuesFail) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"lastPrice":"1"}])", "Symbol not found"},
      {R"([{"symbol":"A","lastPrice":"x","priceChangePercent":"1","volume":"1"}])", "Last price not found"},
      {R"([{"symbol":"A","lastPrice":"1","priceChangePercent":null,"volume":"1"}])", "Price change percent not found"},
      {R"([{"symbol":"A","lastPrice":"1","priceChangePercent":"1","quoteVolume":"?"}])", "Volume not found"},
  };
  for (auto [body, text] : cases) {
    Rig rig;
    rig.serve("/api/v3/ticker/24hr", body);
    auto w = rig.worker(MarketKind::Spot);
    auto got = fetch_ticker_stats(w, rig.urls, MarketKind::Spot, std::nullopt);
    ASSERT_FALSE(got) << body;
    EXPECT_ERROR(got.error(), AdapterError::parsing(text));
  }
}

std::string funding_rows(std::uint64_t first, std::size_t count, std::uint64_t step) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += fmt::format(R"({{"fundingTime":{},"fundingRate":"0.0001"}})", first + i * step);
  }
  return out + "]";
}

TEST(BinanceFunding, PagesFromTheCursorAndKeepEachTimeOnce) {
  Rig rig;
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear);
  // A full page of 1000 rows starting before the window (those are dropped
  // but count), then a page that repeats the last time and ends.
  rig.server.enqueue("/fapi/v1/fundingRate", TestResponse::json(200, funding_rows(900, 1000, 10)));
  rig.server.enqueue("/fapi/v1/fundingRate", TestResponse::json(200, funding_rows(10'890, 3, 10)));
  auto w = rig.worker(MarketKind::LinearPerps);
  auto got = fetch_funding_rates(w, rig.urls, info, std::pair{1000ULL, 20'000ULL});
  ASSERT_TRUE(got) << to_string(got.error());
  EXPECT_EQ(rig.targets(), (std::vector<std::string>{
                               "/fapi/v1/fundingRate?symbol=BTCUSDT&startTime=1000&endTime=20000&limit=1000",
                               "/fapi/v1/fundingRate?symbol=BTCUSDT&startTime=10891&endTime=20000&limit=1000",
                           }));
  ASSERT_EQ(got->size(), 992u);  // 1000..10890 and 10900, 10910
  EXPECT_EQ(got->front().time, 1000u);
  EXPECT_EQ(got->back().time, 10'910u);
  EXPECT_EQ(std::adjacent_find(got->begin(), got->end(), [](auto& a, auto& b) { return a.time >= b.time; }),
            got->end());
}

TEST(BinanceFunding, DefaultWindowAndShortPages) {
  Rig rig;
  rig.serve("/dapi/v1/fundingRate", funding_rows(kNowU - 1000, 999, 1));
  auto w = rig.worker(MarketKind::InversePerps);
  auto got = fetch_funding_rates(w, rig.urls, info_of("BTCUSD_PERP", Exchange::BinanceInverse), std::nullopt);
  ASSERT_TRUE(got);
  EXPECT_EQ(rig.targets(), std::vector<std::string>{fmt::format(
                               "/dapi/v1/fundingRate?symbol=BTCUSD_PERP&startTime={}&endTime={}&limit=1000",
                               kNowU - 2'592'000'000, kNowU)});
  // A full page none of whose rows moves the cursor ends the loop as well.
  Rig stale;
  stale.serve("/fapi/v1/fundingRate", funding_rows(0, 1000, 0));
  auto sw = stale.worker(MarketKind::LinearPerps);
  ASSERT_TRUE(fetch_funding_rates(sw, stale.urls, info_of("X", Exchange::BinanceLinear), std::pair{10ULL, 20ULL}));
  EXPECT_EQ(stale.server.requests().size(), 1u);
}

TEST(BinanceOpenInterest, HistoryWindows) {
  struct Case {
    const char* name;
    Exchange exchange;
    const char* symbol;
    TimeRange range;
    std::string target;  // empty: no request
    std::uint64_t weight;
  } cases[] = {
      {"3 hours of 1h", Exchange::BinanceLinear, "BTCUSDT", std::pair{kNowU - 3 * kHour, kNowU},
       fmt::format("/futures/data/openInterestHist?symbol=BTCUSDT&period=1h&startTime={}&endTime={}&limit=3",
                   kNowU - 3 * kHour, kNowU),
       12},
      {"20 minutes", Exchange::BinanceLinear, "BTCUSDT", std::pair{kNowU - 1'200'000, kNowU},
       fmt::format("/futures/data/openInterestHist?symbol=BTCUSDT&period=1h&startTime={}&endTime={}&limit=1",
                   kNowU - 1'200'000, kNowU),
       12},
      {"60 days clipped to 30", Exchange::BinanceLinear, "BTCUSDT", std::pair{kNowU - 60 * kDay, kNowU},
       fmt::format("/futures/data/openInterestHist?symbol=BTCUSDT&period=1h&startTime={}&endTime={}&limit=500",
                   kNowU - 30 * kDay, kNowU),
       12},
      {"coin-m pair", Exchange::BinanceInverse, "BTCUSD_PERP", std::nullopt,
       "/futures/data/openInterestHist?pair=BTCUSD&contractType=PERPETUAL&period=1h&limit=400", 1},
      {"end 31 days back", Exchange::BinanceLinear, "BTCUSDT", std::pair{kNowU - 32 * kDay, kNowU - 31 * kDay}, "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.serve("/futures/data/openInterestHist", R"([{"timestamp":5,"sumOpenInterest":"1234"}])");
    LogCapture logs;
    auto w = rig.worker(market_kind(c.exchange));
    auto got = fetch_open_interest_history(w, rig.urls, info_of(c.symbol, c.exchange, 100.0f), c.range, Timeframe::H1);
    if (c.target.empty()) {
      ASSERT_FALSE(got);
      EXPECT_ERROR(got.error(), AdapterError::invalid_request(fmt::format(
                                 "Requested end time {} is before available data (30 days is the API limit)",
                                 kNowU - 31 * kDay)));
      EXPECT_TRUE(rig.server.requests().empty());
      continue;
    }
    ASSERT_TRUE(got) << to_string(got.error());
    EXPECT_EQ(rig.targets(), std::vector<std::string>{c.target});
    EXPECT_EQ(charged(w), c.weight);
    EXPECT_EQ(*got, (std::vector<rest::OpenInterestPoint>{{5, 123400}}));
  }
}

TEST(BinanceOpenInterest, RefusalsAndCurrentValue) {
  Rig rig;
  auto sw = rig.worker(MarketKind::Spot);
  auto spot = info_of("BTCUSDT", Exchange::BinanceSpot);
  EXPECT_ERROR(fetch_open_interest_history(sw, rig.urls, spot, std::nullopt, Timeframe::H1).error(),
            AdapterError::invalid_request("Unsupported market type for open interest: Spot"));
  EXPECT_ERROR(fetch_funding_rates(sw, rig.urls, spot, std::nullopt).error(),
            AdapterError::invalid_request("Unsupported market type for funding rate: Spot"));
  EXPECT_ERROR(fetch_long_short_ratio(sw, rig.urls, spot, std::nullopt, Timeframe::H1).error(),
            AdapterError::invalid_request("Unsupported market type for long/short ratio: Spot"));
  EXPECT_ERROR(fetch_current_open_interest(sw, rig.urls, spot).error(),
            AdapterError::invalid_request("Unsupported market type for current open interest: Spot"));
  auto cw = rig.worker(MarketKind::InversePerps);
  EXPECT_EQ(fetch_open_interest_history(cw, rig.urls, info_of("BTCUSD", Exchange::BinanceInverse), std::nullopt,
                                        Timeframe::H1)
                .error(),
            AdapterError::invalid_request("Unsupported inverse ticker format for open interest: BTCUSD"));
  EXPECT_TRUE(rig.server.requests().empty());

  rig.serve("/dapi/v1/openInterest", R"({"openInterest":"1234","symbol":"BTCUSD_PERP","time":77})");
  auto current = fetch_current_open_interest(cw, rig.urls, info_of("BTCUSD_PERP", Exchange::BinanceInverse, 100.0f));
  ASSERT_TRUE(current) << to_string(current.error());
  EXPECT_EQ(*current, (rest::OpenInterestPoint{77, 123400}));
  EXPECT_EQ(rig.targets().back(), "/dapi/v1/openInterest?symbol=BTCUSD_PERP");
}

TEST(BinanceLongShortRatio, QueriesAndRows) {
  Rig rig;
  rig.serve("/futures/data/globalLongShortAccountRatio",
            R"([{"symbol":"X","longShortRatio":"1.5","longAccount":"0.6","shortAccount":"0.4","timestamp":9}])");
  auto w = rig.worker(MarketKind::InversePerps);
  auto info = info_of("BTCUSD_PERP", Exchange::BinanceInverse);
  auto got = fetch_long_short_ratio(w, rig.urls, info, std::nullopt, Timeframe::M5);
  ASSERT_TRUE(got) << to_string(got.error());
  EXPECT_EQ(*got, (std::vector<rest::LongShortRatioPoint>{{9, 1.5, 0.6, 0.4}}));
  LogCapture logs;
  auto old = fetch_long_short_ratio(w, rig.urls, info, std::pair{0ULL, 1ULL}, Timeframe::M5);
  ASSERT_FALSE(old);
  EXPECT_FALSE(logs.contains("Requested end time"));
  EXPECT_EQ(rig.targets(), std::vector<std::string>{
                               "/futures/data/globalLongShortAccountRatio?symbol=BTCUSD_PERP&period=5m&limit=500"});
}

TEST(BinanceDepth, SnapshotsOfBothKinds) {
  Rig rig;
  rig.serve("/api/v3/depth", R"({"lastUpdateId":7,"T":1,"bids":[["1.5","2"]],"asks":[]})");
  rig.serve("/fapi/v1/depth", R"({"lastUpdateId":8,"T":123,"bids":[],"asks":[[2,3]],"E":5})");
  auto sw = rig.worker(MarketKind::Spot);
  auto spot = fetch_depth_snapshot(sw, rig.urls, Ticker("btcusdt", Exchange::BinanceSpot));
  ASSERT_TRUE(spot) << to_string(spot.error());
  EXPECT_EQ(*spot, (rest::DepthSnapshot{7, kNowU, {{1.5, 2}}, {}}));  // spot carries the local time
  EXPECT_EQ(charged(sw), 50u);
  auto pw = rig.worker(MarketKind::LinearPerps);
  auto perp = fetch_depth_snapshot(pw, rig.urls, Ticker("ethusdt", Exchange::BinanceLinear));
  ASSERT_TRUE(perp);
  EXPECT_EQ(*perp, (rest::DepthSnapshot{8, 123, {}, {{2, 3}}}));
  EXPECT_EQ(charged(pw), 20u);
  EXPECT_EQ(rig.targets(), (std::vector<std::string>{"/api/v3/depth?symbol=BTCUSDT&limit=1000",
                                                     "/fapi/v1/depth?symbol=ETHUSDT&limit=1000"}));
  rig.serve("/dapi/v1/depth", R"({"lastUpdateId":8,"bids":[],"asks":[]})");
  auto cw = rig.worker(MarketKind::InversePerps);
  auto missing = fetch_depth_snapshot(cw, rig.urls, Ticker("X", Exchange::BinanceInverse));
  ASSERT_FALSE(missing);
  EXPECT_ERROR(missing.error(), AdapterError::parsing("missing field `T` at line 1 column 38"));
}

TEST(BinanceAggTrades, PagesAndHours) {
  Rig rig;
  const char* rows = R"([{"a":11,"p":"100.006","q":"3","T":500,"m":true,"f":1,"l":2},{"a":12,"p":"1","q":"1","T":501,"m":false}])";
  rig.serve("/dapi/v1/aggTrades", rows);
  rig.serve("/api/v3/aggTrades", rows);
  auto cw = rig.worker(MarketKind::InversePerps);
  auto coin = fetch_agg_trades_page(cw, rig.urls, info_of("BTCUSD_PERP", Exchange::BinanceInverse, 10.0f), 11);
  ASSERT_TRUE(coin) << to_string(coin.error());
  EXPECT_EQ((*coin)[0], (Trade{11, 500, Price::from_f64(100.01), Qty::from_f64(30), true}));
  EXPECT_EQ((*coin)[1].is_sell, false);
  EXPECT_EQ(charged(cw), 20u);
  auto sw = rig.worker(MarketKind::Spot);
  auto spot = fetch_agg_trades_page(sw, rig.urls, info_of("btcusdt", Exchange::BinanceSpot), std::nullopt);
  ASSERT_TRUE(spot);
  EXPECT_EQ((*spot)[0].qty, Qty::from_f64(3));
  EXPECT_EQ(charged(sw), 4u);
  auto hour = fetch_agg_trades_hour(sw, rig.urls, info_of("btcusdt", Exchange::BinanceSpot), kNowU - 600'000);
  ASSERT_TRUE(hour);
  auto future = fetch_agg_trades_hour(sw, rig.urls, info_of("btcusdt", Exchange::BinanceSpot), kNowU + 60'000);
  ASSERT_TRUE(future);
  EXPECT_TRUE(future->empty());
  EXPECT_EQ(rig.targets(), (std::vector<std::string>{
                               "/dapi/v1/aggTrades?symbol=BTCUSD_PERP&fromId=11&limit=1000",
                               "/api/v3/aggTrades?symbol=btcusdt&limit=1000",
                               fmt::format("/api/v3/aggTrades?symbol=btcusdt&limit=1000&startTime={}&endTime={}",
                                           kNowU - 600'000, kNowU),
                           }));
}

}  // namespace
}  // namespace qv::market::binance
