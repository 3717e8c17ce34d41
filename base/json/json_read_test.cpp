// Reading rules of the record layer:
// tables of JSON text against the expected record or the exact error text,
// each also read through the parsed-value source where the rule is shared.
#include "base/json/json_test_records.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace qv::json;
using namespace qv::json::test;

template <class T>
std::string error_of(std::string_view text) {
  auto r = read<T>(text);
  if (r) return "<ok>";
  return r.error().to_string();
}

// The error of the same text through nlohmann::json::parse + read_value.
template <class T>
std::string value_error_of(std::string_view text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return "<unparsable>";
  auto r = read_value<T>(j);
  if (r) return "<ok>";
  EXPECT_FALSE(r.error().position.has_value());
  return r.error().to_string();
}

const Trade kTrade{"trade", 1, "BTCUSDT", 12345, 0.001, 100.0, true};
constexpr const char* kTradeText = R"({"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})";

struct ReadCase {
  const char* text;
  const char* error;   // nullptr: reads as `expect`
  const char* value;   // the error through the value source: nullptr = same message without position,
                       // "" = not compared (text-only rule)
};

// --- record reading edge cases -------------------------------------------------------

TEST(JsonRead, TradeReadsFromObjectAndArrayForms) {
  ASSERT_EQ(*read<Trade>(kTradeText), kTrade);
  ASSERT_EQ(*read<Trade>(R"(["trade",1,"BTCUSDT",12345,"0.001","100",true])"), kTrade);
  // The defaulted last field may be left out of the array form.
  Trade no_m = kTrade;
  no_m.m = false;
  EXPECT_EQ(*read<Trade>(R"(["trade",1,"BTCUSDT",12345,"0.001","100"])"), no_m);
  EXPECT_EQ(*read_value<Trade>(nlohmann::json::parse(kTradeText)), kTrade);
  EXPECT_EQ(*read_value<Trade>(nlohmann::json::parse(R"(["trade",1,"BTCUSDT",12345,"0.001","100",true])")), kTrade);
}

