#include "base/numbers.hpp"

#include "base/panic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numbers, SaturatingCast) {
  struct Case {
    double in;
    std::int64_t i64;
    std::int32_t i32;
    std::uint8_t u8;
    std::uint64_t u64;
  };
  const Case cases[] = {
      {0.0, 0, 0, 0, 0},
      {-0.0, 0, 0, 0, 0},
      {1.9, 1, 1, 1, 1},
      {-1.9, -1, -1, 0, 0},
      {-0.5, 0, 0, 0, 0},
      {255.5, 255, 255, 255, 255},
      {256.0, 256, 256, 255, 256},
      {kNaN, 0, 0, 0, 0},
      {-kNaN, 0, 0, 0, 0},
      {kInf, INT64_MAX, INT32_MAX, 255, UINT64_MAX},
      {-kInf, INT64_MIN, INT32_MIN, 0, 0},
      {9.3e18, INT64_MAX, INT32_MAX, 255, 9300000000000000000ULL},
      {0x1p63, INT64_MAX, INT32_MAX, 255, 9223372036854775808ULL},
      {-0x1p63, INT64_MIN, INT32_MIN, 0, 0},
      {0x1p64, INT64_MAX, INT32_MAX, 255, UINT64_MAX},
      {2147483647.9, 2147483647, INT32_MAX, 255, 2147483647},
      {-2147483648.9, -2147483648, INT32_MIN, 0, 0},
      {1e300, INT64_MAX, INT32_MAX, 255, UINT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(qv::saturating_cast<std::int64_t>(c.in), c.i64);
    EXPECT_EQ(qv::saturating_cast<std::int32_t>(c.in), c.i32);
    EXPECT_EQ(qv::saturating_cast<std::uint8_t>(c.in), c.u8);
    EXPECT_EQ(qv::saturating_cast<std::uint64_t>(c.in), c.u64);
  }
  static_assert(qv::saturating_cast<int>(3.7) == 3);
}

TEST(Numbers, RoundHalfAway) {
  const std::pair<double, double> cases[] = {{0.5, 1.0},   {1.5, 2.0},   {2.5, 3.0},  {-0.5, -1.0},
                                             {-2.5, -3.0}, {2.4999, 2.0}, {-2.4999, -2.0}, {0.0, 0.0}};
  for (auto [in, out] : cases) EXPECT_EQ(qv::round_half_away(in), out) << in;
  EXPECT_TRUE(std::isnan(qv::round_half_away(kNaN)));
}

