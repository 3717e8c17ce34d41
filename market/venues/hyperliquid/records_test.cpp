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

// The parsed-value reading of one record, "ok" with the value in `out`.
template <class T>
std::string from_value(const char* text, T& out) {
  auto tree = json::read<nlohmann::json>(text);
  if (!tree) return "unparsable: " + tree.error().message;
  auto r = json::read_value<T>(std::move(*tree));
  if (!r) return r.error().message;
  out = std::move(*r);
  return "ok";
}

TEST(HyperliquidInfoRecords, SpotMetaAndAssetContext) {
  HyperliquidSpotMeta meta;
  ASSERT_EQ(from_value(R"({"tokens":[{"name":"USDC","szDecimals":8,"index":0,"tokenId":"0x6d"},)"
                       R"({"name":"PURR","szDecimals":0}],)"
                       R"("universe":[{"name":"PURR/USDC","tokens":[1,0],"index":0,"isCanonical":true},)"
                       R"(["@1",[2,0],1]]})",
                       meta),
            "ok");
  // A token without "index" reads with index 0; pair tokens keep their order.
  EXPECT_EQ(meta.tokens, (std::vector<HyperliquidAssetInfo>{{"USDC", 8, 0}, {"PURR", 0, 0}}));
  EXPECT_EQ(meta.universe, (std::vector<HyperliquidSpotPair>{{"PURR/USDC", {1, 0}, 0}, {"@1", {2, 0}, 1}}));

  HyperliquidAssetContext ctx;
  ASSERT_EQ(from_value(R"({"funding":"0.0000125","dayNtlVlm":"1169046.29","markPx":"14.3","midPx":"14.305",)"
                       R"("prevDayPx":"15.1","impactPxs":["14.3","14.31"]})",
                       ctx),
            "ok");
  EXPECT_EQ(ctx, (HyperliquidAssetContext{1169046.29, 14.3, 14.305, 15.1}));

  const std::pair<const char*, const char*> failures[] = {
      {R"({"tokens":[{"name":"USDC","index":0}],"universe":[]})", "missing field `szDecimals`"},
      {R"({"tokens":[],"universe":[{"name":"X","tokens":[1,0,2],"index":0}]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"tokens":[],"universe":[{"name":"X","tokens":[1],"index":0}]})",
       "invalid length 1, expected an array of length 2"},
      {R"({"tokens":[],"universe":[{"name":"X","tokens":[1,4294967296],"index":0}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"tokens":[],"universe":[{"name":"X","tokens":[1,0]}]})", "missing field `index`"},
      {R"({"tokens":[{"name":"USDC","szDecimals":-1}],"universe":[]})", "invalid value: integer `-1`, expected u32"},
      {R"({"universe":[]})", "missing field `tokens`"},
      {R"([[]])", "invalid length 1, expected struct HyperliquidSpotMeta with 2 elements"},
  };
  for (auto [text, error] : failures) {
    SCOPED_TRACE(text);
    EXPECT_EQ(from_value(text, meta), error);
  }
  EXPECT_EQ(from_value(R"({"dayNtlVlm":1,"markPx":"1","midPx":"1","prevDayPx":"1"})", ctx),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(from_value(R"({"dayNtlVlm":"1","markPx":"1","prevDayPx":"1"})", ctx), "missing field `midPx`");
  EXPECT_EQ(from_value("null", ctx), "invalid type: null, expected struct HyperliquidAssetContext");
}

TEST(HyperliquidKlines, SnapshotRowAndStreamForm) {
  const char* row = R"({"t":1700000000000,"T":1700000059999,"s":"BTC","i":"1m","o":"37000.5","c":"37010",)"
                    R"("h":"37020","l":"36990","v":"12.5","n":431})";
  HyperliquidKline fetched;
  ASSERT_EQ(from_value(row, fetched), "ok");
  EXPECT_EQ(fetched,
            (HyperliquidKline{1700000000000, 1700000059999, "BTC", "1m", 37000.5, 37020, 36990, 37010, 12.5, 431}));
  HyperliquidStreamKline streamed;
  ASSERT_EQ(from_value(row, streamed), "ok");
  EXPECT_EQ(streamed, (HyperliquidStreamKline{1700000000000, "BTC", "1m", 37000.5, 37020, 36990, 37010, 12.5}));

  // The stream form needs neither "T" nor "n"; the snapshot row needs all ten.
  const char* short_row = R"({"t":1,"s":"BTC","i":"1m","o":"1","h":"1","l":"1","c":"1","v":"1"})";
  EXPECT_EQ(from_value(short_row, streamed), "ok");
  EXPECT_EQ(from_value(short_row, fetched), "missing field `T`");
  EXPECT_EQ(from_value(R"([1,"BTC","1m","1","1","1","1"])", streamed),
            "invalid length 7, expected struct HyperliquidKline with 8 elements");
  EXPECT_EQ(from_value(R"([1,2,"BTC","1m","1","1","1","1","1",5])", fetched), "ok");
  EXPECT_EQ(from_value(R"({"t":1,"s":"BTC","i":"1m","o":1,"h":"1","l":"1","c":"1","v":"1"})", streamed),
            "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace qv::market::hyperliquid
