// The float text is std::to_chars' shortest form, byte for byte. The JSON
// text has the same digits in its own fixed layout, reads back as the same
// value, and its counted length is its written length.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/numbers.hpp"

namespace qv {
namespace {

// The JSON layout built from std::to_chars' shortest scientific digits
// (another digit search than ours): plain for E in [lo, hi], else d.ddde±E.
template <class F>
std::string json_layout_from_to_chars(F v) {
  constexpr int lo = sizeof(F) == 8 ? -5 : -6;
  constexpr int hi = sizeof(F) == 8 ? 15 : 12;
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  char sci[64];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const std::string text(sci, r.ptr);
  const std::size_t e_at = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_at)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int e = std::stoi(text.substr(e_at + 1));
  const std::string sign = std::signbit(v) ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (e < lo || e > hi) {
    std::string mantissa = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "");
    return sign + mantissa + "e" + (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e);
  }
  if (e < 0) return sign + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  if (count <= e + 1) return sign + digits + std::string(static_cast<std::size_t>(e + 1 - count), '0') + ".0";
  return sign + digits.substr(0, static_cast<std::size_t>(e + 1)) + "." + digits.substr(static_cast<std::size_t>(e + 1));
}

template <class F>
void expect_like_to_chars(F v) {
  if (v != v) return;  // every NaN is written "nan"
  using Bits = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;
  char ours[kFloatTextMax];
  char theirs[64];
  const std::size_t n = write_float_text(ours, v);
  const auto r = std::to_chars(theirs, theirs + sizeof theirs, v);
  ASSERT_EQ(std::string(ours, n), std::string(theirs, r.ptr)) << std::bit_cast<Bits>(v);
  if (!std::isfinite(v)) return;
  char json[kFloatTextMax];
  const std::size_t json_n = write_float_json_text(json, v);
  const std::string json_text(json, json_n);
  ASSERT_EQ(json_text, json_layout_from_to_chars(v)) << std::bit_cast<Bits>(v);
  ASSERT_EQ(float_json_text_length(v), json_n) << json_text;
  F back{};
  if constexpr (sizeof(F) == 8) {
    back = *read_f64(json_text);
  } else {
    back = *read_f32(json_text);
  }
  ASSERT_EQ(std::bit_cast<Bits>(back), std::bit_cast<Bits>(v)) << json_text;
}

template <class F, class Bits>
std::vector<F> samples(std::mt19937_64& rng, int random_count) {
  std::vector<F> out{F(0), -F(0), F(1), F(-1), F(0.1), F(100), F(1e15), F(1e16), F(1e17), F(1e-5), F(1e-6), F(1e-7),
                     F(123456789), F(0.5), F(1.5e9), std::numeric_limits<F>::max(), std::numeric_limits<F>::lowest(),
                     std::numeric_limits<F>::min(), std::numeric_limits<F>::denorm_min(),
                     std::numeric_limits<F>::epsilon(), std::numeric_limits<F>::infinity(),
                     -std::numeric_limits<F>::infinity(), std::numeric_limits<F>::quiet_NaN()};
  // Every power of ten in range and its neighbours: the layout switches there.
  for (int e = std::numeric_limits<F>::min_exponent10 - 8; e <= std::numeric_limits<F>::max_exponent10; ++e) {
    const F p = static_cast<F>(std::pow(10.0L, e));
    out.insert(out.end(), {p, std::nextafter(p, F(0)), std::nextafter(p, std::numeric_limits<F>::infinity()),
                           p * F(1.5), p * F(12.25)});
  }
  for (int i = 0; i < random_count; ++i) {
    out.push_back(std::bit_cast<F>(static_cast<Bits>(rng())));  // any bit pattern
    out.push_back(static_cast<F>(std::uniform_real_distribution<double>(-1e7, 1e7)(rng)));
    out.push_back(static_cast<F>(static_cast<std::int64_t>(rng() % 2000000) - 1000000) / F(100));
    // Decimals of 1 to 18 digits at any scale, as prices and settings are:
    // most have a short text, those near the precision limit do not.
    const int digits = 1 + static_cast<int>(rng() % 18);
    const std::string text = std::to_string(rng() % 1000000000000000000ull).substr(0, digits) + "e" +
                             std::to_string(static_cast<int>(rng() % 70) - 35);
    F parsed{};
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    out.push_back(parsed);
  }
  return out;
}

TEST(FloatText, SameAsToCharsShortest) {
  std::mt19937_64 rng(1812);
  for (double v : samples<double, std::uint64_t>(rng, 100000)) expect_like_to_chars(v);
  for (float v : samples<float, std::uint32_t>(rng, 100000)) expect_like_to_chars(v);
}

// The JSON layout at its examples and at each edge of plain notation.
TEST(FloatText, JsonLayout) {
  const std::pair<double, const char*> f64[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {3.0, "3.0"},
      {-3.5, "-3.5"},
      {1500.0, "1500.0"},
      {100000.0, "100000.0"},
      {0.0004, "0.0004"},
      {0.00125, "0.00125"},
      {0.00001, "0.00001"},       // E = -5: still plain
      {-0.000012345, "-0.000012345"},
      {0.000001, "1e-6"},         // E = -6
      {1.5e-7, "1.5e-7"},
      {-1.5e-7, "-1.5e-7"},
      {1e15, "1000000000000000.0"},  // E = 15
      {1234567890123456.0, "1234567890123456.0"},  // 16 digits, integral
      {-9007199254740992.0, "-9007199254740992.0"},
      {1234567890123456.8, "1234567890123456.8"},
      {1e16, "1e+16"},            // E = 16
      {1.2345e16, "1.2345e+16"},
      {2.5e20, "2.5e+20"},
      {-2.5e20, "-2.5e+20"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
  };
  for (auto [v, text] : f64) {
    SCOPED_TRACE(text);
    EXPECT_EQ(float_json_text(v), text);
    EXPECT_EQ(float_json_text_length(v), std::string_view(text).size());
  }
  const std::pair<float, const char*> f32[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.1f, "1.1"},              // the float's own shortest digits, not 1.100000023841858
      {0.62f, "0.62"},
      {0.000001f, "0.000001"},    // E = -6: still plain
      {-0.0000015f, "-0.0000015"},
      {0.0000001f, "1e-7"},       // E = -7
      {1e12f, "1000000000000.0"}, // E = 12
      {3.4e12f, "3400000000000.0"},  // shortest digits, then zeros
      {1e13f, "1e+13"},           // E = 13
      {-1.5e13f, "-1.5e+13"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (auto [v, text] : f32) {
    SCOPED_TRACE(text);
    EXPECT_EQ(float_json_text(v), text);
    EXPECT_EQ(float_json_text_length(v), std::string_view(text).size());
  }
  // Non-finite values keep the display text; writers put null there.
  EXPECT_EQ(float_json_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(float_json_text(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(float_json_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace qv
