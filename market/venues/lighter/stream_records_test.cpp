#include "market/venues/lighter/stream_records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

namespace qv::market::lighter {
namespace {

using testing::read_outcome;

TEST(LighterDepthMessage, DefaultsAndMixedNumberForms) {
  auto m = json::read<DepthMessage>(
      R"({"channel":"order_book:1","type":"update/order_book","timestamp":1700000000000,)"
      R"("order_book":{"nonce":42,"asks":[{"price":"3000.25","size":1.5}],"offset":7}})");
  ASSERT_TRUE(m) << m.error().to_string();
  EXPECT_EQ(*m, (DepthMessage{"update/order_book", 1700000000000, {0, {}, {{3000.25, 1.5}}, 42, 0}}));
  auto full = json::read<LighterOrderBook>(R"({"code":1,"bids":[[1,"2"]],"asks":[],"nonce":9,"begin_nonce":8})");
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(*full, (LighterOrderBook{1, {{1, 2}}, {}, 9, 8}));
  EXPECT_EQ(*json::read<LighterOrderBook>("[0,[],[],5]"), (LighterOrderBook{0, {}, {}, 5, 0}));
}

TEST(LighterDepthMessage, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"t","timestamp":1,"order_book":{"bids":[]}})", "missing field `nonce`"},
      {R"({"type":"t","order_book":{"nonce":1}})", "missing field `timestamp`"},
      {R"({"type":"t","timestamp":1,"order_book":{"nonce":1,"bids":[{"price":null,"size":1}]}})",
       "expected a string or number"},
      {R"({"type":"t","timestamp":1,"order_book":{"nonce":1,"bids":null}})", "invalid type: null, expected a sequence"},
      {R"({"type":"t","timestamp":1,"order_book":{"nonce":1,"code":70000}})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"type":"t","timestamp":1,"order_book":{"nonce":1,"nonce":1}})", "duplicate field `nonce`"},
      {R"({"type":"t","timestamp":1,"order_book":[0,[],[]]})",
       "invalid length 3, expected struct LighterOrderBook with 5 elements"},
      {R"(["t",1])", "invalid length 2, expected struct DepthMessage with 3 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct DepthMessage"},
      {R"({"type":"t","timestamp":1,"order_book":{"nonce":1}}{})", "trailing characters"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<DepthMessage>(text), error);
  }
}

TEST(LighterTradeMessage, TradesAndLiquidations) {
  auto m = json::read<TradeMessage>(
      R"({"channel":"trade:3","type":"update/trade","trades":[{"trade_id":17,"trade_id_str":"17","size":"0.5",)"
      R"("price":3000,"is_maker_ask":true,"timestamp":1700000000001,"usd_amount":"1500"}],)"
      R"("liquidation_trades":[{"trade_id":null,"size":2,"price":"2999.5","is_maker_ask":false,"timestamp":2}]})");
  ASSERT_TRUE(m) << m.error().to_string();
  EXPECT_EQ(m->channel, "trade:3");
  ASSERT_EQ(m->trades.size(), 1u);
  EXPECT_EQ(m->trades[0], (LighterTrade{17, "17", 0.5, 3000, true, 1700000000001}));
  ASSERT_EQ(m->liquidation_trades.size(), 1u);
  EXPECT_EQ(m->liquidation_trades[0], (LighterTrade{std::nullopt, std::nullopt, 2, 2999.5, false, 2}));
  EXPECT_EQ(*json::read<TradeMessage>(R"({"channel":"trade:3"})"), (TradeMessage{"trade:3", {}, {}}));
  EXPECT_EQ(*json::read<TradeMessage>(R"({"channel":"trade:3","trades":[]})"), (TradeMessage{"trade:3", {}, {}}));
}

TEST(LighterTradeMessage, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"trades":[]})", "missing field `channel`"},
      {R"({"channel":"c","trades":[{"trade_id":"17","size":1,"price":1,"is_maker_ask":true,"timestamp":1}]})",
       "invalid type: string \"17\", expected u64"},
      {R"({"channel":"c","trades":[{"trade_id_str":17,"size":1,"price":1,"is_maker_ask":true,"timestamp":1}]})",
       "invalid type: integer `17`, expected a string"},
      {R"({"channel":"c","trades":[{"size":1,"price":1,"is_maker_ask":1,"timestamp":1}]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"channel":"c","trades":[{"size":1,"price":1,"is_maker_ask":"true","timestamp":1}]})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"channel":"c","trades":[{"size":"","price":1,"is_maker_ask":true,"timestamp":1}]})",
       "cannot parse float from empty string"},
      {R"({"channel":"c","trades":[{"size":1,"is_maker_ask":true,"timestamp":1}]})", "missing field `price`"},
      {R"({"channel":"c","liquidation_trades":null})", "invalid type: null, expected a sequence"},
      {R"({"channel":"c","trades":[[null,null,1]]})", "invalid length 3, expected struct LighterTrade with 6 elements"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<TradeMessage>(text), error);
  }
}

