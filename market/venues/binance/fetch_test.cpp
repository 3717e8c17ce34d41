// BinanceFetch as a venue of the request workers: a port request runs the
// exchange operation on the worker of its market.
#include "market/venues/binance/fetch.hpp"

#include <gtest/gtest.h>

#include "market/rest/venue_setup.hpp"
#include "market/venues/binance/binance_test_support.hpp"

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using Rig = test::LoopbackBinance;
using test::info_of;
using test::kline_row;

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
