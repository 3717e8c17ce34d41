// Writers: declaration order, compact and pretty layouts, the
// counting writer, the value writer, round trips and non-finite floats.
#include "base/json/json_test_records.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace qv::json;
using namespace qv::json::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Kinds sample_kinds() {
  Kinds k;
  k.flag = true;
  k.u8 = 200;
  k.u16 = 60000;
  k.u32 = 4000000000u;
  k.u64 = 18446744073709551615ULL;
  k.count = 12;
  k.i32 = -5;
  k.i64 = std::numeric_limits<std::int64_t>::min();
  k.f32 = 0.62f;
  k.f64 = 1e-7;
  k.text = "quote \" backslash \\ newline \n tab \t bell \x07 del \x7f é € 😀";
  k.list = {1, 2, 3};
  k.map = {{"b", -1}, {"a", 2}};
  k.opt = std::nullopt;
  k.pair = {"p", 2.5};
  k.rgba = {1, 2, 3, 255};
  k.inner = {7, "seven"};
  k.inners = {{1, "x"}, {2, ""}};
  k.free = nlohmann::json::parse(R"({"z":[1,-2,2.5,"s",null,true,{}],"a":[]})");
  k.side = Side::Sell;
  k.by_tf = {{Timeframe::D1, "day"}, {Timeframe::M1, "minute"}};
  k.price = 0.01634790;
  return k;
}

TEST(JsonWrite, CompactTextInDeclarationOrder) {
  Kinds k = sample_kinds();
  EXPECT_EQ(write(k),
            R"({"flag":true,"u8":200,"u16":60000,"u32":4000000000,"u64":18446744073709551615,"count":12,)"
            R"("i32":-5,"i64":-9223372036854775808,"f32":0.62,"f64":1e-7,)"
            R"("text":"quote \" backslash \\ newline \n tab \t bell \u0007 del )"
            "\x7f \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"
            R"(","list":[1,2,3],"map":{"a":2,"b":-1},"opt":null,"pair":["p",2.5],"rgba":[1,2,3,255],)"
            R"("inner":{"x":7,"label":"seven"},"inners":[{"x":1,"label":"x"},{"x":2,"label":""}],)"
            R"("free":{"a":[],"z":[1,-2,2.5,"s",null,true,{}]},"side":"sell","by_tf":{"M1":"minute","D1":"day"},)"
            R"("price":"0.0163479"})");
}

TEST(JsonWrite, RoundTripsThroughBothReaders) {
  Kinds k = sample_kinds();
  std::string text = write(k);
  auto back = read<Kinds>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, k);
  auto from_value = read_value<Kinds>(to_value(k));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, k);
  auto pretty = read<Kinds>(write(k, Style::Pretty));
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*pretty, k);
  // Every other record of the tests.
  Policies p{1, "n", 0.25, 5, false, {"t"}, false};
  EXPECT_EQ(*read<Policies>(write(p)), p);
  Dashboard d{Hybrid{0.5f}, {Timeframe::S5}, true, Settings{4, Timeframe::MS100}, Side::Buy};
  EXPECT_EQ(*read<Dashboard>(write(d)), d);
  DepthUpdate depth{"depthUpdate", 1, "BTCUSDT", 2, 3, {{1.5, 2.25}, {1.25, 0.001}}, {}};
  EXPECT_EQ(write(depth), R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":2,"u":3,)"
                          R"("b":[["1.5","2.25"],["1.25","0.001"]],"a":[]})");
  EXPECT_EQ(*read<DepthUpdate>(write(depth)), depth);
}

TEST(JsonWrite, PrettyLayoutMatchesNlohmannDump2) {
  Kinds k = sample_kinds();
  k.f32 = 1.5f;  // numbers whose text both libraries print alike
  k.f64 = 0.25;
  k.opt = 3;
  std::string pretty = write(k, Style::Pretty);
  EXPECT_EQ(pretty, nlohmann::ordered_json::parse(write(k)).dump(2));
  EXPECT_NE(pretty.find("\n  \"inner\": {\n    \"x\": 7,\n    \"label\": \"seven\"\n  },\n"), std::string::npos);
  // Empty containers stay on one line.
  Node n{"root", {{"leaf", {}}}};
  EXPECT_EQ(write(n, Style::Pretty),
            "{\n  \"name\": \"root\",\n  \"children\": [\n    {\n      \"name\": \"leaf\",\n"
            "      \"children\": []\n    }\n  ]\n}");
  EXPECT_EQ(write(Empty{}, Style::Pretty), "{}");
  EXPECT_EQ(write(std::vector<int>{}, Style::Pretty), "[]");
  EXPECT_EQ(write(std::vector<int>{1, 2}, Style::Pretty), "[\n  1,\n  2\n]");
  EXPECT_EQ(write(5, Style::Pretty), "5");
}

