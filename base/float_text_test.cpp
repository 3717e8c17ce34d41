// The float text is std::to_chars' shortest form, byte for byte, and the
// counted length is the written length.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/numbers.hpp"

namespace qv {
namespace {

template <class F>
void expect_like_to_chars(F v) {
  if (v != v) return;  // every NaN is written "nan"
  char ours[kFloatTextMax];
  char theirs[64];
  const std::size_t n = write_float_text(ours, v);
  const auto r = std::to_chars(theirs, theirs + sizeof theirs, v);
  ASSERT_EQ(std::string(ours, n), std::string(theirs, r.ptr)) << std::bit_cast<std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>>(v);
  // The JSON text is the same with ".0" after a whole number, and its
  // counted length is its length.
  std::string want(ours, n);
  if (std::isfinite(v) && want.find_first_of(".e") == std::string::npos) want += ".0";
  char json[kFloatTextMax];
  const std::size_t json_n = write_float_json_text(json, v);
  ASSERT_EQ(std::string(json, json_n), want);
  ASSERT_EQ(float_json_text_length(v), json_n) << want;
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
  EXPECT_EQ(float_json_text(100.0), "100.0");
  EXPECT_EQ(float_json_text(1e20), "1e+20");
  EXPECT_EQ(float_json_text(-0.0), "-0.0");
  EXPECT_EQ(float_json_text(0.62f), "0.62");
}

}  // namespace
}  // namespace qv