TEST(Numbers, FloorDivAndMod) {
  struct Case {
    std::int64_t a, b, div, mod;
  };
  const Case cases[] = {
      {7, 2, 3, 1},        {-7, 2, -4, 1},  {7, -2, -4, -1}, {-7, -2, 3, -1}, {6, 3, 2, 0},
      {-6, 3, -2, 0},      {0, 5, 0, 0},    {-1, 1000, -1, 999},
      {INT64_MIN, 1, INT64_MIN, 0},         {INT64_MIN, -1, 0, 0},
      {INT64_MAX, -1, -INT64_MAX, 0},       {INT64_MIN, 2, INT64_MIN / 2, 0},
      {INT64_MIN + 1, 2, INT64_MIN / 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    if (c.a == INT64_MIN && c.b == -1) {
      EXPECT_THROW((void)qv::floor_div(c.a, c.b), qv::Panic);
      EXPECT_EQ(qv::floor_mod(c.a, c.b), 0);
      continue;
    }
    EXPECT_EQ(qv::floor_div(c.a, c.b), c.div);
    EXPECT_EQ(qv::floor_mod(c.a, c.b), c.mod);
    EXPECT_EQ(qv::floor_div(c.a, c.b) * c.b + qv::floor_mod(c.a, c.b), c.a);
  }
  EXPECT_EQ(qv::floor_div<int>(-1, 60), -1);
  EXPECT_EQ(qv::floor_mod<int>(-1, 60), 59);
  EXPECT_THROW((void)qv::floor_div(1, 0), qv::Panic);
  EXPECT_THROW((void)qv::floor_mod(1, 0), qv::Panic);
}

TEST(Numbers, SaturatingArithmeticStopsAtTheLimits) {
  constexpr std::uint64_t kU = UINT64_MAX;
  struct U64Case {
    std::uint64_t a, b, add, sub, mul;
  };
  const U64Case u64_cases[] = {
      {2, 3, 5, 0, 6},
      {3, 2, 5, 1, 6},
      {kU - 1, 1, kU, kU - 2, kU - 1},
      {kU - 1, 2, kU, kU - 3, kU},
      {1, kU, kU, 0, kU},
      {kU, kU, kU, 0, kU},
      {0, kU, kU, 0, 0},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::uint64_t{1} << 33, 0, kU},
  };
  for (const auto& c : u64_cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(qv::saturating_add(c.a, c.b), c.add);
    EXPECT_EQ(qv::saturating_sub(c.a, c.b), c.sub);
    EXPECT_EQ(qv::saturating_mul(c.a, c.b), c.mul);
  }

  constexpr std::int64_t kMax = INT64_MAX;
  constexpr std::int64_t kMin = INT64_MIN;
  struct I64Case {
    std::int64_t a, b, add, sub, mul;
  };
  const I64Case i64_cases[] = {
      {2, -3, -1, 5, -6},
      {kMax, 1, kMax, kMax - 1, kMax},
      {kMax, -1, kMax - 1, kMax, -kMax},
      {kMin, -1, kMin, kMin + 1, kMax},  // -kMin does not fit
      {kMin, 1, kMin + 1, kMin, kMin},
      {kMin, kMax, -1, kMin, kMin},
      {kMax, kMin, -1, kMax, kMin},
      {-1, kMin, kMin, kMax, kMax},
      {kMin, kMin, kMin, 0, kMax},
      {std::int64_t{1} << 32, -(std::int64_t{1} << 32), 0, std::int64_t{1} << 33, kMin},
  };
  for (const auto& c : i64_cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(qv::saturating_add(c.a, c.b), c.add);
    EXPECT_EQ(qv::saturating_sub(c.a, c.b), c.sub);
    EXPECT_EQ(qv::saturating_mul(c.a, c.b), c.mul);
  }
}

TEST(Numbers, SaturatingAddToCountsInPlaceAtAnyWidth) {
  std::uint64_t n = UINT64_MAX - 2;
  qv::saturating_add_to(n, 1);
  EXPECT_EQ(n, UINT64_MAX - 1);
  qv::saturating_add_to(n, 5);
  EXPECT_EQ(n, UINT64_MAX);
  qv::saturating_add_to(n, 1);
  EXPECT_EQ(n, UINT64_MAX);

  // A 128-bit counter passes the u64 range before it stops.
  using U128 = unsigned __int128;
  constexpr U128 kMax128 = ~U128{0};
  U128 wide = UINT64_MAX;
  qv::saturating_add_to(wide, UINT64_MAX);
  EXPECT_TRUE(wide == U128{UINT64_MAX} * 2);
  wide = kMax128 - 1;
  qv::saturating_add_to(wide, 1);
  EXPECT_TRUE(wide == kMax128);
  qv::saturating_add_to(wide, kMax128);
  EXPECT_TRUE(wide == kMax128);
}

