#include "market/venues/okx/stream_records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qv::market::okx {
namespace {

using testing::value_outcome;
using Trades = std::vector<StreamTrade>;

TEST(OkxStreamTrade, ReadsFromParsedValues) {
  const StreamTrade want{"130639474", 1630048897897, 42219.9, 0.12060306, "buy"};
  // Further members, nested values, any order; array form alike.
  const char* texts[] = {
      R"([{"instId":"BTC-USDT","tradeId":"130639474","px":"42219.9","sz":"0.12060306","side":"buy",)"
      R"("ts":"1630048897897","count":"3","x":{"y":[1,[2]]}}])",
      R"([{"x":[],"side":"buy","ts":"1630048897897","sz":"0.12060306","px":"42219.9","tradeId":"130639474"}])",
      R"([["130639474","1630048897897","42219.9","0.12060306","buy"]])",
      R"([{"tradeId":"130639474","px":"42219.9","sz":"0.12060306","side":"buy","ts":"+1630048897897"}])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto tree = json::read<nlohmann::json>(text);
    ASSERT_TRUE(tree);
    auto r = json::read_value<Trades>(*tree);
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0], want);
  }
  auto no_id = json::read_value<StreamTrade>(*json::read<nlohmann::json>(R"({"ts":"1","px":"1","sz":"1","side":"sell"})"));
  ASSERT_TRUE(no_id);
  EXPECT_EQ(no_id->trade_id, "");
  EXPECT_TRUE(json::read_value<Trades>(nlohmann::json::array())->empty());
}

TEST(OkxStreamTrade, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"tradeId":null,"ts":"1","px":"1","sz":"1","side":"buy"}])", "invalid type: null, expected a string"},
      {R"([{"ts":1,"px":"1","sz":"1","side":"buy"}])", "invalid type: integer `1`, expected a string"},
      {R"([{"ts":"-1","px":"1","sz":"1","side":"buy"}])", "invalid digit found in string"},
      {R"([{"ts":"","px":"1","sz":"1","side":"buy"}])", "cannot parse integer from empty string"},
      {R"([{"ts":"18446744073709551616","px":"1","sz":"1","side":"buy"}])", "number too large to fit in target type"},
      {R"([{"ts":"1","px":1,"sz":"1","side":"buy"}])", "invalid type: integer `1`, expected a string"},
      {R"([{"ts":"1","px":"1","sz":"","side":"buy"}])", "cannot parse float from empty string"},
      {R"([{"px":"1","sz":"1"}])", "missing field `ts`"},
      {"[{}]", "missing field `ts`"},
      {R"([{"tradeId":"1","ts":"1","px":"1","sz":"1"}])", "missing field `side`"},
      {R"([{"TradeId":"1","ts":"1","px":"1","sz":"1"}])", "missing field `side`"},
      // Members are met in key order: "px" sorts before "ts".
      {R"([{"ts":"x","px":2,"sz":"1","side":"buy"}])", "invalid type: integer `2`, expected a string"},
      // Values are read before the missing-field test.
      {R"([{"ts":"x","px":"1","sz":"1"}])", "invalid digit found in string"},
      {R"([{"ts":"1","px":"1","sz":"1","side":"buy"},{"ts":"2","px":"1","sz":"1","side":"buy"},{"ts":"3","sz":"1","side":"buy"}])",
       "missing field `px`"},
      {R"({"ts":"1"})", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected a sequence"},
      {"[null]", "invalid type: null, expected struct StreamTrade"},
      {"[[]]", "invalid length 1, expected struct StreamTrade with 5 elements"},
      {R"([["1"]])", "invalid length 1, expected struct StreamTrade with 5 elements"},
      {R"([["1","1","1","1","buy","x"]])", "invalid length 6, expected fewer elements in array"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(value_outcome<Trades>(text), error);
  }
}

}  // namespace
}  // namespace qv::market::okx