TEST(JsonRead, Part5101EdgeCases) {
  const ReadCase cases[] = {
      // Whitespace only.
      {"", "EOF while parsing a value at line 1 column 0", ""},
      {" \n\t ", "EOF while parsing a value at line 2 column 2", ""},
      // Trailing newline reads, a second record fails.
      {R"({"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})"
       "\n\r\n  ",
       nullptr, ""},
      {R"({"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})"
       "\n{}",
       "trailing characters at line 2 column 1", ""},
      // "{}" fails on the first declared field.
      {"{}", "missing field `e` at line 1 column 2", nullptr},
      {R"({"E":1})", "missing field `e` at line 1 column 7", nullptr},
      // An escaped letter in a key matches the plain key.
      {R"({"\u0065":"trade","\u0045":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","\u006d":true})", nullptr, ""},
      // A known key in the other case is unknown and skipped: "S" is not "s".
      {R"({"e":"trade","E":1,"S":"x","t":12345,"p":"0.001","q":"100"})", "missing field `s` at line 1 column 59",
       nullptr},
      // A key that only begins like a known key is unknown.
      {R"({"ee":1,"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})", nullptr, ""},
      // Deeply nested unknown values are skipped; malformed ones fail.
      {R"({"x":{"a":[1,[2,{"b":[[[{}]]],"c":"\"}"}],-0.5e-3,true,null]},"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})",
       nullptr, ""},
      {R"({"x":01,"e":"trade"})", "invalid number at line 1 column 7", ""},
      {R"({"x":-,"e":"trade"})", "invalid number at line 1 column 7", ""},
      {R"({"x":1.,"e":"trade"})", "invalid number at line 1 column 8", ""},
      {R"({"x":1e+,"e":"trade"})", "invalid number at line 1 column 9", ""},
      {R"({"x":[1,2,],"e":"trade"})", "trailing comma at line 1 column 11", ""},
      {R"({"x":{"a":1,},"e":"trade"})", "trailing comma at line 1 column 13", ""},
      {R"({"x":[1 2],"e":"trade"})", "expected `,` or `]` at line 1 column 9", ""},
      {R"({"x":tru,"e":"trade"})", "expected ident at line 1 column 9", ""},
      // A known key twice fails even with equal values, at the second key.
      {R"({"e":"trade","e":"trade"})", "duplicate field `e` at line 1 column 14", ""},
      {R"({"e":"trade","E":1,"\u0045":1})", "duplicate field `E` at line 1 column 20", ""},
      // Unknown keys may repeat.
      {R"({"x":1,"x":2,"e":"trade","E":1,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100"})", nullptr, ""},
      // Array form: one value short of the required fields.
      {R"(["trade",1,"BTCUSDT",12345,"0.001"])", "invalid length 5, expected struct Trade with 7 elements at line 1 column 35",
       nullptr},
      {"[]", "invalid length 0, expected struct Trade with 7 elements at line 1 column 2", nullptr},
      {R"(["trade",1,"BTCUSDT",12345,"0.001","100",true,5,6])",
       "invalid length 9, expected fewer elements in array at line 1 column 47", nullptr},
      // Any other JSON in place of the record.
      {"null", "invalid type: null, expected struct Trade at line 1 column 1", nullptr},
      {" 5", "invalid type: integer `5`, expected struct Trade at line 1 column 2", nullptr},
      {R"("x")", "invalid type: string \"x\", expected struct Trade at line 1 column 1", nullptr},
      {"true", "invalid type: boolean `true`, expected struct Trade at line 1 column 1", nullptr},
      // Value kinds.
      {R"({"e":1})", "invalid type: integer `1`, expected a string at line 1 column 6", nullptr},
      {R"({"e":"trade","E":"1"})", "invalid type: string \"1\", expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":2.0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":1e3})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":null})", "invalid type: null, expected u64 at line 1 column 18", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":1.5})",
       "invalid type: floating point `1.5`, expected a string at line 1 column 38", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":""})",
       "cannot parse float from empty string at line 1 column 38", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":" 1"})", "invalid float literal at line 1 column 38", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":"1e"})", "invalid float literal at line 1 column 38", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":"0x10"})", "invalid float literal at line 1 column 38", nullptr},
      {R"({"e":"trade","E":1,"s":"x","t":1,"p":"1","q":"2","m":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 54", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string got = error_of<Trade>(c.text);
    if (c.error == nullptr) {
      EXPECT_EQ(got, "<ok>");
      auto r = read<Trade>(c.text);
      if (r) {
        EXPECT_EQ(r->e, "trade");
      }
    } else {
      EXPECT_EQ(got, c.error);
    }
    if (c.value != nullptr && std::string_view(c.value).empty()) continue;
    std::string expected = c.value != nullptr ? c.value : c.error == nullptr ? "<ok>" : c.error;
    if (c.value == nullptr && c.error != nullptr) expected = expected.substr(0, expected.rfind(" at line "));
    EXPECT_EQ(value_error_of<Trade>(c.text), expected);
  }
}

TEST(JsonRead, EmptyViewHasAPosition) {
  EXPECT_EQ(read<Trade>(std::string_view{}).error().to_string(), "EOF while parsing a value at line 1 column 0");
}

TEST(JsonRead, UnsignedRange) {
  auto u64 = [](std::string_view n) { return error_of<One>(fmt::format(R"({{"v":{}}})", n)); };
  EXPECT_EQ(*read<One>(R"({"v":18446744073709551615})"), One{18446744073709551615ULL});
  EXPECT_EQ(u64("18446744073709551616"),
            "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 6");
  EXPECT_EQ(u64("-1"), "invalid value: integer `-1`, expected u64 at line 1 column 6");
  EXPECT_EQ(u64("-9223372036854775808"),
            "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 6");
  EXPECT_EQ(u64("-9223372036854775809"),
            "invalid type: floating point `-9223372036854775808.0`, expected u64 at line 1 column 6");
  EXPECT_EQ(u64("1e400"), "number out of range at line 1 column 6");
  // "-0" is no integer, read from text as from the value our reader parsed
  // it into (the float -0.0).
  EXPECT_EQ(u64("-0"), "invalid type: floating point `-0.0`, expected u64 at line 1 column 6");
  EXPECT_EQ(error_of<Kinds>(R"({"i32":-0})"), "invalid type: floating point `-0.0`, expected i32 at line 1 column 8");
  EXPECT_EQ(read_value<One>(*read<nlohmann::json>(R"({"v":-0})")).error().message,
            "invalid type: floating point `-0.0`, expected u64");
  EXPECT_EQ(read_value<Kinds>(*read<nlohmann::json>(R"({"i64":-0})")).error().message,
            "invalid type: floating point `-0.0`, expected i64");
  // The value source classifies numbers the same way.
  EXPECT_EQ(value_error_of<One>(R"({"v":18446744073709551616})"),
            "invalid type: floating point `18446744073709551616.0`, expected u64");
  EXPECT_EQ(value_error_of<One>(R"({"v":-1})"), "invalid value: integer `-1`, expected u64");
}