TEST(Numbers, TotalOrderSortsNaNLast) {
  std::vector<double> v = {3.0, kNaN, -1.0, kInf, -kNaN, -kInf, 0.0, -0.0, 2.0, kNaN};
  std::sort(v.begin(), v.end(), qv::TotalLess{});
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v[0], -kInf);
  EXPECT_EQ(v[1], -1.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[3], 0.0);
  EXPECT_EQ(v[4], 2.0);
  EXPECT_EQ(v[5], 3.0);
  EXPECT_EQ(v[6], kInf);
  EXPECT_TRUE(std::isnan(v[7]) && std::isnan(v[8]) && std::isnan(v[9]));
  EXPECT_EQ(qv::total_compare(1.0, kNaN), std::weak_ordering::less);
  EXPECT_EQ(qv::total_compare(kNaN, -kNaN), std::weak_ordering::equivalent);
  EXPECT_EQ(qv::total_compare(2.0f, 1.0f), std::weak_ordering::greater);
}

TEST(Numbers, NanEqual) {
  EXPECT_TRUE(qv::nan_equal(kNaN, kNaN));
  EXPECT_TRUE(qv::nan_equal(kNaN, -kNaN));
  EXPECT_TRUE(qv::nan_equal(1.5, 1.5));
  EXPECT_TRUE(qv::nan_equal(0.0, -0.0));
  EXPECT_FALSE(qv::nan_equal(kNaN, 1.0));
  EXPECT_FALSE(qv::nan_equal(1.0, 2.0));
  EXPECT_TRUE(qv::nan_equal(std::nanf(""), std::nanf("")));
}