TEST(LighterMarketStatsMessage, NumbersAndTextsReadAlike) {
  const MarketStatsMessage want{1700000000000, {7, 3001.5, 3000.25, 0.0012}};
  for (const char* stats : {R"({"market_id":7,"mark_price":"3001.5","index_price":"3000.25","current_funding_rate":"0.0012"})",
                            R"({"market_id":7,"mark_price":3001.5,"index_price":3000.25,"current_funding_rate":0.0012,"x":[]})"}) {
    SCOPED_TRACE(stats);
    auto m = json::read<MarketStatsMessage>(std::string(R"({"channel":"market_stats:7","market_stats":)") + stats +
                                            R"(,"timestamp":1700000000000})");
    ASSERT_TRUE(m) << m.error().to_string();
    EXPECT_EQ(*m, want);
  }
  const std::pair<const char*, const char*> cases[] = {
      {R"({"market_stats":{"market_id":7,"mark_price":1,"index_price":1,"current_funding_rate":1}})",
       "missing field `timestamp`"},
      {R"({"timestamp":1,"market_stats":{"market_id":"7"}})", "invalid type: string \"7\", expected u32"},
      {R"({"timestamp":1,"market_stats":{"market_id":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"timestamp":1,"market_stats":{"market_id":7,"current_funding_rate":true}})", "expected a string or number"},
      {R"({"timestamp":1,"market_stats":{"market_id":7,"mark_price":1,"index_price":1}})",
       "missing field `current_funding_rate`"},
      {R"([1])", "invalid length 1, expected struct MarketStatsMessage with 2 elements"},
      {R"({"timestamp":1,"market_stats":[7,1]})", "invalid length 2, expected struct LighterMarketStats with 4 elements"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<MarketStatsMessage>(text), error);
  }
}

TEST(LighterCandleMessage, CandlesReadFromNumbersOrTexts) {
  auto m = json::read<CandleMessage>(
      R"({"channel":"candle:1:1m","candles":[{"t":1700000000000,"o":1,"h":"2.5","l":0.5,"c":"1.5","v":10,"T":9},)"
      R"([1700000060000,"1.5","2","1","2","3"]]})");
  ASSERT_TRUE(m) << m.error().to_string();
  EXPECT_EQ(m->channel, "candle:1:1m");
  ASSERT_EQ(m->candles.size(), 2u);
  EXPECT_EQ(m->candles[0], (LighterCandle{1700000000000, 1, 2.5, 0.5, 1.5, 10}));
  EXPECT_EQ(m->candles[1], (LighterCandle{1700000060000, 1.5, 2, 1, 2, 3}));
  EXPECT_TRUE(json::read<CandleMessage>(R"({"channel":"candle:1:1m"})")->candles.empty());
  const std::pair<const char*, const char*> cases[] = {
      {R"({"channel":"c","candles":null})", "invalid type: null, expected a sequence"},
      {R"({"candles":[]})", "missing field `channel`"},
      {R"({"channel":"c","candles":[{"t":1,"o":1,"h":1,"l":1,"c":1,"v":null}]})", "expected a string or number"},
      {R"({"channel":"c","candles":[{"t":1,"o":1,"h":1,"l":1,"v":1}]})", "missing field `c`"},
      {R"({"channel":"c","candles":[{"t":"1","o":1,"h":1,"l":1,"c":1,"v":1}]})",
       "invalid type: string \"1\", expected u64"},
      {R"({"channel":"c","candles":[[1,1,1,1,1]]})", "invalid length 5, expected struct LighterCandle with 6 elements"},
      {R"({"channel":"c","candles":[[1,1,1,1,1,1,1]]})", "invalid length 7, expected fewer elements in array"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<CandleMessage>(text), error);
  }
}

}  // namespace
}  // namespace qv::market::lighter