TEST(JsonRead, IntegerWidths) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"u8":255,"u16":65535,"u32":4294967295,"i32":-2147483648,"i64":-9223372036854775808,"count":3})", nullptr},
      {R"({"u8":256})", "invalid value: integer `256`, expected u8"},
      {R"({"u16":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"u32":3.5})", "invalid type: floating point `3.5`, expected u32"},
      {R"({"u32":"3"})", "invalid type: string \"3\", expected u32"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"count":2.0})", "invalid type: floating point `2.0`, expected usize"},
      {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"i64":1.7e12})", "invalid type: floating point `1.7e+12`, expected i64"},
      {R"({"i64":true})", "invalid type: boolean `true`, expected i64"},
      {R"({"i64":[]})", "invalid type: sequence, expected i64"},
      {R"({"i64":{}})", "invalid type: map, expected i64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = read<Kinds>(c.text);
    auto v = read_value<Kinds>(nlohmann::json::parse(c.text));
    if (c.error == nullptr) {
      ASSERT_TRUE(t) << t.error().to_string();
      ASSERT_TRUE(v) << v.error().to_string();
      EXPECT_EQ(*t, *v);
    } else {
      ASSERT_FALSE(t);
      ASSERT_FALSE(v);
      EXPECT_EQ(t.error().message, c.error);
      EXPECT_EQ(v.error().message, c.error);
    }
  }
  auto k = *read<Kinds>(R"({"u8":255,"i32":-2147483648,"i64":-9223372036854775808})");
  EXPECT_EQ(k.u8, 255);
  EXPECT_EQ(k.i32, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(k.i64, std::numeric_limits<std::int64_t>::min());
}

TEST(JsonRead, Floats) {
  auto k = *read<Kinds>(R"({"f64":3,"f32":0.1})");
  EXPECT_EQ(k.f64, 3.0);
  EXPECT_EQ(k.f32, 0.1f);
  k = *read<Kinds>(R"({"f64":-5e-324,"f32":3.4028235e38})");
  EXPECT_EQ(k.f64, -5e-324);
  EXPECT_EQ(k.f32, std::numeric_limits<float>::max());
  // Beyond the f32 range: an infinite f32 could not be written back.
  EXPECT_EQ(error_of<Kinds>(R"({"f32":1e39})"), "invalid value: floating point `1e+39`, expected f32 at line 1 column 8");
  k = *read<Kinds>(R"({"f64":18446744073709551616,"f32":-16777217})");
  EXPECT_EQ(k.f64, 18446744073709551616.0);
  EXPECT_EQ(k.f32, -16777216.0f);
  EXPECT_EQ(*read<double>("1e-400"), 0.0);
  // null in a float field with a default reads as the default.
  EXPECT_EQ(error_of<Kinds>(R"({"f64":null})"), "<ok>");
  EXPECT_EQ(error_of<Kinds>(R"({"f32":"1.5"})"), "invalid type: string \"1.5\", expected f32 at line 1 column 8");
  EXPECT_EQ(error_of<Kinds>(R"({"f64":1e309})"), "number out of range at line 1 column 8");
  EXPECT_EQ(error_of<Kinds>(R"({"f32":1e309})"), "number out of range at line 1 column 8");
}

