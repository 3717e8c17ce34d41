// Floats that always read back, and tolerant fields that say when they fell
// back.
#include "base/json/finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/json/record_table.hpp"
#include "base/json/value.hpp"
#include "testing/log_capture.hpp"

namespace qv::json {
namespace {

struct FiniteGeometry {
  float width = 0;
  double ratio = 0.5;
  bool operator==(const FiniteGeometry&) const = default;
};

struct TolerantFlags {
  bool on = false;
  std::vector<int> levels;
  bool operator==(const TolerantFlags&) const = default;
};

}  // namespace

template <>
struct Record<FiniteGeometry> {
  using T = FiniteGeometry;
  static constexpr std::string_view name = "Geometry";
  static constexpr auto fields =
      std::make_tuple(required<FiniteFloat<0.0f>>("width", &T::width), required<FiniteFloat<0.5>>("ratio", &T::ratio));
};

template <>
struct Record<TolerantFlags> {
  using T = TolerantFlags;
  static constexpr std::string_view name = "Flags";
  static constexpr auto fields = std::make_tuple(tolerant_defaulted("on", &T::on, false),
                                                 tolerant_defaulted("levels", &T::levels, +[] { return std::vector<int>{}; }));
};

namespace {

TEST(JsonFinite, NonFiniteWritesTheStandInAndNullReadsIt) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    FiniteGeometry value;
    const char* text;
  };
  const Case cases[] = {
      {{std::nanf(""), std::nan("")}, R"({"width":0.0,"ratio":0.5})"},
      {{kInf, -std::numeric_limits<double>::infinity()}, R"({"width":0.0,"ratio":0.5})"},
      {{-kInf, 0.25}, R"({"width":0.0,"ratio":0.25})"},
      {{1.1f, 1.0}, R"({"width":1.1,"ratio":1.0})"},
  };
  testing::LogCapture log(log::Level::Warn);
  for (const auto& c : cases) {
    EXPECT_EQ(write(c.value), c.text);
    EXPECT_EQ(written_length(c.value), std::string_view(c.text).size());
    EXPECT_EQ(to_value(c.value), nlohmann::json::parse(c.text));
  }
  // Logged once per stand-in, not per value.
  std::size_t warnings = 0;
  for (const auto& r : log.records()) warnings += r.target == "base::json" ? 1 : 0;
  EXPECT_LE(warnings, 2u);

  for (const char* text : {R"({"width": null, "ratio": null})", R"([null, null])"}) {
    EXPECT_EQ(*read<FiniteGeometry>(text), (FiniteGeometry{0.0f, 0.5})) << text;
    EXPECT_EQ(*read_value<FiniteGeometry>(nlohmann::json::parse(text)), (FiniteGeometry{0.0f, 0.5})) << text;
  }
}

TEST(JsonFinite, NumbersBeyondTheFloatRangeAreRefused) {
  for (const char* text : {R"({"width": 1e39, "ratio": 1})", R"({"width": -3.5e38, "ratio": 1})"}) {
    auto t = read<FiniteGeometry>(text);
    ASSERT_FALSE(t) << text;
    EXPECT_NE(t.error().message.find("expected f32"), std::string::npos) << t.error().message;
    auto v = read_value<FiniteGeometry>(nlohmann::json::parse(text));
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(v.error().message, t.error().message);
  }
  EXPECT_EQ(read<FiniteGeometry>(R"({"width": 1e39, "ratio": 1})").error().message,
            "invalid value: floating point `1e+39`, expected f32");
  // The largest f32 and the doubles stay.
  EXPECT_EQ(read<FiniteGeometry>(R"({"width": 3.4028235e38, "ratio": 1e300})")->width, std::numeric_limits<float>::max());
  EXPECT_EQ(read<FiniteGeometry>(R"({"width": "1", "ratio": 1})").error().message, "invalid type: string \"1\", expected f32");
}

TEST(JsonTolerant, FallbacksAreLoggedWithTheRecordPath) {
  testing::LogCapture log(log::Level::Warn);
  auto flags = read<TolerantFlags>(R"({"on": 1, "levels": [1, "x"]})");
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, TolerantFlags{});
  EXPECT_TRUE(log.contains("Flags.on"));
  EXPECT_TRUE(log.contains("Flags.levels"));
  EXPECT_TRUE(log.contains("invalid type: string \"x\", expected i32"));

  testing::LogCapture quiet(log::Level::Warn);
  auto good = read_value<TolerantFlags>(nlohmann::json::parse(R"({"on": true, "levels": [1, 2]})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, (TolerantFlags{true, {1, 2}}));
  EXPECT_TRUE(quiet.records().empty());
}

}  // namespace
}  // namespace qv::json
