#include "market/venues/bybit/stream_records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::market::bybit {
namespace {

using testing::read_outcome;

struct Case {
  const char* text;
  const char* outcome;  // "ok" or the failure message
};

template <class T>
void run_cases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->text);
    EXPECT_EQ(read_outcome<T>(c->text), c->outcome);
  }
}

TEST(BybitStreamDepth, ReadsLevelsAndSkipsOtherKeys) {
  auto d = json::read<StreamDepth>(R"({"s":"BTCUSDT","b":[],"a":[["100.5","2"]],"seq":9,"u":77})");
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_EQ(d->update_id, 77u);
  EXPECT_TRUE(d->bids.empty());
  ASSERT_EQ(d->asks.size(), 1u);
  EXPECT_EQ(d->asks[0], (DepthOrder{100.5, 2}));
  EXPECT_EQ(*json::read<StreamDepth>("[7,[],[]]"), (StreamDepth{7, {}, {}}));
  // An escaped key is the plain key; a record followed by blanks reads; an
  // unknown key's deeply nested value is skipped.
  EXPECT_EQ(*json::read<StreamDepth>("{\"\\u0075\":1,\"b\":[],\"a\":[],\"x\":[[[{\"y\":[[{}]]}]]]}\n\t "),
            (StreamDepth{1, {}, {}}));
}

TEST(BybitStreamDepth, Failures) {
  const Case cases[] = {
      {R"({"b":[],"a":[]})", "missing field `u`"},
      {R"({})", "missing field `u`"},
      {R"({"u":1,"a":[]})", "missing field `b`"},
      {R"({"u":1,"u":2,"b":[],"a":[]})", "duplicate field `u`"},
      {R"({"u":1,"b":[["x","1"]],"a":[]})", "Order price not found or invalid"},
      {R"({"u":1,"b":[["1"]],"a":[]})", "Order qty not found or invalid"},
      {R"({"u":-1,"b":[],"a":[]})", "invalid value: integer `-1`, expected u64"},
      {R"({"u":1,"b":{},"a":[]})", "invalid type: map, expected a sequence"},
      {"[7,[]]", "invalid length 2, expected struct StreamDepth with 3 elements"},
      {"null", "invalid type: null, expected struct StreamDepth"},
      {" \n ", "EOF while parsing a value"},
      {R"({"u":1,"b":[],"a":[]}{"u":1,"b":[],"a":[]})", "trailing characters"},
      {R"({"U":1,"b":[],"a":[]})", "missing field `u`"},
      {R"({"u":1,"b":[],"a":[],"x":01})", "invalid number"},
      {R"({"u":1,"b":[],"a":[],)", "EOF while parsing an object"},
      {R"({"u":1,"b":[],"a":[],})", "trailing comma"},
      {R"({"u":18446744073709551616,"b":[],"a":[]})",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
  };
  run_cases<StreamDepth>(std::begin(cases), std::end(cases));
}

TEST(BybitStreamTrade, ObjectAndArrayFormsReadAlike) {
  const StreamTrade want{"abc-1", 1700000000000, 27000.5, 0.25, "Sell"};
  // Extra members (one-byte, longer, nested), in any order, are skipped.
  auto obj = json::read<StreamTrade>(
      R"({"s":"BTCUSDT","S":"Sell","L":"PlusTick","v":"0.25","p":"27000.5","T":1700000000000,"BT":false,)"
      R"("x":{"y":[1,{"z":null}]},"i":"abc-1"})");
  ASSERT_TRUE(obj) << obj.error().to_string();
  EXPECT_EQ(*obj, want);
  EXPECT_EQ(*json::read<StreamTrade>(R"(["abc-1",1700000000000,"27000.5","0.25","Sell"])"), want);
  // An absent id is empty.
  auto no_id = json::read<StreamTrade>(R"({"T":1,"p":"1","v":"2","S":"Buy"})");
  ASSERT_TRUE(no_id);
  EXPECT_EQ(no_id->i, "");
}

TEST(BybitStreamTrade, Failures) {
  const Case cases[] = {
      {R"({"i":"1","T":1,"p":"1","v":"2"})", "missing field `S`"},
      {R"({"i":"1","p":"1","v":"2"})", "missing field `T`"},
      {R"({"i":"1","i":"2","T":1,"p":"1","v":"2","S":"Buy"})", "duplicate field `i`"},
      {R"({"i":null,"T":1,"p":"1","v":"2","S":"Buy"})", "invalid type: null, expected a string"},
      {R"({"T":1,"p":"1","v":2,"S":"Buy"})", "invalid type: integer `2`, expected a string"},
      {R"({"T":"1","p":"1","v":"2","S":"Buy"})", "invalid type: string \"1\", expected u64"},
      {R"({"T":1,"p":"","v":"2","S":"Buy"})", "cannot parse float from empty string"},
      {R"({"T":1,"p":"1,5","v":"2","S":"Buy"})", "invalid float literal"},
      // "s" is not "S": unknown and skipped.
      {R"({"T":1,"p":"1","v":"2","s":"Buy"})", "missing field `S`"},
      {"[]", "invalid length 1, expected struct StreamTrade with 5 elements"},
      {R"(["1"])", "invalid length 1, expected struct StreamTrade with 5 elements"},
      {R"(["1",1,"1","2","Buy",0])", "invalid length 6, expected fewer elements in array"},
  };
  run_cases<StreamTrade>(std::begin(cases), std::end(cases));
}

TEST(BybitStreamTrade, DataListIsAllOrNothing) {
  auto empty = json::read<std::vector<StreamTrade>>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto two = json::read<std::vector<StreamTrade>>(
      R"([{"T":1,"p":"1","v":"2","S":"Buy"},{"i":"9","T":2,"p":"3","v":"4","S":"Sell"}])");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
  auto bad = json::read<std::vector<StreamTrade>>(
      R"([{"T":1,"p":"1","v":"2","S":"Buy"},{"T":2,"p":"1","v":"2","S":"Buy"},{"T":3,"v":"2","S":"Buy"}])");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "missing field `p` at line 1 column 94");
}

