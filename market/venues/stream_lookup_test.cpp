#include "market/venues/stream_lookup.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace qv::market {
namespace {

TickerInfo info(std::string_view symbol, Exchange e, float tick = 0.1f) {
  return TickerInfo::make(Ticker(symbol, e), tick, 0.001f, std::nullopt);
}

TEST(StreamLookup, OkxTradeArgsKeepSymbolAndOrder) {
  const std::vector<TickerInfo> infos{info("BTC-USDT-SWAP", Exchange::OkexLinear), info("eth-USDT", Exchange::OkexSpot),
                                      info("BTC-USDT-SWAP", Exchange::OkexLinear)};
  std::vector<nlohmann::ordered_json> args{nlohmann::ordered_json("kept")};
  okx_trade_channel_args(infos, args);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "kept");
  EXPECT_EQ(args[1].dump(), R"({"channel":"trades","instId":"BTC-USDT-SWAP"})");
  EXPECT_EQ(args[2].dump(), R"({"channel":"trades","instId":"eth-USDT"})");
  EXPECT_EQ(args[3], args[1]);
  okx_trade_channel_args({}, args);
  EXPECT_EQ(args.size(), 4u);
}

TEST(StreamLookup, KlinePairsAndSymbolsLaterDuplicateWins) {
  const auto btc = info("BTC", Exchange::HyperliquidLinear);
  const auto btc_fine = info("BTC", Exchange::HyperliquidLinear, 0.01f);
  const std::vector<TickerTimeframe> pairs{{btc, Timeframe::S5}, {info("@107", Exchange::HyperliquidSpot), Timeframe::H8},
                                           {btc_fine, Timeframe::S5}};
  std::vector<SymbolInterval> texts;
  kline_pair_texts(pairs, texts);
  EXPECT_EQ(texts, (std::vector<SymbolInterval>{{"BTC", "5s"}, {"@107", "8h"}, {"BTC", "5s"}}));

  KlinePairLookup lookup;
  kline_pair_lookup(pairs, lookup);
  ASSERT_EQ(lookup.size(), 2u);
  EXPECT_EQ(lookup.at({"BTC", "5s"}).first, btc_fine);
  EXPECT_EQ(lookup.at({"@107", "8h"}).second, Timeframe::H8);

  std::unordered_map<std::string, Ticker> symbols{{"old", Ticker("old", Exchange::OkexSpot)}};
  symbol_ticker_lookup(std::vector<TickerInfo>{btc, info("BTC", Exchange::HyperliquidSpot)}, symbols);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols.at("BTC"), Ticker("BTC", Exchange::HyperliquidSpot));
  symbol_ticker_lookup({}, symbols);
  EXPECT_EQ(symbols.size(), 2u);
}

}  // namespace
}  // namespace qv::market
