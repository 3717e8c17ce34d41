#include "market/decimal.hpp"

#include "base/json/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qv::market {
namespace {

using K = DecimalError::Kind;

constexpr std::string_view kTwo127Minus1 = "170141183460469231731687303715884105727";
constexpr std::string_view kTwo127 = "170141183460469231731687303715884105728";

std::string with_point(std::string_view digits, std::size_t decimals) {
  std::string s(digits);
  s.insert(s.size() - decimals, ".");
  return s;
}

TEST(ExactDecimal, ParseAndPrint) {
  struct Case {
    std::string text;
    long long units;
    int scale;
    std::string_view printed;
  };
  const Case cases[] = {
      {" 1.50 ", 150, 2, "1.50"}, {"+5", 5, 0, "5"},        {"-0", 0, 0, "0"},         {"-0.00", 0, 2, "0.00"},
      {"7.", 7, 0, "7"},          {"0.123", 123, 3, "0.123"}, {"-0.005", -5, 3, "-0.005"}, {"007.10", 710, 2, "7.10"},
      {"0." + std::string(17, '0') + "1", 1, 18, "0.000000000000000001"},
  };
  for (const auto& c : cases) {
    auto d = ExactDecimal::parse(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->units, c.units) << c.text;
    EXPECT_EQ(d->scale, c.scale) << c.text;
    EXPECT_EQ(d->to_string(), c.printed);
  }
  auto max = ExactDecimal::parse(kTwo127Minus1);
  ASSERT_TRUE(max);
  EXPECT_EQ(max->to_string(), kTwo127Minus1);
  auto max18 = ExactDecimal::parse(with_point(kTwo127Minus1, 18));
  ASSERT_TRUE(max18);
  EXPECT_EQ(max18->scale, 18);
  EXPECT_EQ(max18->to_string(), with_point(kTwo127Minus1, 18));
  ExactDecimal min{max->units, 0};
  min.units = -min.units - 1;
  EXPECT_EQ(min.to_string(), "-" + std::string(kTwo127));
}

TEST(ExactDecimal, ParseErrors) {
  struct Case {
    std::string text;
    K kind;
  };
  const Case cases[] = {
      {".5", K::Invalid},
      {"-.5", K::Invalid},
      {"-", K::Invalid},
      {"+", K::Invalid},
      {"", K::Invalid},
      {"   ", K::Invalid},
      {"1.2.3", K::Invalid},
      {"1e5", K::Invalid},
      {"1_000", K::Invalid},
      {"1 000", K::Invalid},
      {"+-1", K::Invalid},
      {"\xef\xbc\x91", K::Invalid},  // a full-width 1
      {"1." + std::string(19, '0'), K::ScaleExceeds},
      {"x." + std::string(19, '1'), K::Invalid},
      {std::string(kTwo127), K::Overflow},
      {"-" + std::string(kTwo127), K::Overflow},
      {with_point(kTwo127, 18), K::Overflow},
  };
  for (const auto& c : cases) {
    auto d = ExactDecimal::parse(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().kind, c.kind) << c.text;
  }
  EXPECT_EQ(DecimalError{K::ScaleExceeds}.to_string(), "decimal scale exceeds 18");
  EXPECT_EQ((DecimalError{K::NotRepresentable, 1}).to_string(), "value is not exactly representable at scale 1");
}

TEST(ExactDecimal, Rescale) {
  struct Case {
    std::string_view text;
    std::uint8_t target;
    RoundingMode mode;
    std::optional<std::string_view> want;  // none: NotRepresentable
  };
  using M = RoundingMode;
  const Case cases[] = {
      {"1.55", 1, M::Exact, std::nullopt}, {"1.55", 1, M::Floor, "1.5"},  {"1.55", 1, M::Ceiling, "1.6"},
      {"1.55", 1, M::HalfAwayFromZero, "1.6"}, {"-1.55", 1, M::Floor, "-1.6"}, {"-1.55", 1, M::Ceiling, "-1.5"},
      {"-1.55", 1, M::HalfAwayFromZero, "-1.6"}, {"-1.54", 1, M::HalfAwayFromZero, "-1.5"},
      {"1.50", 1, M::Exact, "1.5"},        {"1.5", 3, M::Exact, "1.500"},
  };
  for (const auto& c : cases) {
    auto r = ExactDecimal::parse(c.text)->rescale(c.target, c.mode);
    if (c.want) {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(r->to_string(), *c.want);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), (DecimalError{K::NotRepresentable, c.target}));
    }
  }
  EXPECT_EQ(ExactDecimal::parse("1.50")->rescale(19, M::Exact).error().kind, K::ScaleExceeds);
  EXPECT_EQ(ExactDecimal::parse(kTwo127Minus1)->rescale(1, M::Exact).error().kind, K::Overflow);
}