TEST(JsonWrite, CountingWriterEqualsCompactLength) {
  Kinds k = sample_kinds();
  EXPECT_EQ(written_length(k), write(k).size());
  // Invalid UTF-8 is written as U+FFFD and counted as written.
  std::string bad = "a\xff\xc0\xaf\xed\xa0\x80z\x01";
  EXPECT_EQ(write(bad), "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\\u0001\"");
  EXPECT_EQ(written_length(bad), write(bad).size());
  EXPECT_EQ(*read<std::string>(write(bad)), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\x01");
  // A `timeframe` member holding MS1000 adds the comma, 11 bytes
  // of quoted key, the colon and 8 bytes of quoted value.
  EXPECT_EQ(written_length(std::string("timeframe")), 11u);
  EXPECT_EQ(written_length(std::map<std::string, std::string>{{"a", "b"}, {"timeframe", "MS1000"}}),
            written_length(std::map<std::string, std::string>{{"a", "b"}}) + 1 + 11 + 1 + 8);
  Node deep{"r", {}};
  Node* at = &deep;
  for (int i = 0; i < 50; ++i) {
    at->children.push_back(Node{std::string(i, 'x'), {}});
    at = &at->children.back();
  }
  EXPECT_EQ(written_length(deep), write(deep).size());
}

// Strings are scanned eight bytes at a time, the last word padded: a byte to
// escape is found at every position, in the body and in the tail.
TEST(JsonWrite, EscapesFoundAtEveryPosition) {
  struct Special {
    std::string_view raw;
    std::string_view written;
  };
  const Special specials[] = {{"\"", "\\\""},     {"\\", "\\\\"}, {"\n", "\\n"},
                              {"\x01", "\\u0001"}, {"\x7f", "\x7f"},   {"\xc3\xa9", "\xc3\xa9"},
                              {"\xff", "\xef\xbf\xbd"}};
  for (std::size_t len = 0; len <= 19; ++len) {
    const std::string plain(len, 'a');
    EXPECT_EQ(write(plain), "\"" + plain + "\"");
    EXPECT_EQ(written_length(plain), len + 2);
    for (std::size_t at = 0; at < len; ++at) {
      for (const Special& sp : specials) {
        const std::string text = plain.substr(0, at) + std::string(sp.raw) + plain.substr(at);
        const std::string want = "\"" + plain.substr(0, at) + std::string(sp.written) + plain.substr(at) + "\"";
        SCOPED_TRACE(want);
        EXPECT_EQ(write(text), want);
        EXPECT_EQ(write(text, Style::Pretty), want);
        EXPECT_EQ(written_length(text), want.size());
      }
    }
  }
}

// The counter counts integer digits without writing them.
TEST(JsonWrite, IntegerLengths) {
  for (std::uint64_t v : {0ull, 9ull, 10ull, 99ull, 100ull, 999999999999999999ull, 1000000000000000000ull,
                          9999999999999999999ull, 10000000000000000000ull, 18446744073709551615ull}) {
    EXPECT_EQ(written_length(v), write(v).size()) << v;
  }
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-10}, std::int64_t{7},
                         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(written_length(v), write(v).size()) << v;
  }
}

// A writer appends to what the string holds, growing it as it goes.
TEST(JsonWrite, AppendsToTheBuffer) {
  std::string out = "head:";
  {
    TextWriter w(StringSink{&out});
    w.begin_array();
    for (int i = 0; i < 1000; ++i) w.string("element");
    w.end_array();
  }
  ASSERT_EQ(out.size(), 5 + 2 + 1000 * 9 + 999);
  EXPECT_EQ(out.substr(0, 16), "head:[\"element\",");
  EXPECT_EQ(out.substr(out.size() - 10), "\"element\"]");
}

TEST(JsonWrite, CountingWriterSaturates) {
  CountSink sink;
  sink.add(std::numeric_limits<std::uint64_t>::max() - 2);
  sink.add(5);
  EXPECT_EQ(sink.count, std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonWrite, NonFiniteFloatsStayReadable) {
  Floats f;
  f.req = kNaN;
  f.def = kInf;
  f.def_value = -kInf;
  f.opt = kNaN;
  f.f32 = -std::numeric_limits<float>::infinity();
  f.text = kNaN;
  f.list = {kNaN, -kInf, 1.0};
  std::string text = write(f);
  EXPECT_EQ(text, R"({"req":0.0,"def":1.25,"def_value":3.5,"opt":null,"f32":-3.4028235e+38,"text":"nan",)"
                  R"("list":[0.0,-1.7976931348623157e+308,1.0]})");
  EXPECT_EQ(written_length(f), text.size());
  auto back = read<Floats>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->req, 0.0);
  EXPECT_EQ(back->def, 1.25);
  EXPECT_EQ(back->def_value, 3.5);
  EXPECT_FALSE(back->opt);
  EXPECT_EQ(back->f32, std::numeric_limits<float>::lowest());
  EXPECT_TRUE(std::isnan(back->text));
  EXPECT_EQ(back->list, (std::vector<double>{0.0, std::numeric_limits<double>::lowest(), 1.0}));
  // The value writer follows the same rules, and its output reads back.
  auto v = to_value(f);
  EXPECT_TRUE(v["opt"].is_null());
  EXPECT_EQ(v["req"].get<double>(), 0.0);
  EXPECT_TRUE(read_value<Floats>(v));
  // A free-form value holding NaN writes null, which a free-form reader takes.
  nlohmann::json free = {{"x", kNaN}};
  EXPECT_EQ(write(free), R"({"x":null})");
  EXPECT_EQ(written_length(free), 10u);
}

