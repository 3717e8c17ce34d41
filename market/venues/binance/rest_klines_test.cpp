// Kline fetches against a loopback stand-in for the exchange: page queries
// and weights, rows, and one-second bars folded into second timeframes.
#include "market/venues/binance/rest.hpp"

#include <gtest/gtest.h>

#include "market/venues/binance/binance_test_support.hpp"
#include "testing/http_server.hpp"

namespace qv::market::binance {
namespace {

using TestResponse = qv::testing::HttpResponse;
using Rig = test::LoopbackBinance;
using test::charged;
using test::info_of;
using test::kline_row;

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

}  // namespace
}  // namespace qv::market::binance