TEST(JsonRead, FloatTextKind) {
  auto k = *read<Kinds>(R"({"price":"+1.5e3"})");
  EXPECT_EQ(k.price, 1500.0);
  k = *read<Kinds>(R"({"price":"-Infinity"})");
  EXPECT_EQ(k.price, -std::numeric_limits<double>::infinity());
  k = *read<Kinds>(R"({"price":"NaN"})");
  EXPECT_TRUE(std::isnan(k.price));
  // Escapes are decoded before the float reader sees the text.
  k = *read<Kinds>(R"({"price":"\u0031.25"})");
  EXPECT_EQ(k.price, 1.25);
  EXPECT_EQ(error_of<Kinds>(R"({"price":12})"), "invalid type: integer `12`, expected a string at line 1 column 10");
  EXPECT_EQ(error_of<Kinds>(R"({"price":null})"), "invalid type: null, expected a string at line 1 column 10");
}

TEST(JsonRead, MalformedJson) {
  const std::pair<const char*, const char*> cases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"e")", "EOF while parsing an object at line 1 column 4"},
      {R"({"e":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"e":"tra)", "EOF while parsing a string at line 1 column 9"},
      {R"({"e" "x"})", "expected `:` at line 1 column 6"},
      {R"({"e":"x" "E":1})", "expected `,` or `}` at line 1 column 10"},
      {R"({e:1})", "key must be a string at line 1 column 2"},
      {R"({"e":"x",})", "trailing comma at line 1 column 10"},
      {R"({,"e":"x"})", "key must be a string at line 1 column 2"},
      {R"({"e":x})", "expected value at line 1 column 6"},
      {R"({"e":"a\qb"})", "invalid escape at line 1 column 9"},
      {R"({"e":"\u12G4"})", "invalid escape at line 1 column 11"},
      {R"({"e":"\ud800"})", "invalid unicode code point at line 1 column 7"},
      {R"({"e":"\ud800\u0041"})", "invalid unicode code point at line 1 column 7"},
      {R"({"e":"\udc00"})", "invalid unicode code point at line 1 column 7"},
      {"{\"e\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {"{\"e\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {"{\"e\":\"\xff\"}", "invalid UTF-8 at line 1 column 7"},
      {"{\"e\":\"\xc0\xaf\"}", "invalid UTF-8 at line 1 column 7"},
      {"{\"e\":\"\xed\xa0\x80\"}", "invalid UTF-8 at line 1 column 7"},
      {"{\"e\":\"\xe2\x82\"}", "invalid UTF-8 at line 1 column 7"},
      {"{\"\xff\":1}", "invalid UTF-8 at line 1 column 3"},
      {"{\"x\":nul,}", "expected ident at line 1 column 9"},
      {"{\"x\":nu", "EOF while parsing a value at line 1 column 7"},
      {"{\"x\":[1,", "EOF while parsing a value at line 1 column 8"},
      {"{\"x\":[1", "EOF while parsing a list at line 1 column 7"},
      {"\n\n  {\"x\": @}", "expected value at line 3 column 9"},
      {"{\"x\":1}}", "trailing characters at line 1 column 8"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(error_of<Empty>(text), error);
    EXPECT_EQ(error_of<nlohmann::json>(text), error);
  }
  // Valid escapes and UTF-8 read back decoded.
  auto k = *read<Kinds>(R"({"text":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00€"})");
  EXPECT_EQ(k.text, "a\"b\\c/d\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xe2\x82\xac");
}

