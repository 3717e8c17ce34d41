#include "market/venues/binance/rest.hpp"

#include <gtest/gtest.h>


#include "base/panic.hpp"
#include "market/rest/venue_setup.hpp"
#include "market/venues/binance/fetch.hpp"
#include "market/venues/binance/binance_test_support.hpp"
#include "testing/fake_clock.hpp"
#include "testing/http_server.hpp"
#include "testing/log_capture.hpp"

// Failures compare (and print) as their texts.
#define EXPECT_ERROR(got, want) EXPECT_EQ(to_string(got), to_string(want))

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using qv::testing::LogCapture;
using TestResponse = qv::testing::HttpResponse;

using test::kNowU;
constexpr std::uint64_t kHour = 3'600'000;
constexpr std::uint64_t kDay = 86'400'000;

TickerInfo info_of(std::string_view symbol, Exchange exchange, std::optional<float> contract = std::nullopt,
                   float tick = 0.01f) {
  return TickerInfo::make(Ticker(symbol, exchange), tick, 0.001f, contract);
}

// A kline row as the exchange sends it.
std::string kline_row(std::uint64_t open, std::string_view o, std::string_view c, std::string_view v,
                      std::string_view taker_buy) {
  return fmt::format(R"([{},"{}","{}","{}","{}","{}",{},"0",1,"{}","0","0"])", open, o, o, c, c, v, open + 999,
                     taker_buy);
}

using Rig = test::LoopbackBinance;

// The weight the worker's limiter was charged (no used-weight header is sent).
std::uint64_t charged(const http::LimitedClient& w) {
  const auto* l = w.limiter.as<http::UsedWeightLimiter>();
  return l->fallback().capacity() - l->fallback().available();
}

TEST(BinanceKlines, PageQueriesAndWeights) {
  struct Case {
    const char* name;
    Exchange exchange;
    Timeframe tf;
    TimeRange range;
    std::string target;
    std::uint64_t weight;
  } cases[] = {
      {"one bar widens by five bars each side", Exchange::BinanceLinear, Timeframe::M1, std::pair{6'000'000ULL, 6'060'000ULL},
       "/fapi/v1/klines?symbol=BTCUSDT&interval=1m&startTime=5700000&endTime=6360000&limit=12", 1},
      {"5000 bars ask for 1000", Exchange::BinanceLinear, Timeframe::M1, std::pair{60'000'000ULL, 360'060'000ULL},
       "/fapi/v1/klines?symbol=BTCUSDT&interval=1m&startTime=60000000&endTime=360060000&limit=1000", 5},
      {"three bars", Exchange::BinanceInverse, Timeframe::H8, std::pair{0ULL, 3 * 28'800'000ULL},
       "/dapi/v1/klines?symbol=BTCUSDT&interval=8h&startTime=0&endTime=86400000&limit=4", 1},
      {"spot without range", Exchange::BinanceSpot, Timeframe::D1, std::nullopt,
       "/api/v3/klines?symbol=BTCUSDT&interval=1d&limit=1000", 2},
      {"usd-m without range", Exchange::BinanceLinear, Timeframe::MS1000, std::nullopt,
       "/fapi/v1/klines?symbol=BTCUSDT&interval=1s&limit=1000", 5},
      {"coin-m without range", Exchange::BinanceInverse, Timeframe::M15, std::nullopt,
       "/dapi/v1/klines?symbol=BTCUSDT&interval=15m&limit=1000", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.serve(std::string(path_prefix(market_kind(c.exchange))) + "klines", "[]");
    auto w = rig.worker(market_kind(c.exchange));
    auto got = fetch_klines(w, rig.urls, market_kind(c.exchange), info_of("BTCUSDT", c.exchange), c.range, c.tf);
    ASSERT_TRUE(got) << to_string(got.error());
    EXPECT_EQ(rig.targets(), std::vector<std::string>{c.target});
    EXPECT_EQ(charged(w), c.weight);
  }
}

TEST(BinanceKlines, RefusedWindowsSendNothing) {
  Rig rig;
  auto w = rig.worker(MarketKind::LinearPerps);
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear);
  auto too_many = fetch_kline_page(w, rig.urls, info, std::nullopt, Timeframe::M1, 1501);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(to_string(too_many.error()), "Invalid request: Unsupported kline limit parameter for perps market: 1501");
  for (Timeframe tf : {Timeframe::M1, Timeframe::S5}) {
    auto inverted = fetch_klines(w, rig.urls, MarketKind::LinearPerps, info, std::pair{2'000'000ULL, 1'000'000ULL}, tf);
    ASSERT_TRUE(inverted);
    EXPECT_TRUE(inverted->empty());
  }
  EXPECT_TRUE(rig.server.requests().empty());
}

