// Floats in records: null read as a field's default, f32 values beyond the
// f32 range refused, non-finite values written as defaults, and the equality
// of records and free-form values (NaN equal to NaN, 1 not equal to 1.0).
#include "base/json/equal.hpp"
#include "base/json/json_test_records.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace qv::json;
using namespace qv::json::test;
using nlohmann::json;

// The message of reading `text` from text (without its position) and from
// its parsed value; "<ok>" when it reads.
template <class T>
std::pair<std::string, std::string> errors_of(std::string_view text) {
  auto t = read<T>(text);
  auto v = read_value<T>(json::parse(text));
  return {t ? "<ok>" : t.error().message, v ? "<ok>" : v.error().message};
}

TEST(JsonFloatRules, NullInAFloatWithADefaultReadsAsTheDefault) {
  const std::string text = R"({"req": 1, "def": null, "def_value": null, "f32": 2, "text": "3"})";
  for (auto r : {read<Floats>(text), read_value<Floats>(json::parse(text))}) {
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->def, 1.25);
    EXPECT_EQ(r->def_value, 3.5);
  }
  // Required floats have no default: null stays a type error.
  EXPECT_EQ(errors_of<Floats>(R"({"req": null, "f32": 2, "text": "3"})"),
            std::pair(std::string("invalid type: null, expected f64"), std::string("invalid type: null, expected f64")));
  // In the array form too.
  auto a = read<Floats>(R"([1, null, null, null, 2, "3"])");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->def, 1.25);
  EXPECT_FALSE(a->opt.has_value());
}

TEST(JsonFloatRules, AnF32BeyondItsRangeIsAnInvalidValue) {
  const std::string want = "invalid value: floating point `1e+39`, expected f32";
  EXPECT_EQ(errors_of<Floats>(R"({"req": 1, "f32": 1e39, "text": "3"})"), std::pair(want, want));
  EXPECT_EQ(errors_of<Floats>(R"({"req": 1, "f32": -1e39, "text": "3"})").first,
            "invalid value: floating point `-1e+39`, expected f32");
  // The largest f32 and values that round to it still read; f64 keeps its range.
  EXPECT_EQ(errors_of<Floats>(R"({"req": 1e300, "f32": 3.4028235e38, "text": "3"})"),
            std::pair(std::string("<ok>"), std::string("<ok>")));
  auto tiny = read<Floats>(R"({"req": 1, "f32": 1e-60, "text": "3"})");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->f32, 0.0f);
}

TEST(JsonFloatRules, NonFiniteFloatsWithADefaultAreWrittenAsTheDefault) {
  Floats f;
  f.def = std::numeric_limits<double>::quiet_NaN();
  f.def_value = -std::numeric_limits<double>::infinity();
  const std::string text = write(f);
  EXPECT_NE(text.find(R"("def":1.25,"def_value":3.5)"), std::string::npos) << text;
  auto back = read<Floats>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->def, 1.25);
}

TEST(JsonFloatRules, RecordEqualityTakesNanAsEqualToNan) {
  Floats a;
  a.req = std::nan("");
  a.opt = std::nan("");
  a.list = {1.0, std::nan("")};
  Floats b = a;
  EXPECT_TRUE(record_equal(a, b));
  EXPECT_FALSE(a == b);  // the defaulted == of the test record does not
  b.list[1] = 2.0;
  EXPECT_FALSE(record_equal(a, b));
  b = a;
  b.opt.reset();
  EXPECT_FALSE(record_equal(a, b));
}

TEST(JsonFloatRules, FreeFormValuesCompareTypeStrictly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"1", "1", true},
      {"1", "1.0", false},
      {"[1, {\"x\": 2.5}]", "[1, {\"x\": 2.5}]", true},
      {"[1, {\"x\": 2}]", "[1, {\"x\": 2.0}]", false},
      {"{\"a\": 1, \"b\": 2}", "{\"b\": 2, \"a\": 1}", true},
      {"{\"a\": 1}", "{\"a\": 1, \"b\": null}", false},
      {"-1", "18446744073709551615", false},
      {"null", "false", false},
      {"\"1\"", "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_equal(json::parse(c.a), json::parse(c.b)), c.equal) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(value_equal(json(std::nan("")), json(std::nan(""))));
  EXPECT_TRUE(value_equal(json(3), json(3u)));  // signed and unsigned integers by value
}

}  // namespace
