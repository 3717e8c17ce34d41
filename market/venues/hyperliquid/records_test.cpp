#include "market/venues/hyperliquid/records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qv::market::hyperliquid {
namespace {

using testing::read_outcome;
using testing::value_outcome;
using Trades = std::vector<HyperliquidTrade>;

TEST(HyperliquidTrade, ReadsFromParsedValues) {
  const HyperliquidTrade want{"BTC", "A", "293353986402527", 97000.5, 0.01, 1734000000000};
  const char* texts[] = {
      R"([{"coin":"BTC","side":"A","px":"97000.5","sz":"0.01","time":1734000000000,"hash":"0xab",)"
      R"("tid":293353986402527,"users":["0x1","0x2"],"tid":"293353986402527"}])",
      R"([["BTC","A","293353986402527","97000.5","0.01",1734000000000]])",
      // A repeated key keeps the value written last.
      R"([{"coin":"ETH","coin":"BTC","side":"A","tid":"293353986402527","px":"97000.5","sz":"0.01","time":1734000000000}])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto r = json::read_value<Trades>(*json::read<nlohmann::json>(text));
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0], want);
  }
  auto t = json::read_value<HyperliquidTrade>(
      *json::read<nlohmann::json>(R"({"coin":"X","side":"B","px":"1","sz":"2","time":18446744073709551615})"));
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->tid, "");
  EXPECT_EQ(t->time, 18446744073709551615ULL);
}

TEST(HyperliquidTrade, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"coin":"X","side":"B","tid":5,"px":"1","sz":"2","time":1}])", "invalid type: integer `5`, expected a string"},
      {R"([{"coin":"X","side":"B","px":1,"sz":"2","time":1}])", "invalid type: integer `1`, expected a string"},
      {R"([{"coin":"X","side":"B","px":"1.2.3","sz":"2","time":1}])", "invalid float literal"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"","time":1}])", "cannot parse float from empty string"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":"1"}])", "invalid type: string \"1\", expected u64"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":-1}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":1.5}])", "invalid type: floating point `1.5`, expected u64"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":-0}])", "invalid type: floating point `-0.0`, expected u64"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":18446744073709551616}])",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {R"([{"coin":null,"side":"B","px":"1","sz":"2","time":1}])", "invalid type: null, expected a string"},
      {R"([{"side":"B","px":"1","sz":"2"}])", "missing field `coin`"},
      {R"([{"coin":"X","side":"B","time":1}])", "missing field `px`"},
      // All values are read before the missing-field test, in key order.
      {R"([{"side":"B","px":1,"sz":"2","time":1}])", "invalid type: integer `1`, expected a string"},
      {R"([{"coin":"X","side":"B","sz":2,"px":3,"time":1}])", "invalid type: integer `3`, expected a string"},
      {R"([{"time":"1","coin":1,"side":"B","px":"1","sz":"2"}])", "invalid type: integer `1`, expected a string"},
      {R"([{"coin":"X","side":"B","px":"1","sz":"2","time":1},{"coin":"X","side":"B","px":"1","sz":"2","time":1},"x"])",
       "invalid type: string \"x\", expected struct HyperliquidTrade"},
      {R"([["X","B"]])", "invalid length 3, expected struct HyperliquidTrade with 6 elements"},
      {R"([["X","B","1","1","1",1,0]])", "invalid length 7, expected fewer elements in array"},
      {R"({"coin":"X"})", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(value_outcome<Trades>(text), error);
  }
  EXPECT_TRUE(json::read_value<Trades>(nlohmann::json::array())->empty());
}

TEST(HyperliquidDepth, ReadsTheSnapshot) {
  const HyperliquidDepth want{{{{}, {{101.5, 2}, {102, 0}}}}, 1700000000123};
  const char* texts[] = {
      R"({"coin":"BTC","levels":[[],[{"px":"101.5","sz":"2","n":3},{"px":"102","sz":"0"}]],"time":1700000000123})",
      R"({"time":1700000000123,"levels":[[],[{"sz":"2","px":"101.5"},["102","0"]]]})",
      R"([[[],[["101.5","2"],["102","0"]]],1700000000123])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto r = json::read<HyperliquidDepth>(text);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r, want);
    // The stream's parsed-value reading takes the same declaration.
    auto v = json::read_value<HyperliquidDepth>(*json::read<nlohmann::json>(text));
    ASSERT_TRUE(v) << v.error().to_string();
    EXPECT_EQ(*v, want);
  }
  auto special = json::read<HyperliquidDepth>(R"({"levels":[[{"px":"1e3","sz":"NaN"}],[{"px":"inf","sz":"1"}]],"time":0})");
  ASSERT_TRUE(special);
  EXPECT_EQ(special->levels[0][0].px, 1000.0);
  EXPECT_TRUE(std::isnan(special->levels[0][0].sz));
  EXPECT_EQ(special->levels[1][0].px, std::numeric_limits<double>::infinity());
}

TEST(HyperliquidDepth, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"levels":[[]],"time":1})", "invalid length 1, expected an array of length 2"},
      {R"({"levels":[[],[],[]],"time":1})", "invalid length 3, expected fewer elements in array"},
      {R"({"levels":{},"time":1})", "invalid type: map, expected an array of length 2"},
      {R"({"levels":[{},[]],"time":1})", "invalid type: map, expected a sequence"},
      {R"({"levels":[[{"px":1,"sz":"1"}],[]],"time":1})", "invalid type: integer `1`, expected a string"},
      {R"({"levels":[[{"px":"1"}],[]],"time":1})", "missing field `sz`"},
      {R"({"levels":[[],[]],"time":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"levels":[[],[]],"time":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"levels":[[],[]]})", "missing field `time`"},
      {R"({"levels":[[],[]],"levels":[[],[]],"time":1})", "duplicate field `levels`"},
      {R"([[[],[]]])", "invalid length 1, expected struct HyperliquidDepth with 2 elements"},
      {R"([[[],[]],1,2])", "invalid length 3, expected fewer elements in array"},
      {"1", "invalid type: integer `1`, expected struct HyperliquidDepth"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<HyperliquidDepth>(text), error);
  }
}

}  // namespace
}  // namespace qv::market::hyperliquid