TEST(BinanceKlines, QueryValuesAreEncoded) {
  Rig rig;
  rig.serve("/api/v3/klines", "[]");
  auto w = rig.worker(MarketKind::Spot);
  auto got = fetch_klines(w, rig.urls, MarketKind::Spot, info_of("A&limit=1#", Exchange::BinanceSpot), std::nullopt,
                          Timeframe::M1);
  ASSERT_TRUE(got);
  EXPECT_EQ(rig.targets(), std::vector<std::string>{"/api/v3/klines?symbol=A%26limit%3D1%23&interval=1m&limit=1000"});
}

TEST(BinanceKlines, RowsBecomeBuyAndSellVolumes) {
  struct Case {
    Exchange exchange;
    std::optional<float> contract;
    std::string row;
    double buy, sell;
  } cases[] = {
      {Exchange::BinanceSpot, std::nullopt, kline_row(60'000, "100.004", "100.006", "1.5", "0.5"), 0.5, 1.0},
      {Exchange::BinanceInverse, 100.0f, kline_row(60'000, "100.004", "100.006", "50", "20"), 2000, 3000},
      {Exchange::BinanceInverse, std::nullopt, kline_row(60'000, "100.004", "100.006", "50", "20"), 20, 30},
      {Exchange::BinanceLinear, 100.0f, kline_row(60'000, "100.004", "100.006", "50", "20"), 20, 30},
  };
  for (const auto& c : cases) {
    Rig rig;
    MarketKind m = market_kind(c.exchange);
    rig.serve(std::string(path_prefix(m)) + "klines", "[" + c.row + "]");
    auto w = rig.worker(m);
    auto got = fetch_klines(w, rig.urls, m, info_of("X", c.exchange, c.contract), std::nullopt, Timeframe::M1);
    ASSERT_TRUE(got) << to_string(got.error());
    ASSERT_EQ(got->size(), 1u);
    const Kline& k = got->front();
    EXPECT_EQ(k.time, 60'000u);
    EXPECT_EQ(k.open, Price::from_f64(100.0));  // rounded to the 0.01 tick
    EXPECT_EQ(k.close, Price::from_f64(100.01));
    EXPECT_EQ(k.volume, KlineVolume::split(Qty::from_f64(c.buy), Qty::from_f64(c.sell)));
    EXPECT_FALSE(k.synthetic);
  }
}

TEST(BinanceKlines, BadBodiesFailAsParsing) {
  Rig rig;
  rig.serve("/api/v3/klines", R"([[1,"1","1","1","1","1"]])");
  auto w = rig.worker(MarketKind::Spot);
  auto got = fetch_klines(w, rig.urls, MarketKind::Spot, info_of("X", Exchange::BinanceSpot), std::nullopt,
                          Timeframe::M1);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind(), AdapterError::Kind::Parsing);
  EXPECT_TRUE(got.error().text().starts_with(
      "JSON parse failed: invalid length 6, expected struct FetchedKline with 12 elements"))
      << got.error().text();
}

// Answers a one-second page with `limit` bars ending at endTime (or at a fixed
// last second), with volume 1 and taker buy 0.25 each; an empty page once the
// window reaches `floor`.
TestResponse second_bars(const qv::testing::HttpRequest& r, std::uint64_t floor) {
  std::string t = r.target;
  auto value = [&](std::string_view key) -> std::optional<std::uint64_t> {
    auto at = t.find(std::string(key) + "=");
    if (at == std::string::npos) return std::nullopt;
    return std::stoull(t.substr(at + key.size() + 1));
  };
  std::uint64_t limit = *value("limit");
  std::uint64_t last = value("endTime").value_or(10'000'000) / 1000 * 1000;
  std::string body = "[";
  for (std::uint64_t i = limit; i-- > 0;) {
    if (last < i * 1000 + floor) continue;
    std::uint64_t open = last - i * 1000;
    if (body.size() > 1) body += ',';
    body += kline_row(open, fmt::format("{}", open / 1000), fmt::format("{}", open / 1000), "1", "0.25");
  }
  return TestResponse::json(200, body + "]");
}

TEST(BinanceKlines, SecondTimeframesPageOneSecondBarsAndFoldThem) {
  Rig rig;
  rig.server.set_handler([](const qv::testing::HttpRequest& r) { return second_bars(r, 0); });
  auto w = rig.worker(MarketKind::LinearPerps);
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear, std::nullopt, 1.0f);
  auto got = fetch_klines(w, rig.urls, MarketKind::LinearPerps, info, std::nullopt, Timeframe::S5);
  ASSERT_TRUE(got) << to_string(got.error());
  // 2000 one-second bars from 8,001,000 to 10,000,000: two pages.
  EXPECT_EQ(rig.targets(), (std::vector<std::string>{
                               "/fapi/v1/klines?symbol=BTCUSDT&interval=1s&limit=1000",
                               "/fapi/v1/klines?symbol=BTCUSDT&interval=1s&startTime=8000999&endTime=9000999&limit=1000",
                           }));
  ASSERT_EQ(got->size(), 401u);  // the first and last buckets are partial
  const Kline& full = (*got)[1];
  EXPECT_EQ(full.time, 8'005'000u);
  EXPECT_EQ(full.open, Price::from_f64(8005));  // the bucket keeps its first open
  EXPECT_EQ(full.close, Price::from_f64(8009));  // and takes the later close
  EXPECT_EQ(full.volume, KlineVolume::split(Qty::from_f64(1.25), Qty::from_f64(3.75)));
  EXPECT_EQ(got->front().time, 8'000'000u);
}

TEST(BinanceKlines, EmptyPageEndsTheCollectionAndAFailingPageFailsAll) {
  Rig rig;
  rig.server.set_handler([](const qv::testing::HttpRequest& r) { return second_bars(r, 9'500'000); });
  auto w = rig.worker(MarketKind::Spot);
  auto info = info_of("X", Exchange::BinanceSpot, std::nullopt, 1.0f);
  auto got = fetch_klines(w, rig.urls, MarketKind::Spot, info, std::nullopt, Timeframe::S15);
  ASSERT_TRUE(got) << to_string(got.error());
  EXPECT_EQ(rig.server.requests().size(), 2u);  // the second page was empty
  EXPECT_EQ(got->front().time, 9'495'000u);

  Rig failing;
  failing.server.enqueue("/api/v3/klines", [] {
    return second_bars(qv::testing::HttpRequest{"GET", "/x?limit=1000", {}, {}}, 0);
  }());
  failing.server.enqueue("/api/v3/klines", TestResponse::json(500, "{}"));
  auto fw = failing.worker(MarketKind::Spot);
  auto failed = fetch_klines(fw, failing.urls, MarketKind::Spot, info, std::nullopt, Timeframe::S5);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().failure()->status, 500);
}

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

TEST(BinanceWorker, PortRequestsRunTheOperations) {
  Rig rig;
  rig.serve("/fapi/v1/klines", "[" + kline_row(60'000, "1", "2", "3", "1") + "]");
  Runtime runtime{{.name = "binance-test", .worker_threads = 1, .blocking_threads = 1}};
  rest::SetupContext ctx{&runtime, rig.http, std::nullopt, &rig.clock};
  rest::VenueHandle handle = rest::binance_request_handle(ctx, BinanceFetch{{}, rig.urls});
  auto [tx, rx] = make_oneshot<Result<std::vector<Kline>>>();
  ASSERT_TRUE(handle.port_for(MarketKind::LinearPerps)
                  .send_blocking(rest::Lane::Normal,
                                 rest::FetchKlines{{std::move(tx)}, info_of("BTCUSDT", Exchange::BinanceLinear),
                                                   std::nullopt, Timeframe::M1}));
  auto got = rx.recv_blocking(30s);
  ASSERT_TRUE(got);
  ASSERT_TRUE(*got) << to_string(got->error());
  EXPECT_EQ((*got)->size(), 1u);
  EXPECT_EQ(rig.targets(), std::vector<std::string>{"/fapi/v1/klines?symbol=BTCUSDT&interval=1m&limit=1000"});
}

}  // namespace
}  // namespace qv::market::binance
