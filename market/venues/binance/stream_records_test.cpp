// The Binance stream records: JSON text in, record or exact message out.
#include "market/venues/binance/streams.hpp"
#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qv::market::binance {
namespace {

using qv::market::testing::read_outcome;

struct Case {
  std::function<std::string(std::string_view)> read;
  const char* text;
  const char* expect;  // "ok" or the failure message
};

TEST(StreamRecords, ReadingRules) {
  auto spot = read_outcome<SpotDepth>;
  auto perp = read_outcome<PerpDepth>;
  auto trade = read_outcome<StreamTrade>;
  auto kline = read_outcome<StreamKlineWrap>;
  auto mini = read_outcome<StreamMiniTicker>;
  auto combined_mini = read_outcome<CombinedMiniTicker>;
  auto mark = read_outcome<StreamMarkPrice>;
  auto force = read_outcome<StreamForceOrder>;
  const Case cases[] = {
      // Depth: extra keys skipped, the first missing field in declared order.
      {spot, R"({"e":"depthUpdate","s":"BTCUSDT","E":1,"U":2,"u":3,"b":[],"a":[]})", "ok"},
      {spot, R"({"T":9,"E":1,"U":2,"u":3,"pu":1,"b":[],"a":[]})", "ok"},
      {perp, R"({"E":1,"U":2,"u":3,"b":[],"a":[]})", "missing field `T`"},
      {perp, R"({"E":5,"T":1,"U":2,"u":3,"pu":1,"b":[],"a":[]})", "ok"},
      {perp, R"({"T":1,"U":2,"u":3,"PU":1,"b":[],"a":[]})", "missing field `pu`"},
      {spot, R"({"E":1,"u":3,"a":[]})", "missing field `U`"},
      {spot, R"({"u":1,"u":"x"})", "duplicate field `u`"},
      {spot, R"({"E":1,"U":2,"u":"3","b":[],"a":[]})", "invalid type: string \"3\", expected u64"},
      {spot, R"({"E":1,"U":2,"u":160.0,"b":[],"a":[]})", "invalid type: floating point `160.0`, expected u64"},
      {spot, R"({"E":1,"U":2,"u":-1,"b":[],"a":[]})", "invalid value: integer `-1`, expected u64"},
      {spot, R"({"E":1,"U":2,"u":18446744073709551615,"b":[],"a":[]})", "ok"},
      {spot, R"({"E":1,"U":2,"u":18446744073709551616,"b":[],"a":[]})",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {spot, R"({"E":1,"U":2,"u":3,"b":null,"a":[]})", "invalid type: null, expected a sequence"},
      {spot, R"([1,2,3,[],[]])", "ok"},
      {spot, R"([1,2,3,[]])", "invalid length 4, expected struct SpotDepth with 5 elements"},
      {perp, "null", "invalid type: null, expected struct PerpDepth"},
      {spot, R"({"E":1,"U":2,"u":3,"b":[],"a":[]} {})", "trailing characters"},
      {spot, "  ", "EOF while parsing a value"},
      // Levels.
      {spot, R"({"E":1,"U":2,"u":3,"b":[["1"]],"a":[]})", "Order qty not found or invalid"},
      {spot, R"({"E":1,"U":2,"u":3,"b":[["abc","1"]],"a":[]})", "Order price not found or invalid"},
      {spot, R"({"E":1,"U":2,"u":3,"b":[[]],"a":[]})", "Order price not found or invalid"},
      {spot, R"({"E":1,"U":2,"u":3,"b":[null],"a":[]})", "Order price not found or invalid"},
      // Trades.
      {trade, R"({"e":"aggTrade","x":{"y":[1,[2]]},"m":true,"q":"2","p":"1.5","T":5,"a":7,"M":true})", "ok"},
      {trade, R"({"a":1,"q":"1","q":"1"})", "duplicate field `q`"},
      {trade, R"({"a":1,"p":"1","q":"1"})", "missing field `T`"},
      {trade, "{}", "missing field `a`"},
      {trade, R"({"a":1,"T":2,"p":1.5,"q":"1","m":true})", "invalid type: floating point `1.5`, expected a string"},
      {trade, R"({"a":1,"T":"2","p":"1","q":"1","m":true})", "invalid type: string \"2\", expected u64"},
      {trade, R"({"a":1,"T":2,"p":"1","q":"1","m":"true"})", "invalid type: string \"true\", expected a boolean"},
      {trade, R"({"a":1,"T":2,"p":"","q":"1","m":true})", "cannot parse float from empty string"},
      {trade, R"({"a":1,"T":2,"p":"1,5","q":"1","m":true})", "invalid float literal"},
      {trade, R"({"a":1,"T":2,"p":" 1","q":"1","m":true})", "invalid float literal"},
      {trade, R"({"\u0061":1,"T":2,"p":"1e3","q":"1","m":true})", "ok"},
      {trade, R"({"A":1,"T":2,"p":"1","q":"1","m":true})", "missing field `a`"},
      {trade, R"({"a":1,"T":2,"p":"1","q":"1","m":true,"z":01})", "invalid number"},
      {trade, R"([1,2])", "invalid length 2, expected struct StreamTrade with 5 elements"},
      {trade, R"([1,2,"1","1",true,6])", "invalid length 6, expected fewer elements in array"},
      // Klines.
      {kline, R"({"k":{"T":1,"t":0,"o":"0","h":"0.00","l":"0","c":"0","v":"0","V":"0","i":"1m","x":[]},"E":1,"s":"B"})",
       "ok"},
      {kline, R"({"s":"B","k":{"T":1,"o":"1"}})", "missing field `t`"},
      {kline, R"({"E":1})", "missing field `s`"},
      {kline, R"({"s":"B","s":"B"})", "duplicate field `s`"},
      {kline, R"({"s":"B","k":{"t":1,"o":1.5}})", "invalid type: floating point `1.5`, expected a string"},
      {kline, R"(["B",[1,"1","1","1","1","1","1","1m"]])", "ok"},
      {kline, R"(["B",[1,"1","1","1","1","1","1"]])", "invalid length 7, expected struct StreamKline with 8 elements"},
      {kline, R"(["B"])", "invalid length 1, expected struct StreamKlineWrap with 2 elements"},
      {kline, R"("B")", "invalid type: string \"B\", expected struct StreamKlineWrap"},
      // Mini tickers: "E" is the one defaulted field.
      {mini, R"({"s":"BTCUSDT","c":"1.5","e":"24hrMiniTicker","C":"x"})", "ok"},
      {mini, R"({"E":1,"E":1,"s":"B","c":"1"})", "duplicate field `E`"},
      {mini, R"({"E":null,"s":"B","c":"1"})", "invalid type: null, expected u64"},
      {mini, R"({"E":1})", "missing field `s`"},
      {mini, R"([1,"B","1"])", "ok"},
      {mini, R"([1,"B"])", "invalid length 2, expected struct StreamMiniTicker with 3 elements"},
      {mini, R"([])", "invalid length 1, expected struct StreamMiniTicker with 3 elements"},
      {combined_mini, R"({"s":"B","c":"1"})", "missing field `data`"},
      {combined_mini, R"([])", "invalid length 0, expected struct CombinedMiniTicker with 1 element"},
      // Mark price and force orders.
      {mark, R"({"E":1,"s":"B","P":"1","i":"1","r":"1","T":2})", "missing field `p`"},
      {mark, R"({"E":1,"s":"B","p":"1","i":"1","r":"1","T":"2"})", "invalid type: string \"2\", expected u64"},
      {force, R"({"e":"forceOrder","o":{"o":"LIMIT","s":"B","S":"","p":"1","ap":"0","l":"1","z":"0","T":5,"q":"1"}})",
       "ok"},
      {force, R"({"o":["B","SELL","1","0","1","0",5]})", "ok"},
      {force, R"({"o":["B","SELL","1","0","1","0"]})",
       "invalid length 6, expected struct StreamForceOrderInner with 7 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.read(c.text), c.expect);
  }
}

TEST(StreamRecords, ValuesAndForms) {
  auto object = read_stream_record<SpotDepth>(
      R"({"E":1,"U":2,"u":3,"b":[["0.0024","10"],[0.0024,10],{"1":10,"0":"0.0024"},["0.0024","10","x"]],"a":[]})");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->bids, (std::vector<DepthLevel>(4, DepthLevel{0.0024, 10})));
  auto array = read_stream_record<SpotDepth>(R"([1,2,3,[["0.0024","10"],[0.0024,10],{"1":10,"0":"0.0024"},["0.0024","10","x"]],[]])");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, *object);

  auto trade = read_stream_record<StreamTrade>(R"({"a":7,"T":5,"p":"nan","q":"2","m":true})");
  ASSERT_TRUE(trade);
  EXPECT_TRUE(std::isnan(trade->price));
  EXPECT_EQ(trade->agg_trade_id, 7u);
  auto array_trade = read_stream_record<StreamTrade>(R"([7,5,"nan","2",true])");
  ASSERT_TRUE(array_trade);
  EXPECT_TRUE(std::isnan(array_trade->price));
  EXPECT_EQ(array_trade->qty, 2.0);
}

TEST(StreamRecords, EnvelopeThenBareReports) {
  // An envelope reads; a bare record reads on the second attempt.
  EXPECT_EQ(decode_mark_price_message(
                R"({"data":{"E":1,"s":"BTCUSDT","p":"2","i":"3","r":"-0.0001","T":4},"stream":"btcusdt@markPrice@1s"})")
                ->funding_rate,
            -0.0001);
  EXPECT_EQ(decode_mark_price_message(R"({"e":"markPriceUpdate","E":1,"s":"B","p":"2","i":"3","r":"1e-4","T":4})")
                ->index_price,
            3.0);
  struct Fail {
    bool liquidation;
    const char* text;
    const char* message;
  };
  const Fail fails[] = {
      {false, R"({"stream":"x","data":{"E":1,"E":1}})", "missing field `E` at line 1 column 35"},
      {false, R"({"data":{"E":1},"data":{"E":1}})", "missing field `E` at line 1 column 31"},
      {false, R"({"data":{"E":1,"s":"B","p":1,"i":"1","r":"1","T":2}})", "missing field `E` at line 1 column 52"},
      {false, R"([])", "invalid length 0, expected struct StreamMarkPrice with 6 elements at line 1 column 2"},
      {true, R"([])", "invalid length 0, expected struct StreamForceOrder with 1 element at line 1 column 2"},
      {true, R"({"data":{"o":{"s":1}}})", "missing field `o` at line 1 column 22"},
      // A syntax fault inside "data" survives the bare reading.
      {true, R"({"data":{"o":{"s":01}}})", "invalid number at line 1 column 20"},
  };
  for (const auto& f : fails) {
    SCOPED_TRACE(f.text);
    std::string message = f.liquidation ? decode_liquidation_message(f.text).error() : decode_mark_price_message(f.text).error();
    EXPECT_EQ(message, f.message);
  }
  auto order = decode_liquidation_message(R"({"E":1,"o":{"s":"BTCUSDT","S":"SELL","p":"1","ap":"2","l":"3","z":"4","T":5}})");
  ASSERT_TRUE(order);
  EXPECT_EQ(order->filled_qty, 4.0);
  // The conversion keeps the symbol as the record spells it and the trade time.
  EXPECT_EQ(binance_liquidation_from_force_order(*order),
            (BinanceLiquidation{"BTCUSDT", 5, Price::from_f64(2.0), Qty::from_f64(4.0), true}));
}

}  // namespace
}  // namespace qv::market::binance