TEST(JsonWrite, FloatTexts) {
  EXPECT_EQ(write(0.1), "0.1");
  EXPECT_EQ(write(3.0), "3.0");
  EXPECT_EQ(write(1e20), "1e+20");
  EXPECT_EQ(write(-0.0), "-0.0");
  EXPECT_EQ(write(0.62f), "0.62");
  EXPECT_EQ(write(16777216.0f), "16777216.0");
  // The value writer keeps the f32's own shortest text.
  EXPECT_EQ(to_value(0.62f).dump(), "0.62");
  EXPECT_EQ(to_value(std::vector<float>{0.1f, 2.0f}).dump(), "[0.1,2.0]");
  // Every written float reads back as a float, to the same value.
  for (double d : {0.1, 1.0 / 3, 1e300, 5e-324, 123456789.0, -2.0}) {
    std::string t = write(d);
    auto j = nlohmann::json::parse(t);
    EXPECT_TRUE(j.is_number_float()) << t;
    EXPECT_EQ(*read<double>(t), d);
  }
  for (float x : {0.1f, 1.0f / 3, 3.4e38f, 1e-45f}) EXPECT_EQ(*read<float>(write(x)), x);
}

TEST(JsonWrite, ToValueHasSortedKeysAndTheSameContent) {
  Kinds k = sample_kinds();
  nlohmann::json v = to_value(k);
  EXPECT_EQ(v, nlohmann::json::parse(write(k)));
  EXPECT_EQ(v.begin().key(), "by_tf");
  EXPECT_EQ(v["u64"].type(), nlohmann::json::value_t::number_unsigned);
  EXPECT_EQ(v["i64"].type(), nlohmann::json::value_t::number_integer);
  // Invalid UTF-8 never reaches the tree (its dump would throw).
  EXPECT_NO_THROW((void)to_value(std::string("\xff")).dump());
}

TEST(JsonWrite, EveryKeyWrittenNoneAsNull) {
  Policies p;
  p.name = "n";
  EXPECT_EQ(write(p), R"({"id":7,"name":"n","ratio":0.5,"command_id":null,"position_buy":null,"tags":[],"visible":true})");
  EXPECT_EQ(write(Empty{}), "{}");
  EXPECT_EQ(write(std::optional<int>{}), "null");
  EXPECT_EQ(write(std::pair<int, std::string>{1, "a"}), R"([1,"a"])");
  EXPECT_EQ(write(std::tuple<int, bool, double>{1, true, 0.5}), "[1,true,0.5]");
  EXPECT_EQ(write(std::vector<bool>{true, false}), "[true,false]");
  EXPECT_EQ(write(std::map<std::string, int>{}), "{}");
}

// Keys left out while their member holds its initializer value.
struct Sparse {
  std::optional<std::uint64_t> active;
  nlohmann::json extra;
  bool shown = true;
  bool operator==(const Sparse&) const = default;
};

}  // namespace

template <>
struct qv::json::Record<Sparse> {
  using T = Sparse;
  static constexpr std::string_view name = "Sparse";
  static constexpr auto fields = std::make_tuple(omitted_at_default("active", &T::active),
                                                 omitted_at_default("extra", &T::extra),
                                                 omitted_at_default("shown", &T::shown));
};

namespace {

TEST(JsonWrite, OmittedAtDefaultLeavesOutInitializerValues) {
  Sparse s;
  EXPECT_EQ(write(s), "{}");
  EXPECT_EQ(written_length(s), 2u);
  EXPECT_EQ(write(s, Style::Pretty), "{}");

  s.active = 0;
  s.extra = nlohmann::json::parse(R"({"b":1,"a":[null]})");
  s.shown = false;
  const std::string text = write(s);
  EXPECT_EQ(text, R"({"active":0,"extra":{"a":[null],"b":1},"shown":false})");
  EXPECT_EQ(written_length(s), text.size());
  EXPECT_EQ(to_value(s), nlohmann::json::parse(text));
  EXPECT_EQ(read<Sparse>(text), s);
  EXPECT_EQ(read<Sparse>(write(s, Style::Pretty)), s);

  // Reading: a missing key and null give the initializer.
  auto back = read<Sparse>(R"({"active":null,"extra":null})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, Sparse{});
  EXPECT_EQ(read<Sparse>("[]"), Sparse{});
}

}  // namespace