TEST(JsonRead, NestingLimit) {
  // The record is level 1; 126 nested arrays under an unknown key make 127.
  auto nested = [](int levels) {
    return std::string(R"({"x":)") + std::string(levels, '[') + std::string(levels, ']') + R"(,"v":1})";
  };
  EXPECT_EQ(*read<One>(nested(126)), One{1});
  EXPECT_EQ(error_of<One>(nested(127)), "recursion limit exceeded at line 1 column 132");
  // A free-form value and a list count the same way.
  EXPECT_TRUE(read<nlohmann::json>(std::string(127, '[') + std::string(127, ']')));
  EXPECT_EQ(error_of<nlohmann::json>(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");
  // Far deeper input fails without exhausting the stack.
  EXPECT_EQ(error_of<nlohmann::json>(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(error_of<Empty>(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(error_of<One>(std::string(R"({"x":)") + std::string(1'000'000, '{')),
            "key must be a string at line 1 column 7");
  EXPECT_EQ(error_of<One>(std::string(R"({"x":)") + std::string(500'000, '[') + "{"),
            "recursion limit exceeded at line 1 column 132");
  // The parsed-value source counts levels too.
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 200; ++i) deep = nlohmann::json::array({deep});
  EXPECT_EQ(read_value<nlohmann::json>(deep).error().message, "recursion limit exceeded");
}

// --- policies ---------------------------------------------------------------------

TEST(JsonRead, FieldPolicies) {
  Policies defaults;
  defaults.name = "n";
  defaults.ratio = 2.5;
  defaults.tags = {"a", "b"};
  // Object form: defaults for every absent key (member initializer, value,
  // function); optional and nullable absent keys are none.
  EXPECT_EQ(*read<Policies>(R"({"name":"n"})"), defaults);
  // Array form: the defaulted first field reads, the required second is missing.
  EXPECT_EQ(error_of<Policies>("[]"), "invalid length 1, expected struct Policies with 7 elements at line 1 column 2");
  EXPECT_EQ(error_of<Policies>("[9]"), "invalid length 1, expected struct Policies with 7 elements at line 1 column 3");
  // The nullable field needs its element in the array form, the optional one does not.
  EXPECT_EQ(error_of<Policies>(R"([9,"n",1.5])"),
            "invalid length 3, expected struct Policies with 7 elements at line 1 column 11");
  Policies p = defaults;
  p.id = 9;
  p.ratio = 1.5;
  EXPECT_EQ(*read<Policies>(R"([9,"n",1.5,null])"), p);
  p.command_id = 4;
  p.position_buy = false;
  EXPECT_EQ(*read<Policies>(R"([9,"n",1.5,4,false])"), p);
  EXPECT_EQ(*read<Policies>(R"({"id":9,"name":"n","ratio":1.5,"command_id":4,"position_buy":false})"), p);
  // null is none for optional and nullable; false differs from none.
  auto q = *read<Policies>(R"({"name":"n","command_id":null,"position_buy":null})");
  EXPECT_FALSE(q.command_id);
  EXPECT_FALSE(q.position_buy);
  q = *read<Policies>(R"({"name":"n","position_buy":false})");
  ASSERT_TRUE(q.position_buy);
  EXPECT_FALSE(*q.position_buy);
  // A malformed null.
  EXPECT_EQ(error_of<Policies>(R"({"name":"n","command_id":nul,"x":1})"), "expected ident at line 1 column 29");
  EXPECT_EQ(error_of<Policies>(R"({"name":"n","command_id":nu)"), "EOF while parsing a value at line 1 column 27");
  EXPECT_EQ(error_of<Policies>(R"({"name":"n","command_id":-1})"),
            "invalid value: integer `-1`, expected u64 at line 1 column 26");
  // null in a float with a default is that default (earlier writers wrote
  // non-finite floats as null); for other kinds it is no default.
  EXPECT_EQ(read<Policies>(R"({"name":"n","ratio":null})")->ratio, 2.5);
  EXPECT_EQ(error_of<Policies>(R"({"name":"n","id":null})"), "invalid type: null, expected u64 at line 1 column 18");
  EXPECT_EQ(error_of<Policies>(R"({"name":null})"), "invalid type: null, expected a string at line 1 column 9");
  // Surplus elements.
  EXPECT_EQ(error_of<Policies>(R"([1,"n",1,null,null,[],true,{"x":[]}])"),
            "invalid length 8, expected fewer elements in array at line 1 column 28");
  EXPECT_EQ(read_value<Policies>(nlohmann::json::parse(R"([1,"n",1,null,null,[],true,0,0])")).error().message,
            "invalid length 9, expected fewer elements in array");
  // A record with one field names "1 element"; one without fields takes [] and {}.
  EXPECT_EQ(error_of<One>("[]"), "invalid length 0, expected struct One with 1 element at line 1 column 2");
  EXPECT_EQ(*read<Empty>("[]"), Empty{});
  EXPECT_EQ(*read<Empty>(R"({"a":[1,{"b":null}]})"), Empty{});
  EXPECT_EQ(error_of<Empty>("[1]"), "invalid length 1, expected fewer elements in array at line 1 column 2");
}

TEST(JsonRead, ContainersAndNested) {
  const char* text = R"({
    "flag": true, "list": [1, 2, 3], "map": {"b": -2, "a": 1, "b": 5},
    "opt": 9, "pair": ["p", 2], "rgba": [1, 2, 3, 255],
    "inner": {"x": -4}, "inners": [{"x": 1, "label": "one"}, [2, "two"], [3]],
    "free": {"z": [1, 2.5, "s", null, true, -3], "a": {}},
    "side": "sell", "by_tf": {"M5": "five", "MS100": "fast"}
  })";
  Kinds expect;
  expect.flag = true;
  expect.list = {1, 2, 3};
  expect.map = {{"a", 1}, {"b", 5}};
  expect.opt = 9;
  expect.pair = {"p", 2.0};
  expect.rgba = {1, 2, 3, 255};
  expect.inner = {-4, "none"};
  expect.inners = {{1, "one"}, {2, "two"}, {3, "none"}};
  expect.free = nlohmann::json::parse(R"({"a": {}, "z": [1, 2.5, "s", null, true, -3]})");
  expect.side = Side::Sell;
  expect.by_tf = {{Timeframe::MS100, "fast"}, {Timeframe::M5, "five"}};
  auto got = read<Kinds>(text);
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(*got, expect);
  EXPECT_EQ(got->free["z"][1].type(), nlohmann::json::value_t::number_float);
  EXPECT_EQ(got->free["z"][5].type(), nlohmann::json::value_t::number_integer);
  EXPECT_EQ(*read_value<Kinds>(nlohmann::json::parse(text)), expect);

  const std::pair<const char*, const char*> errors[] = {
      {R"({"list":{}})", "invalid type: map, expected a sequence"},
      {R"({"list":[1,-2]})", "invalid value: integer `-2`, expected u64"},
      {R"({"list":null})", "invalid type: null, expected a sequence"},
      {R"({"map":[]})", "invalid type: sequence, expected a map"},
      {R"({"map":{"a":"x"}})", "invalid type: string \"x\", expected i64"},
      {R"({"pair":["p"]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"pair":[]})", "invalid length 0, expected a tuple of size 2"},
      {R"({"pair":["p",1,2]})", "invalid length 3, expected fewer elements in array"},
      {R"({"pair":"p"})", "invalid type: string \"p\", expected a tuple of size 2"},
      {R"({"rgba":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {R"({"rgba":[1,2,3,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"rgba":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"inner":{}})", "missing field `x`"},
      {R"({"inner":5})", "invalid type: integer `5`, expected struct Inner"},
      {R"({"inners":[{"x":1},{"x":"2"}]})", "invalid type: string \"2\", expected i32"},
      {R"({"inners":[[]]})", "invalid length 0, expected struct Inner with 2 elements"},
      {R"({"opt":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"by_tf":{"M7":"x"}})", "unknown variant `M7`, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5`"},
      {R"({"side":"Buy"})", "unknown variant `Buy`, expected `buy` or `sell`"},
  };
  for (auto [text, error] : errors) {
    SCOPED_TRACE(text);
    auto t = read<Kinds>(text);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, error);
    EXPECT_EQ(value_error_of<Kinds>(text), error);
  }
  // From text the map keeps the last of repeated keys too (the value source
  // never sees repeats).
  EXPECT_EQ(read<Kinds>(R"({"map":{"k":1,"k":2}})")->map.at("k"), 2);
}

TEST(JsonRead, DenyUnknownKeys) {
  EXPECT_EQ(*read<Span>(R"({"nanos":2,"secs":1})"), (Span{1, 2}));
  EXPECT_EQ(error_of<Span>(R"({"secs":1,"nano":2})"), "unknown field `nano`, expected `secs` or `nanos` at line 1 column 11");
  EXPECT_EQ(value_error_of<Span>(R"({"secs":1,"x":{}})"), "unknown field `x`, expected `secs` or `nanos`");
  EXPECT_EQ(error_of<Span>(R"({"secs":1})"), "missing field `nanos` at line 1 column 10");
  EXPECT_EQ(error_of<Span>("[1]"), "invalid length 1, expected struct Duration with 2 elements at line 1 column 3");
}

// --- tolerant fields ---------------------------------------------

TEST(JsonRead, TolerantFields) {
  const char* good = R"({"scaling":{"Hybrid":{"weight":0.5}},"parked":["M1","H1"],"show_chase":true,
                         "settings":{"pane":3,"tf":"D1"},"link":"sell"})";
  Dashboard expect{Hybrid{0.5f}, {Timeframe::M1, Timeframe::H1}, true, Settings{3, Timeframe::D1}, Side::Sell};
  EXPECT_EQ(*read<Dashboard>(good), expect);
  EXPECT_EQ(*read_value<Dashboard>(nlohmann::json::parse(good)), expect);

  struct Case {
    const char* text;
    Dashboard expect;
  };
  const Dashboard fallback{Datapoint{}, {}, false, Settings{}, std::nullopt};
  const Case cases[] = {
      // Each bad value falls back alone, all or nothing.
      {R"({"scaling":"Hybrid","parked":[],"settings":{"pane":1}})", {Datapoint{}, {}, false, Settings{1, {}}, {}}},
      {R"({"scaling":42,"parked":["M1","M7"],"settings":{"pane":1,"tf":"X"}})", fallback},
      {R"({"scaling":{"VisibleRange":null},"parked":{"M1":1},"settings":[1,"H1"],"show_chase":"true"})",
       {VisibleRange{}, {}, false, Settings{1, Timeframe::H1}, {}}},
      {R"({"scaling":"Datapoint","parked":["S5"],"settings":[1,"H1",3],"show_chase":1,"link":"x"})",
       {Datapoint{}, {Timeframe::S5}, false, Settings{}, {}}},
      {R"({"scaling":"Datapoint","parked":null,"settings":null,"show_chase":null,"link":null})", fallback},
      // Parsed into a value first: repeated keys keep the last value.
      {R"({"scaling":{"Hybrid":{"weight":1,"weight":2}},"parked":[],"settings":{"pane":1,"pane":2}})",
       {Hybrid{2.0f}, {}, false, Settings{2, {}}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = read<Dashboard>(c.text);
    ASSERT_TRUE(t) << t.error().to_string();
    EXPECT_EQ(*t, c.expect);
    auto v = read_value<Dashboard>(nlohmann::json::parse(c.text));
    ASSERT_TRUE(v) << v.error().to_string();
    EXPECT_EQ(*v, c.expect);
  }
  // A missing tolerant key follows its policy; a syntax error is never tolerated.
  EXPECT_EQ(error_of<Dashboard>(R"({"scaling":"Datapoint","parked":[]})"),
            "missing field `settings` at line 1 column 35");
  EXPECT_EQ(error_of<Dashboard>(R"({"scaling":"Datapoint","parked":[1,}, "settings":{}})"),
            "expected value at line 1 column 36");
  EXPECT_EQ(error_of<Dashboard>(R"({"scaling":[)" + std::string(200, '[') + "]"),
            "recursion limit exceeded at line 1 column 138");
  // A duplicate tolerant key is still a duplicate.
  EXPECT_EQ(error_of<Dashboard>(R"({"parked":[],"parked":[]})"), "duplicate field `parked` at line 1 column 14");
}

// --- free-form values ----------------------------------------------------------

TEST(JsonRead, FreeFormValues) {
  auto v = read<nlohmann::json>(R"( {"b":[1,-1,1.5,"x\n",true,false,null,{}],"a":{"k":"v","k":"w"}} )");
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(v->dump(), R"({"a":{"k":"w"},"b":[1,-1,1.5,"x\n",true,false,null,{}]})");
  EXPECT_EQ((*v)["b"][0].type(), nlohmann::json::value_t::number_unsigned);
  EXPECT_EQ(error_of<nlohmann::json>("[1,]"), "trailing comma at line 1 column 4");
  EXPECT_EQ(error_of<nlohmann::json>(R"({"a":1e999})"), "number out of range at line 1 column 6");
  // "-0" is kept as the float -0.0, so an unsigned field read from the value
  // refuses it as it refuses any float.
  auto z = *read<nlohmann::json>(R"({"v":-0})");
  EXPECT_EQ(z["v"].type(), nlohmann::json::value_t::number_float);
  EXPECT_TRUE(std::signbit(z["v"].get<double>()));
  EXPECT_EQ(read_value<One>(z).error().message, "invalid type: floating point `-0.0`, expected u64");
}

// --- number texts ----------------------------------------------------------------

struct NumberTexts {
  std::uint64_t id = 0;
  double px = 0;
  friend bool operator==(const NumberTexts&, const NumberTexts&) = default;
};

struct ShortArray {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend bool operator==(const ShortArray&, const ShortArray&) = default;
};

}  // namespace

template <>
struct qv::json::Record<NumberTexts> {
  using T = NumberTexts;
  static constexpr std::string_view name = "NumberTexts";
  static constexpr auto fields = std::make_tuple(required<U64Text>("id", &T::id), required<FloatOrText>("px", &T::px));
};

template <>
struct qv::json::Record<ShortArray> {
  using T = ShortArray;
  static constexpr std::string_view name = "ShortArray";
  static constexpr auto fields = std::make_tuple(required("a", &T::a), required("b", &T::b));
  static constexpr std::string_view surplus_message = "no third value";
};

namespace {

TEST(JsonRead, IntegerTextAndFloatOrTextKinds) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: reads as `want`
    NumberTexts want;
  };
  const Case cases[] = {
      {R"({"id":"18446744073709551615","px":1})", nullptr, {18446744073709551615ULL, 1}},
      {R"({"id":"+42","px":"2.5"})", nullptr, {42, 2.5}},
      {R"({"id":"0","px":-3})", nullptr, {0, -3}},
      {R"({"id":"1","px":18446744073709551615})", nullptr, {1, 18446744073709551615.0}},
      {R"({"id":"1","px":"-1e3"})", nullptr, {1, -1000}},
      {R"({"id":7,"px":1})", "invalid type: integer `7`, expected a string"},
      {R"({"id":null,"px":1})", "invalid type: null, expected a string"},
      {R"({"id":"","px":1})", "cannot parse integer from empty string"},
      {R"({"id":"+","px":1})", "invalid digit found in string"},
      {R"({"id":"-1","px":1})", "invalid digit found in string"},
      {R"({"id":" 1","px":1})", "invalid digit found in string"},
      {R"({"id":"1.0","px":1})", "invalid digit found in string"},
      {R"({"id":"18446744073709551616","px":1})", "number too large to fit in target type"},
      {R"({"id":"1","px":""})", "cannot parse float from empty string"},
      {R"({"id":"1","px":"1 "})", "invalid float literal"},
      {R"({"id":"1","px":null})", "expected a string or number"},
      {R"({"id":"1","px":true})", "expected a string or number"},
      {R"({"id":"1","px":[1,{"a":[]}]})", "expected a string or number"},
      {R"({"id":"1","px":{}})", "expected a string or number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = read<NumberTexts>(c.text);
    auto v = read_value<NumberTexts>(*read<nlohmann::json>(c.text));
    if (c.error == nullptr) {
      ASSERT_TRUE(t) << t.error().to_string();
      ASSERT_TRUE(v) << v.error().to_string();
      EXPECT_EQ(*t, c.want);
      EXPECT_EQ(*v, c.want);
    } else {
      ASSERT_FALSE(t);
      ASSERT_FALSE(v);
      EXPECT_EQ(t.error().message, c.error);
      EXPECT_EQ(v.error().message, c.error);
    }
  }
  // The value that is neither is read whole (it must be well-formed) and the
  // failure points at its start.
  EXPECT_EQ(error_of<NumberTexts>(R"({"id":"1","px": [1,2]})"), "expected a string or number at line 1 column 17");
  EXPECT_EQ(error_of<NumberTexts>(R"({"id":"1","px":[1,]})"), "trailing comma at line 1 column 19");
  EXPECT_EQ(write(NumberTexts{18446744073709551615ULL, 0.5}), R"({"id":"18446744073709551615","px":0.5})");
}

TEST(JsonRead, OwnSurplusElementText) {
  EXPECT_EQ(*read<ShortArray>("[1,2]"), (ShortArray{1, 2}));
  EXPECT_EQ(error_of<ShortArray>("[1,2, 3]"), "no third value at line 1 column 7");
  EXPECT_EQ(read_value<ShortArray>(nlohmann::json::parse("[1,2,3]")).error().message, "no third value");
  EXPECT_EQ(error_of<ShortArray>("[1]"), "invalid length 1, expected struct ShortArray with 2 elements at line 1 column 3");
}

}  // namespace