constexpr const char* kKline =
    R"({"start":1672324800000,"end":1672325099999,"interval":"5","open":"16649.5","close":"16677",)"
    R"("high":"16677","low":"16608","volume":"2.081","turnover":"34666.4005","confirm":false,)"
    R"("timestamp":1672324988882,"nested":{"a":[1,[2,{"b":true}]]}})";

TEST(BybitStreamKline, ObjectAndArrayFormsReadAlike) {
  const StreamKline want{1672324800000, 16649.5, 16677, 16608, 16677, 2.081, "5"};
  auto obj = json::read<StreamKline>(kKline);
  ASSERT_TRUE(obj) << obj.error().to_string();
  EXPECT_EQ(*obj, want);
  EXPECT_EQ(*json::read<StreamKline>(R"([1672324800000,"16649.5","16677","16608","16677","2.081","5"])"), want);
  // Special float texts and an empty interval read.
  auto k = json::read<StreamKline>(
      R"({"start":0,"open":"1e3","high":"NaN","low":"inf","close":"1","volume":"0","interval":""})");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->open, 1000.0);
  EXPECT_TRUE(std::isnan(k->high));
  EXPECT_EQ(k->low, std::numeric_limits<double>::infinity());
  EXPECT_EQ(k->interval, "");
  EXPECT_EQ(json::read<StreamKline>(
                R"({"start":18446744073709551615,"open":"1","high":"1","low":"1","close":"1","volume":"1","interval":"D"})")
                ->start,
            18446744073709551615ULL);
}

TEST(BybitStreamKline, Failures) {
  const Case cases[] = {
      {"{}", "missing field `start`"},
      {R"({"start":1,"open":"1","high":"1","low":"1","close":"1","volume":"1"})", "missing field `interval`"},
      {R"({"start":1,"high":"1","low":"1","close":"1","interval":"1"})", "missing field `open`"},
      {R"({"Start":1,"open":"1","high":"1","low":"1","close":"1","volume":"1","interval":"1"})",
       "missing field `start`"},
      {R"({"start":1,"open":"1","high":"1","low":"1","Close":"1","volume":"1","interval":"1"})",
       "missing field `close`"},
      {R"({"start":1,"close":"2","close":"2"})", "duplicate field `close`"},
      {R"({"start":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"start":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"start":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"start":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"start":18446744073709551616})", "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {R"({"start":1,"open":1})", "invalid type: integer `1`, expected a string"},
      {R"({"start":1,"interval":5})", "invalid type: integer `5`, expected a string"},
      {R"({"start":1,"high":""})", "cannot parse float from empty string"},
      {R"({"start":1,"low":"abc"})", "invalid float literal"},
      {R"({"start":1,"volume":" 1"})", "invalid float literal"},
      {R"({"start":null})", "invalid type: null, expected u64"},
      {"null", "invalid type: null, expected struct StreamKline"},
      {"[]", "invalid length 0, expected struct StreamKline with 7 elements"},
      {R"([1,"1","1","1","1","1"])", "invalid length 6, expected struct StreamKline with 7 elements"},
      {R"([1,"1","1","1","1","1","1","x"])", "Expected this character to be either a ',' or a ']' while parsing"},
  };
  run_cases<StreamKline>(std::begin(cases), std::end(cases));
}

TEST(BybitStreamKline, DataListIsAllOrNothing) {
  EXPECT_EQ(json::read<std::vector<StreamKline>>("[]")->size(), 0u);
  EXPECT_EQ(read_outcome<std::vector<StreamKline>>(R"({"start":1})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(read_outcome<std::vector<StreamKline>>(
                R"([{"start":1,"open":"1","high":"1","low":"1","close":"1","volume":"1","interval":"1"},)"
                R"({"start":2,"open":"1","high":"1","low":"1","volume":"1","interval":"1"}])"),
            "missing field `close`");
  EXPECT_EQ(read_outcome<std::vector<StreamKline>>("[null]"), "invalid type: null, expected struct StreamKline");
}

}  // namespace
}  // namespace qv::market::bybit
