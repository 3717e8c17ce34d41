// The venue worker's answers: each operation through the port, the
// defaults of those the venue does not provide, and a stopped worker's port.
#include "market/rest/worker.hpp"

#include <gtest/gtest.h>

#include "market/rest/worker_test_support.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::rest {
namespace {

using namespace test_support;

TEST(VenueWorker, AnswersOperationsAndDefaults) {
  WorkerFixture f;
  testing::LogCapture logs;
  auto klines = f.call<FetchKlines>(Lane::Normal, info("BTCUSDT"), TimeRange{}, Timeframe::M1);
  ASSERT_TRUE(klines);
  EXPECT_EQ(klines->size(), 1u);

  auto depth = f.call<FetchDepthSnapshot>(Lane::Priority, Ticker("BTCUSDT", Exchange::BybitLinear));
  ASSERT_FALSE(depth);
  EXPECT_EQ(to_string(depth.error()), "Invalid request: Depth snapshot fetch is not supported by this worker");
  EXPECT_TRUE(logs.contains("snapshot Bybit Linear BTCUSDT fetch_ms=0 ok=false"));

  struct Case {
    std::string text;
    std::optional<AdapterError> got;
  } cases[] = {
      {"Open interest fetch", error_of(f.call<FetchOpenInterest>(Lane::Normal, info("A"), TimeRange{}, Timeframe::H1))},
      {"Current open interest fetch", error_of(f.call<FetchCurrentOpenInterest>(Lane::Normal, info("A")))},
      {"Funding rate fetch", error_of(f.call<FetchFundingRates>(Lane::Normal, info("A"), TimeRange{}))},
      {"Long/short ratio fetch",
       error_of(f.call<FetchLongShortRatio>(Lane::Normal, info("A"), TimeRange{}, Timeframe::H1))},
      {"Trades fetch", error_of(f.call<FetchTrades>(Lane::Normal, info("A"), std::optional<std::filesystem::path>{},
                                                    std::uint64_t{0}))},
      {"Vision aggTrades day fetch",
       error_of(f.call<FetchVisionDay>(Lane::Normal, info("A"), std::filesystem::path("/tmp"),
                                       std::chrono::year_month_day{std::chrono::year(2024) / 1 / 2}))},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.got);
    EXPECT_EQ(*c.got, AdapterError::invalid_request(c.text + " is not supported by this worker"));
  }
}

TEST(VenueWorker, PortOfAStoppedWorkerIsClosed) {
  WorkerFixture f;
  RequestPort port = *f.port;
  f.runtime.stop();
  auto [tx, rx] = make_oneshot<Result<std::vector<Kline>>>();
  EXPECT_FALSE(port.send_blocking(Lane::Normal, FetchKlines{{std::move(tx)}, info("A"), std::nullopt, Timeframe::M1}));
}

}  // namespace
}  // namespace qv::market::rest
