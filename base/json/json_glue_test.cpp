#include "base/json/glue.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/equal.hpp"
#include "base/json/value_lists.hpp"
#include "testing/record_sources.hpp"

namespace qv::json {
namespace {

using testing::expect_fails;
using testing::expect_reads;

struct Span {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  bool operator==(const Span&) const = default;
};

using Flags = std::array<bool, 6>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JsonGlue, DurationForms) {
  expect_reads<Span, DurationOf>("[1, 2500000000]", Span{3, 500'000'000});
  expect_reads<Span, DurationOf>(R"({"nanos": 7, "secs": 90})", Span{90, 7});
  expect_reads<Span, DurationOf>("[18446744073709551615, 999999999]", Span{UINT64_MAX, 999'999'999});
  const testing::FailCase cases[] = {
      {&expect_fails<Span, DurationOf>, "[18446744073709551615, 1000000000]", "overflow deserializing Duration"},
      {&expect_fails<Span, DurationOf>, "[]", "invalid length 0, expected struct Duration"},
      {&expect_fails<Span, DurationOf>, "[1]", "invalid length 1, expected struct Duration"},
      {&expect_fails<Span, DurationOf>, "[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
      {&expect_fails<Span, DurationOf>, "[1, 4294967296]", "invalid value: integer `4294967296`, expected u32"},
      {&expect_fails<Span, DurationOf>, "[1.5, 0]", "invalid type: floating point `1.5`, expected u64"},
      {&expect_fails<Span, DurationOf>, R"({"secs": 1})", "missing field `nanos`"},
      {&expect_fails<Span, DurationOf>, R"({"secs": 1, "nanos": 2, "x": 1})",
       "unknown field `x`, expected `secs` or `nanos`"},
      {&expect_fails<Span, DurationOf>, R"("90s")", "invalid type: string \"90s\", expected struct Duration"},
  };
  testing::expect_failures(cases);
  // Repeated keys: an error from text, the last value from a parsed value.
  auto repeated = read<Span, DurationOf>(R"({"secs": 1, "secs": 2, "nanos": 0})");
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().message, "duplicate field `secs`");
  EXPECT_EQ(write<DurationOf>(Span{90, 500'000'000}), R"({"secs":90,"nanos":500000000})");
}

TEST(JsonGlue, FlagList) {
  expect_reads<Flags, FlagList<6>>("[true, false, true, false, true, false, true, true]",
                                   Flags{true, false, true, false, true, false});
  expect_reads<Flags, FlagList<6>>("[true]", Flags{true, false, false, false, false, false});
  expect_reads<Flags, FlagList<6>>("[]", Flags{});
  const testing::FailCase cases[] = {
      {&expect_fails<Flags, FlagList<6>>, R"(["x"])", "invalid type: string \"x\", expected a boolean"},
      // Elements past the sixth are ignored but must still be booleans.
      {&expect_fails<Flags, FlagList<6>>, "[true, true, true, true, true, true, 1]",
       "invalid type: integer `1`, expected a boolean"},
      {&expect_fails<Flags, FlagList<6>>, "{}", "invalid type: map, expected a sequence"},
  };
  testing::expect_failures(cases);
  EXPECT_EQ(write<FlagList<6>>(Flags{true}), "[true,false,false,false,false,false]");
}

TEST(JsonGlue, FloatForms) {
  EXPECT_EQ(write<ListOf<FiniteOrNull>>(std::vector<double>{1.5, kNaN, -kInf, 2.0}), "[1.5,null,null,2.0]");
  EXPECT_EQ(written_length<ListOf<FiniteOrNull>>(std::vector<double>{1.5, kNaN}), 10u);
  expect_reads<double, NullAsZero>("null", 0.0);
  expect_reads<double, NullAsZero>("3", 3.0);
  expect_fails<double, NullAsZero>(R"("3")", "invalid type: string \"3\", expected f64");
  EXPECT_EQ(write<NullAsZero>(kNaN), "0.0");
}

TEST(JsonGlue, RecordListsAsValues) {
  EXPECT_EQ(record_list_to_json_value(std::vector<double>{}), nlohmann::json::array());
  EXPECT_EQ(record_map_to_json_value(std::map<std::string, double>{}), nlohmann::json::object());
  // Absent and non-finite values are null; order and length are kept.
  const std::vector<std::optional<double>> values{1.5, std::nullopt, kNaN, 2.0};
  EXPECT_EQ(write(record_list_to_json_value(values)), "[1.5,null,null,2.0]");
  const std::vector<std::pair<double, double>> points{{1, 2}, {3, kInf}, {5, 6}};
  EXPECT_EQ(write(record_list_to_json_value<TupleOf<FiniteOrNull, FiniteOrNull>>(points)),
            "[[1.0,2.0],[3.0,null],[5.0,6.0]]");
  const std::map<std::string, std::vector<bool>> styles{{"b", {true}}, {"a", {}}};
  EXPECT_EQ(write(record_map_to_json_value(styles)), R"({"a":[],"b":[true]})");
}

TEST(JsonGlue, StrictEquality) {
  using J = nlohmann::json;
  EXPECT_FALSE(value_equal(J::parse("1"), J::parse("1.0")));
  EXPECT_FALSE(value_equal(J::parse(R"({"a":[1]})"), J::parse(R"({"a":[1.0]})")));
  EXPECT_FALSE(value_equal(J::parse("-1"), J::parse("18446744073709551615")));
  EXPECT_TRUE(value_equal(J(kNaN), J(kNaN)));
  EXPECT_TRUE(value_equal(J::parse(R"({"a":[1,{"b":null}]})"), J::parse(R"({"a":[1,{"b":null}]})")));
  EXPECT_TRUE(field_equal(std::vector<std::pair<std::string, double>>{{"x", kNaN}},
                          std::vector<std::pair<std::string, double>>{{"x", kNaN}}));
}

}  // namespace
}  // namespace qv::json