TEST(ExactDecimal, FromFloat) {
  struct Case {
    double x;
    std::uint8_t scale;
    std::optional<long long> units;
    K kind;
  };
  const Case cases[] = {
      {NAN, 2, std::nullopt, K::NonFinite},     {INFINITY, 19, std::nullopt, K::NonFinite},
      {1.0, 19, std::nullopt, K::ScaleExceeds}, {1e30, 18, std::nullopt, K::Overflow},
      {-2.5, 0, std::nullopt, K::NotRepresentable}, {0.15, 1, std::nullopt, K::NotRepresentable},
      {-2.0, 0, -2, K::Invalid},                {0.1, 1, 1, K::Invalid},
      {0.3, 1, 3, K::Invalid},
  };
  for (const auto& c : cases) {
    auto r = ExactDecimal::from_f64(c.x, c.scale);
    if (c.units) {
      ASSERT_TRUE(r) << c.x;
      EXPECT_EQ(r->units, *c.units);
      EXPECT_EQ(r->scale, c.scale);
    } else {
      ASSERT_FALSE(r) << c.x;
      EXPECT_EQ(r.error().kind, c.kind) << c.x;
    }
  }
  EXPECT_EQ(ExactDecimal::from_f64(0.15, 1).error().to_string(), "value is not exactly representable at scale 1");
  EXPECT_EQ(ExactDecimal::from_f64_floor(-2.5, 0)->units, -3);
  EXPECT_EQ(ExactDecimal::from_f64_floor(0.159, 2)->units, 15);
  EXPECT_EQ(ExactDecimal::from_f64_floor(NAN, 2).error().kind, K::NonFinite);
  EXPECT_DOUBLE_EQ((ExactDecimal{-15, 1}).to_f64(), -1.5);
}

TEST(ExactDecimal, RecordForm) {
  EXPECT_EQ(json::write(*ExactDecimal::parse("0.0150")), "\"0.0150\"");
  EXPECT_EQ(json::read<ExactDecimal>("\"1.50\""), (ExactDecimal{150, 2}));
  EXPECT_EQ(json::read<ExactDecimal>("1.5").error().message, "invalid type: floating point `1.5`, expected a string");
  EXPECT_EQ(json::read<ExactDecimal>("\"1.0000000000000000000\"").error().message, "decimal scale exceeds 18");
  auto none = json::read<std::optional<ExactDecimal>>("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(ScaledDecimal, RecordForm) {
  EXPECT_EQ(json::read<ScaledDecimal>(R"({"scale": 3, "units": 1})"), (ScaledDecimal{1, 3}));
  EXPECT_EQ(json::read<ScaledDecimal>("[1, 3]"), (ScaledDecimal{1, 3}));
  EXPECT_EQ(json::read<ScaledDecimal>(R"({"units": 1, "note": 2, "scale": 255})"), (ScaledDecimal{1, 255}));
  EXPECT_EQ(json::write(ScaledDecimal{1, 3}), R"({"units":1,"scale":3})");
  EXPECT_EQ(json::read<ScaledDecimal>(R"({"units": 1})").error().message, "missing field `scale`");
  EXPECT_EQ(json::read<ScaledDecimal>(R"({"units": 1, "units": 2, "scale": 0})").error().message,
            "duplicate field `units`");
  for (std::string_view bad : {R"({"units": -1, "scale": 3})", R"({"units": 1.5, "scale": 3})",
                               R"({"units": 1, "scale": 256})", "\"1\"", "[1]"}) {
    EXPECT_FALSE(json::read<ScaledDecimal>(bad)) << bad;
  }
}

}  // namespace
}  // namespace qv::market
