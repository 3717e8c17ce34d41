// The combined-stream frame decoder: frame text in, record with its ticker or
// a parsing error with the exact text out.
#include "market/venues/binance/stream_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qv::market::binance {
namespace {

constexpr const char* kTradeData = R"({"a":7,"T":5,"p":"1.5","q":"2","m":false})";
constexpr const char* kDepthData = R"({"E":1,"T":2,"U":3,"u":4,"pu":2,"b":[["1","2"]],"a":[]})";
constexpr const char* kKlineData =
    R"({"s":"BTCUSD_PERP","k":{"t":1,"o":"1","h":"1","l":"1","c":"1","v":"1","V":"1","i":"1m"}})";

std::string frame(std::string_view stream, std::string_view data, bool data_first) {
  std::string s = "\"stream\":\"" + std::string(stream) + "\"";
  std::string d = "\"data\":" + std::string(data);
  return "{" + (data_first ? d + "," + s : s + "," + d) + "}";
}

std::string without_close(std::string frame) {
  frame.pop_back();
  return frame;
}

// "ok" or the error's text; every failure must be of kind Parsing.
std::string outcome(const BinanceStreamMessage& m) {
  if (m) return "ok";
  EXPECT_EQ(m.error().kind(), AdapterError::Kind::Parsing);
  return m.error().text();
}

TEST(BinanceStreamMessage, KindsAndTickersInEitherMemberOrder) {
  for (bool data_first : {false, true}) {
    SCOPED_TRACE(data_first ? "data first" : "stream first");
    auto trade = decode_binance_stream_message(frame("btcusdt@aggTrade", kTradeData, data_first),
                                               MarketKind::LinearPerps);
    ASSERT_TRUE(trade) << trade.error().text();
    const auto& t = std::get<TradeFrame>(*trade);
    // The lower-case stream name gives the upper-case symbol.
    EXPECT_EQ(t.ticker, Ticker("BTCUSDT", Exchange::BinanceLinear));
    EXPECT_EQ(t.trade, (StreamTrade{7, 5, 1.5, 2, false}));

    auto spot = decode_binance_stream_message(frame("ethusdt@depth@100ms", kDepthData, data_first), MarketKind::Spot);
    ASSERT_TRUE(spot) << spot.error().text();
    EXPECT_EQ(std::get<SpotDepth>(*spot).final_id, 4u);
    auto perp = decode_binance_stream_message(frame("ethusdt@depth@100ms", kDepthData, data_first),
                                              MarketKind::InversePerps);
    ASSERT_TRUE(perp) << perp.error().text();
    EXPECT_EQ(std::get<PerpDepth>(*perp).prev_final_id, 2u);

    // The kline's ticker is its own symbol, not the stream name's.
    auto kline = decode_binance_stream_message(frame("xxx@kline_1m", kKlineData, data_first), MarketKind::InversePerps);
    ASSERT_TRUE(kline) << kline.error().text();
    EXPECT_EQ(std::get<KlineFrame>(*kline).ticker, Ticker("BTCUSD_PERP", Exchange::BinanceInverse));
    EXPECT_EQ(std::get<KlineFrame>(*kline).kline.interval, "1m");
  }
}

TEST(BinanceStreamMessage, Failures) {
  const std::pair<std::string, const char*> cases[] = {
      // No known kind, or no data.
      {R"({"stream":"btcusdt@bookTicker","data":{}})", "Failed to parse ws data"},
      {R"({"data":{},"stream":"btcusdt@bookTicker"})", "Failed to parse ws data"},
      {R"({"stream":"btcusdt","data":{}})", "Failed to parse ws data"},
      {R"({"stream":"btcusdt@d","data":{}})", "Failed to parse ws data"},
      {R"({"stream":"btcusdt@aggTrade"})", "Failed to parse ws data"},
      {R"({"data":{"a":1}})", "Failed to parse ws data"},
      {R"({})", "Failed to parse ws data"},
      // Malformed frames.
      {R"([1])", "invalid type: sequence, expected a map at line 1 column 1"},
      {"not json", "expected ident at line 1 column 2"},
      {R"({"stream":"btcusdt@x","data":{"a":)", "EOF while parsing a value at line 1 column 34"},
      {R"({"stream":7,"data":{}})", "invalid type: integer `7`, expected a string at line 1 column 11"},
      // The data does not match its record: the reader's text, positioned in the data.
      {R"({"stream":"btcusdt@aggTrade","data":{"a":1}})", "missing field `T` at line 1 column 7"},
      {R"({"data":[1],"stream":"btcusdt@depth"})",
       "invalid length 1, expected struct PerpDepth with 6 elements at line 1 column 3"},
      // A trade without a usable stream symbol (over 28 bytes), a kline whose own symbol cannot be a ticker.
      {frame("abcdefghijklmnopqrstuvwxyz1234@aggTrade", kTradeData, false), "Missing ticker for trade data"},
      {R"({"stream":"b@kline_1m","data":{"s":"A|B","k":{"t":1,"o":"1","h":"1","l":"1","c":"1","v":"1","V":"1","i":"1m"}}})",
       "Ticker cannot contain '|'"},
      // An empty symbol is still a ticker.
      {frame("@aggTrade", kTradeData, false), "ok"},
      // Once kind and data are known the result stands; the rest of the frame is not read.
      {without_close(frame("btcusdt@aggTrade", kTradeData, false)) + ",\"extra\":", "ok"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome(decode_binance_stream_message(text, MarketKind::LinearPerps)), message);
  }
}

TEST(BinanceStreamMessage, DataStage) {
  Ticker btc("BTCUSDT", Exchange::BinanceSpot);
  EXPECT_EQ(outcome(decode_binance_stream_data(BinanceStreamType::AggTrade, std::nullopt, kTradeData, MarketKind::Spot)),
            "Missing ticker for trade data");
  // A record that does not match reports that before the missing ticker.
  EXPECT_EQ(outcome(decode_binance_stream_data(BinanceStreamType::AggTrade, std::nullopt, "{}", MarketKind::Spot)),
            "missing field `a` at line 1 column 2");
  EXPECT_EQ(outcome(decode_binance_stream_data(BinanceStreamType::Unknown, btc, kTradeData, MarketKind::Spot)),
            "Failed to parse ws data");
  // Spot reads the spot form, which has no "pu" and needs "E".
  EXPECT_EQ(outcome(decode_binance_stream_data(BinanceStreamType::Depth, btc, R"({"T":2,"U":3,"u":4,"pu":2,"b":[],"a":[]})",
                                               MarketKind::Spot)),
            "missing field `E` at line 1 column 40");
  auto kline = decode_binance_stream_data(BinanceStreamType::Kline, btc, kKlineData, MarketKind::Spot);
  ASSERT_TRUE(kline);
  EXPECT_EQ(std::get<KlineFrame>(*kline).ticker, Ticker("BTCUSD_PERP", Exchange::BinanceSpot));
}

TEST(BinanceStreamMessage, ExchangeOfMarket) {
  EXPECT_EQ(binance_exchange(MarketKind::Spot), Exchange::BinanceSpot);
  EXPECT_EQ(binance_exchange(MarketKind::LinearPerps), Exchange::BinanceLinear);
  EXPECT_EQ(binance_exchange(MarketKind::InversePerps), Exchange::BinanceInverse);
}

}  // namespace
}  // namespace qv::market::binance