TEST(Numbers, NarrowToF32) {
  EXPECT_EQ(qv::narrow_to_f32(0.1), 0.1f);
  EXPECT_EQ(qv::narrow_to_f32(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_EQ(qv::narrow_to_f32(3.40282356e38), std::numeric_limits<float>::max());
  EXPECT_EQ(qv::narrow_to_f32(3.40282357e38), std::numeric_limits<float>::infinity());
  EXPECT_EQ(qv::narrow_to_f32(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(qv::narrow_to_f32(kInf), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(qv::narrow_to_f32(kNaN)));
}

struct FloatCase {
  const char* text;
  double value;  // ignored when error is set or when nan
  bool nan = false;
  int error = 0;  // 0 none, 1 empty, 2 invalid
};

TEST(Numbers, ReadF64) {
  const FloatCase cases[] = {
      {"0", 0.0},
      {"1", 1.0},
      {"+1", 1.0},
      {"-1.5", -1.5},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"1.e2", 100.0},
      {"2.5e-3", 0.0025},
      {"0.1", 0.1},
      {"00012", 12.0},
      {"inf", kInf},
      {"-INF", -kInf},
      {"+Infinity", kInf},
      {"iNfInItY", kInf},
      {"nan", 0, true},
      {"-NaN", 0, true},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"4.9e-324", 4.9e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", kInf},
      {"1e99999999999999999999", kInf},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"", 0, false, 1},
      {"+", 0, false, 2},
      {"-", 0, false, 2},
      {".", 0, false, 2},
      {"e5", 0, false, 2},
      {"1e", 0, false, 2},
      {"1e+", 0, false, 2},
      {"1.5x", 0, false, 2},
      {" 1", 0, false, 2},
      {"1 ", 0, false, 2},
      {"+-1", 0, false, 2},
      {"-+1", 0, false, 2},
      {"--1", 0, false, 2},
      {"0x10", 0, false, 2},
      {"0x1p3", 0, false, 2},
      {"nan(1)", 0, false, 2},
      {"infinit", 0, false, 2},
      {"in", 0, false, 2},
      {"1,5", 0, false, 2},
      {"1_000", 0, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = qv::read_f64(c.text);
    if (c.error == 1) {
      ASSERT_FALSE(r);
      EXPECT_EQ(qv::to_string(r.error()), "cannot parse float from empty string");
    } else if (c.error == 2) {
      ASSERT_FALSE(r);
      EXPECT_EQ(qv::to_string(r.error()), "invalid float literal");
    } else {
      ASSERT_TRUE(r);
      if (c.nan) {
        EXPECT_TRUE(std::isnan(*r));
      } else {
        EXPECT_EQ(*r, c.value);
      }
    }
  }
  // Signs of zero are kept.
  EXPECT_TRUE(std::signbit(*qv::read_f64("-0")));
  EXPECT_TRUE(std::signbit(*qv::read_f64("-1e-400")));
}

TEST(Numbers, ReadF32) {
  EXPECT_EQ(*qv::read_f32("0.62"), 0.62f);
  EXPECT_EQ(*qv::read_f32("+3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(*qv::read_f32("3.5e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(*qv::read_f32("-1e39"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(*qv::read_f32("1e-50"), 0.0f);
  EXPECT_EQ(*qv::read_f32("1e-45"), 1e-45f);
  // Correctly rounded to f32 directly, not through f64.
  EXPECT_EQ(*qv::read_f32("1.00000005960464477550"), 1.0000001f);
  EXPECT_EQ(*qv::read_f32("-inf"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(*qv::read_f32("NAN")));
  EXPECT_EQ(qv::read_f32("").error(), qv::FloatParseError::Empty);
  EXPECT_EQ(qv::read_f32("1.0f").error(), qv::FloatParseError::Invalid);
}

TEST(Numbers, FloatText) {
  const std::pair<double, const char*> f64[] = {
      {0.1, "0.1"},     {1.0, "1"},       {-2.5, "-2.5"},      {1e20, "1e+20"},    {1e-5, "1e-05"},
      {100.0, "100"},   {0.3, "0.3"},     {5e-324, "5e-324"},  {kInf, "inf"},      {-kInf, "-inf"},
      {kNaN, "nan"},    {-0.0, "-0"},     {123456.0, "123456"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (auto [v, text] : f64) EXPECT_EQ(qv::float_text(v), text);
  const std::pair<double, const char*> json[] = {
      {1.0, "1.0"}, {100.0, "100.0"}, {0.1, "0.1"}, {1e20, "1e+20"}, {-0.0, "-0.0"}, {kInf, "inf"}, {kNaN, "nan"},
  };
  for (auto [v, text] : json) EXPECT_EQ(qv::float_json_text(v), text);
  EXPECT_EQ(qv::float_text(0.62f), "0.62");
  EXPECT_EQ(qv::float_json_text(3.0f), "3.0");
  EXPECT_EQ(qv::float_text(std::numeric_limits<float>::max()), "3.4028235e+38");
  // Round trip of the shortest text.
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 6.02214076e23, 123.456}) {
    EXPECT_EQ(*qv::read_f64(qv::float_text(v)), v);
    EXPECT_EQ(*qv::read_f64(qv::float_json_text(v)), v);
  }
  for (float v : {0.1f, 1.0f / 3.0f, 1e-40f, 16777217.0f}) EXPECT_EQ(*qv::read_f32(qv::float_text(v)), v);
}

TEST(Numbers, ReadU64Text) {
  struct Case {
    const char* text;
    std::uint64_t value;
    const char* error;
  };
  const Case cases[] = {
      {"0", 0, nullptr},
      {"+7", 7, nullptr},
      {"000123", 123, nullptr},
      {"18446744073709551615", UINT64_MAX, nullptr},
      {"+18446744073709551615", UINT64_MAX, nullptr},
      {"", 0, "cannot parse integer from empty string"},
      {"+", 0, "invalid digit found in string"},
      {"-", 0, "invalid digit found in string"},
      {"-1", 0, "invalid digit found in string"},
      {"-0", 0, "invalid digit found in string"},
      {"++1", 0, "invalid digit found in string"},
      {" 1", 0, "invalid digit found in string"},
      {"1 ", 0, "invalid digit found in string"},
      {"1.0", 0, "invalid digit found in string"},
      {"1e3", 0, "invalid digit found in string"},
      {"18446744073709551616", 0, "number too large to fit in target type"},
      {"99999999999999999999x", 0, "number too large to fit in target type"},
      {"1x99999999999999999999", 0, "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = qv::read_u64_text(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, c.value);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(qv::to_string(r.error()), c.error);
    }
  }
}

}  // namespace
