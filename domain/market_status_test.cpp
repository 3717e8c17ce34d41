#include "domain/market_status.hpp"

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

using market::Exchange;
using market::Ticker;

TEST(MarketStatus, SummariesPerMarket) {
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear), eth("ETHUSDT", Exchange::BinanceLinear);
  const Ticker okx("BTC-USDT", Exchange::OkexLinear), spot("BTCUSDT", Exchange::BybitSpot);
  const std::vector<Exchange> markets{Exchange::BinanceLinear, Exchange::OkexLinear, Exchange::BybitSpot};
  const std::vector<RunningStream> running{{btc, 0}, {eth, 2}};
  const std::vector<StreamError> errors{{okx, 2, "timeout"}, {okx, 0, "closed"}, {spot, 1, "x"}};
  auto s = market_connection_summaries(markets, running, errors, nullptr);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].label, "币安 合约");
  EXPECT_EQ(s[0].state, 1);
  EXPECT_EQ(s[0].connected, 2u);
  EXPECT_EQ(s[0].text, "币安 合约 连接正常（K线 / 成交 / 盘口）");
  EXPECT_EQ(s[1].state, 3);
  EXPECT_EQ(s[1].text, "OKX 合约 网络异常，当前数据可能不完整：\nBTC-USDT K线 · closed\nBTC-USDT 盘口 · timeout");
  EXPECT_EQ(s[2].label, "Bybit 现货");

  const std::unordered_set<Ticker> only_eth{eth};
  auto filtered = market_connection_summaries(markets, running, errors, &only_eth);
  EXPECT_EQ(filtered[0].connected, 1u);
  EXPECT_EQ(filtered[1].state, 0);
  EXPECT_EQ(filtered[1].text, "OKX 合约 尚未连上，数据可能来自缓存");

  auto both = market_connection_summaries({Exchange::BinanceLinear}, running, {{btc, 4, "boom"}}, nullptr);
  EXPECT_EQ(both[0].state, 2);
  EXPECT_EQ(running_streams_of_interest(running, only_eth).size(), 1u);
  EXPECT_EQ(market_label(Exchange::BinanceInverse), "币安 币本位");
}

TEST(MarketStatus, SnapshotCutOff) {
  struct B {
    std::uint64_t t;
  };
  PaneSnapshot<B, B> snap{{{0}, {60'000}, {120'000}}, {{0}, {60'000}}, 60'000};
  auto at = [](const B& b) { return b.t; };
  auto cut = pane_snapshot_until(snap, 119'999, at, at);
  EXPECT_EQ(cut.bars.size(), 2u);
  EXPECT_EQ(cut.companions.size(), 2u);
  EXPECT_EQ(pane_snapshot_until(snap, 119'998, at, at).bars.size(), 1u);
  EXPECT_TRUE(pane_snapshot_until(snap, 100, at, at).bars.empty());
  EXPECT_EQ(pane_snapshot_until(snap, std::nullopt, at, at).bars.size(), 3u);
  PaneSnapshot<B, B> zero{{{5}, {6}}, {}, 0};
  EXPECT_EQ(pane_snapshot_until(zero, 5, at, at).bars.size(), 1u);
}

}  // namespace
}  // namespace qv::domain
