// Non-finite floats written once-logged as defaults, and struct variants whose body
// may be an array (with_array_body), from text and from parsed values.
#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "base/json/value.hpp"
#include "base/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "testing/log_capture.hpp"

namespace {

struct FiniteGauge {
  float level = 2.5f;
  double span = -1.0;
  float exact = 0.0f;
  friend bool operator==(const FiniteGauge& a, const FiniteGauge& b) {
    return qv::nan_equal(a.level, b.level) && qv::nan_equal(a.span, b.span) && qv::nan_equal(a.exact, b.exact);
  }
};

struct BlendMix {
  float weight = 0.0f;
  std::uint8_t steps = 1;
  friend bool operator==(const BlendMix&, const BlendMix&) = default;
};
struct BlendNone {
  friend bool operator==(const BlendNone&, const BlendNone&) = default;
};
using BlendKind = std::variant<BlendNone, BlendMix>;

}  // namespace

template <>
struct qv::json::Record<FiniteGauge> {
  using T = FiniteGauge;
  static constexpr std::string_view name = "FiniteGauge";
  static constexpr auto fields =
      std::make_tuple(defaulted("level", &T::level), defaulted("span", &T::span, 4.0),
                      required("exact", &T::exact));
};
template <>
struct qv::json::Record<BlendMix> {
  using T = BlendMix;
  static constexpr std::string_view name = "variant BlendKind::Mix";
  static constexpr auto fields = std::make_tuple(required("weight", &T::weight), defaulted("steps", &T::steps));
};
template <>
struct qv::json::Variant<BlendKind> {
  static constexpr std::string_view name = "BlendKind";
  static constexpr auto alternatives = std::make_tuple(unit("None"), struct_variant("Mix").with_array_body());
};

QV_JSON_RECORD(FiniteGauge);
QV_JSON_RECORD(BlendMix);

namespace {

using namespace qv::json;

template <class T>
std::string outcome(bool from_text, std::string_view text) {
  auto r = from_text ? read<T>(text) : read_value<T>(nlohmann::json::parse(text));
  if (!r) return r.error().message;
  return write(*r);
}

TEST(NonFiniteFloat, NullIsTheDefaultAndInfinityIsRefused) {
  struct Case {
    const char* text;
    const char* outcome;  // the record written back, or the error
  };
  const Case cases[] = {
      {R"({"exact":1})", R"({"level":2.5,"span":4.0,"exact":1.0})"},
      {R"({"level":null,"span":null,"exact":0.5})", R"({"level":2.5,"span":4.0,"exact":0.5})"},
      {R"([null,null,0.5])", R"({"level":2.5,"span":4.0,"exact":0.5})"},
      {R"({"level":3.4028235e38,"span":1e308,"exact":-1e-45})",
       R"({"level":3.4028235e+38,"span":1e+308,"exact":-1e-45})"},
      {R"({"level":1e39,"exact":0})", "invalid value: floating point `1e+39`, expected f32"},
      {R"({"exact":-3.5e38})", "invalid value: floating point `-3.5e+38`, expected f32"},
      {R"({"exact":null})", "invalid type: null, expected f32"},
      {R"({"level":"1","exact":0})", R"(invalid type: string "1", expected f32)"},
      {R"({"level":null})", "missing field `exact`"},
  };
  for (const Case& c : cases) {
    for (bool from_text : {true, false}) {
      EXPECT_EQ(outcome<FiniteGauge>(from_text, c.text), c.outcome) << c.text << (from_text ? " (text)" : " (value)");
    }
  }
}

TEST(NonFiniteFloat, NonFiniteValuesAreWrittenAsTheDefaultOnceLogged) {
  qv::testing::LogCapture logs(qv::log::Level::Warn);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FiniteGauge g{nan, -inf, nan};
  // The required field has no default: the writer's finite stand-in.
  EXPECT_EQ(write(g), R"({"level":2.5,"span":4.0,"exact":0.0})");
  EXPECT_EQ(to_value(g), nlohmann::json::parse(write(g)));
  EXPECT_EQ(written_length(g), write(g).size());
  EXPECT_TRUE(logs.contains("a non-finite float in FiniteGauge.level was written as the field's default"));
  EXPECT_TRUE(logs.contains("FiniteGauge.span"));
  int level_lines = 0;
  for (const auto& r : logs.records()) level_lines += r.text.find("FiniteGauge.level") != std::string::npos ? 1 : 0;
  EXPECT_EQ(level_lines, 1);
  EXPECT_TRUE(g == g);  // NaN equals NaN in settings records
}

TEST(StructVariantArrayBody, ReadsFromBothSourcesAndIsWrittenAsAnObject) {
  struct Case {
    const char* text;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"Mix":[0.5]})", R"({"Mix":{"weight":0.5,"steps":1}})"},
      {R"({"Mix":[0.5,3]})", R"({"Mix":{"weight":0.5,"steps":3}})"},
      {R"({"Mix":{"weight":0.25}})", R"({"Mix":{"weight":0.25,"steps":1}})"},
      {R"({"Mix":[]})", "invalid length 0, expected struct variant BlendKind::Mix with 2 elements"},
      {R"({"Mix":[0.5,3,1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"Mix":null})", "invalid type: null, expected struct variant BlendKind::Mix"},
      {R"({"Mix":{}})", "missing field `weight`"},
      {R"("Mix")", "invalid type: unit variant, expected struct variant"},
      {R"("None")", R"("None")"},
  };
  for (const Case& c : cases) {
    for (bool from_text : {true, false}) {
      EXPECT_EQ(outcome<BlendKind>(from_text, c.text), c.outcome) << c.text << (from_text ? " (text)" : " (value)");
    }
  }
}

}  // namespace
