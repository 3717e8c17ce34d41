#include "base/numbers.hpp"

#include "base/panic.hpp"
#include "base/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <charconv>
#include <cstring>
#include <system_error>

namespace qv {

void numbers_panic(const char* what) { panic(what); }

float narrow_to_f32(double v) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
  // Half an ulp above FLT_MAX: from here on IEEE rounding gives infinity
  // (FLT_MAX has an odd significand, so the tie goes to infinity as well).
  constexpr double kOverflow = 0x1.ffffffp127;
  if (v != v) return std::numeric_limits<float>::quiet_NaN();
  if (v > kMax) return v >= kOverflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
  if (v < -kMax) return v <= -kOverflow ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::lowest();
  return static_cast<float>(v);
}

// --- float text reader ---------------------------------------------------------

std::string_view to_string(FloatParseError e) noexcept {
  switch (e) {
    case FloatParseError::Empty:
      return "cannot parse float from empty string";
    case FloatParseError::Invalid:
      break;
  }
  return "invalid float literal";
}

namespace {

// The decimal magnitude of an out-of-range literal (digits already validated
// by from_chars): > 0 means the value is too large, <= 0 too small.
bool literal_is_large(std::string_view s) noexcept {
  std::size_t i = 0;
  long long int_digits = 0;
  long long frac_zeros = 0;
  bool seen_nonzero = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (s[i] != '0' || seen_nonzero) {
      seen_nonzero = true;
      ++int_digits;
    }
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (!seen_nonzero) {
        if (s[i] == '0') {
          ++frac_zeros;
        } else {
          seen_nonzero = true;
        }
      }
      ++i;
    }
  }
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (exp < 1'000'000'000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (neg) exp = -exp;
  }
  long long magnitude = (int_digits > 0 ? int_digits : -frac_zeros) + exp;
  return magnitude > 0;
}

// Clinger's fast path: a decimal whose significant digits form an integer
// exactly representable in F, scaled by a power of ten that is exact in F,
// is one correctly rounded multiplication or division. Returns false when the
// text is outside that case (the caller then uses from_chars, which also
// judges the syntax).
template <class F>
struct Pow10Table {
  static constexpr std::array<F, 23> value = [] {
    std::array<F, 23> t{};
    F v = 1;
    for (auto& x : t) {
      x = v;
      v *= 10;
    }
    return t;
  }();
};

template <class F>
bool fast_decimal(std::string_view s, F& out) noexcept {
  constexpr std::uint64_t kMaxMantissa = std::uint64_t{1} << std::numeric_limits<F>::digits;
  constexpr int kMaxExp = std::is_same_v<F, double> ? 22 : 10;
  const char* p = s.data();
  const char* end = p + s.size();
  std::uint64_t mant = 0;
  int digits = 0;  // significant digits; 17 exceed 2^53 (and 2^24): not the fast case
  int exp10 = 0;
  const char* first = p;
  while (p != end && static_cast<unsigned>(*p - '0') < 10) {
    mant = mant * 10 + static_cast<unsigned>(*p - '0');
    if (mant != 0 && ++digits > 16) return false;
    ++p;
  }
  bool any = p != first;
  if (p != end && *p == '.') {
    ++p;
    const char* frac = p;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) {
      mant = mant * 10 + static_cast<unsigned>(*p - '0');
      if (mant != 0 && ++digits > 16) return false;
      ++p;
    }
    exp10 = -static_cast<int>(p - frac);
    any = any || p != frac;
  }
  if (!any) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg = false;
    if (p != end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    if (p == end || static_cast<unsigned>(*p - '0') >= 10) return false;
    int e = 0;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) {
      if (e < 100000) e = e * 10 + (*p - '0');
      ++p;
    }
    exp10 += neg ? -e : e;
  }
  if (p != end) return false;
  if (mant == 0) {
    out = 0;
    return true;
  }
  if (mant > kMaxMantissa || exp10 < -kMaxExp || exp10 > kMaxExp) return false;
  F m = static_cast<F>(mant);
  const auto& pow10 = Pow10Table<F>::value;
  out = exp10 < 0 ? m / pow10[static_cast<std::size_t>(-exp10)] : m * pow10[static_cast<std::size_t>(exp10)];
  return true;
}

template <class F>
std::expected<F, FloatParseError> read_float(std::string_view text) noexcept {
  if (text.empty()) return std::unexpected(FloatParseError::Empty);
  bool negative = false;
  std::string_view rest = text;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::unexpected(FloatParseError::Invalid);
  char c = rest[0];
  if ((c >= '0' && c <= '9') || c == '.') {
    // After the sign only digits or '.' may start: from_chars then accepts
    // exactly the decimal grammar (no sign, no hex, no inf/nan).
    F value{};
    if (fast_decimal(rest, value)) return negative ? -value : value;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ptr != rest.data() + rest.size()) return std::unexpected(FloatParseError::Invalid);
    if (ec == std::errc::result_out_of_range) {
      value = literal_is_large(rest) ? std::numeric_limits<F>::infinity() : F(0);
    } else if (ec != std::errc{}) {
      return std::unexpected(FloatParseError::Invalid);
    }
    return negative ? -value : value;
  }
  if (equals_ascii_lower(rest, "inf") || equals_ascii_lower(rest, "infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (equals_ascii_lower(rest, "nan")) {
    F nan = std::numeric_limits<F>::quiet_NaN();
    return negative ? -nan : nan;
  }
  return std::unexpected(FloatParseError::Invalid);
}

// The shortest round-trip digits of a finite non-zero |v| (Dragonbox, about
// three times faster than std::to_chars' own search).
struct ShortestDecimal {
  std::uint64_t digits = 0;  // no trailing zeros
  int count = 0;             // decimal digits in `digits`
  int exp10 = 0;             // of the first digit: value = d.ddd × 10^exp10
};

// The `count` digits of v, two at a time from the right.
inline void write_digits(char* out, std::uint64_t v, int count) noexcept {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = out + count;
  while (v >= 100) {
    const auto i = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--p = kPairs[i + 1];
    *--p = kPairs[i];
  }
  if (v >= 10) {
    const auto i = static_cast<std::size_t>(v) * 2;
    *--p = kPairs[i + 1];
    *--p = kPairs[i];
  } else {
    *--p = static_cast<char>('0' + v);
  }
}

// 10^-30 ... 10^30 as the nearest double and the nearest float (the
// compiler rounds each literal once).
inline constexpr int kPow10Min = -30;
inline constexpr double kPow10Doubles[] = {1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30};
inline constexpr float kPow10Floats[] = {1e-30f, 1e-29f, 1e-28f, 1e-27f, 1e-26f, 1e-25f, 1e-24f, 1e-23f, 1e-22f, 1e-21f, 1e-20f, 1e-19f, 1e-18f, 1e-17f, 1e-16f, 1e-15f, 1e-14f, 1e-13f, 1e-12f, 1e-11f, 1e-10f, 1e-9f, 1e-8f, 1e-7f, 1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f, 1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f, 1e11f, 1e12f, 1e13f, 1e14f, 1e15f, 1e16f, 1e17f, 1e18f, 1e19f, 1e20f, 1e21f, 1e22f, 1e23f, 1e24f, 1e25f, 1e26f, 1e27f, 1e28f, 1e29f, 1e30f};

// A power of ten (tick and lot sizes are) has the one digit "1" as its
// shortest text: found with one or two comparisons.
template <class F>
bool power_of_ten(F magnitude, int& power) noexcept {
  int exp2 = 0;
  if constexpr (std::is_same_v<F, double>) {
    exp2 = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  } else {
    exp2 = static_cast<int>((std::bit_cast<std::uint32_t>(magnitude) >> 23) & 0xff) - 127;
  }
  // floor(log10(magnitude)), or one less.
  const int guess = (exp2 * 1233) >> 12;
  for (int k = guess; k <= guess + 1; ++k) {
    if (k < kPow10Min || k > -kPow10Min) continue;
    const auto i = static_cast<std::size_t>(k - kPow10Min);
    bool equal = false;
    if constexpr (std::is_same_v<F, double>) {
      equal = magnitude == kPow10Doubles[i];
    } else {
      equal = magnitude == kPow10Floats[i];
    }
    if (equal) {
      power = k;
      return true;
    }
  }
  return false;
}

// floor(log10(magnitude)) or one less, from the binary exponent.
template <class F>
int decimal_exponent_guess(F magnitude) noexcept {
  int exp2 = 0;
  if constexpr (std::is_same_v<F, double>) {
    exp2 = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  } else {
    exp2 = static_cast<int>((std::bit_cast<std::uint32_t>(magnitude) >> 23) & 0xff) - 127;
  }
  return (exp2 * 1233) >> 12;
}

// Values with a short text (prices, sizes, settings: 12345.67, 0.25) without
// the general search. Scaled by 10^K so that its whole part has 14 or 15
// digits (a float: 5 or 6), a value's rounding interval is under a fifth of
// one unit wide, so at most one integer M there reads back as the value.
// If M / 10^K does (one correctly rounded operation, both exact), every
// shorter text that reads back is M with zeros cut off the end: M without
// its trailing zeros is the shortest text. Values that need more digits
// than M holds fail the test and take the general search.
template <class F>
bool short_decimal(F magnitude, ShortestDecimal& out) noexcept {
  constexpr bool kDouble = std::is_same_v<F, double>;
  constexpr int kWholeDigits = kDouble ? 13 : 4;  // plus one or two
  constexpr int kExactPow10 = kDouble ? 22 : 10;
  const int k = kWholeDigits - decimal_exponent_guess(magnitude);
  if (k > kExactPow10 || k < -kExactPow10) return false;
  F pow10{};
  if constexpr (kDouble) {
    pow10 = kPow10Doubles[static_cast<std::size_t>((k < 0 ? -k : k) - kPow10Min)];
  } else {
    pow10 = kPow10Floats[static_cast<std::size_t>((k < 0 ? -k : k) - kPow10Min)];
  }
  const F scaled = k >= 0 ? magnitude * pow10 : magnitude / pow10;
  const auto m = static_cast<std::uint64_t>(scaled + F(0.5));
  const F back = k >= 0 ? static_cast<F>(m) / pow10 : static_cast<F>(m) * pow10;
  if (back != magnitude) return false;
  std::uint64_t d = m;
  int e = -k;
  if (d % 100000000 == 0) {
    d /= 100000000;
    e += 8;
  }
  if (d % 10000 == 0) {
    d /= 10000;
    e += 4;
  }
  if (d % 100 == 0) {
    d /= 100;
    e += 2;
  }
  if (d % 10 == 0) {
    d /= 10;
    e += 1;
  }
  const int n = decimal_digit_count(d);
  out = {d, n, n - 1 + e};
  return true;
}

template <class F>
ShortestDecimal shortest_decimal(F magnitude) noexcept {
  if (int k = 0; power_of_ten(magnitude, k)) return {1, 1, k};
  if (ShortestDecimal s; short_decimal(magnitude, s)) return s;
  auto dec = fmt::detail::dragonbox::to_decimal(magnitude);
  std::uint64_t d = dec.significand;
  int e = dec.exponent;
  while (d % 10 == 0) {
    d /= 10;
    ++e;
  }
  const int n = decimal_digit_count(d);
  return {d, n, n - 1 + e};
}

// Lengths of the two layouts (without the sign).
inline int fixed_length(const ShortestDecimal& s) noexcept {
  if (s.exp10 >= 0) return s.count <= s.exp10 + 1 ? s.exp10 + 1 : s.count + 1;
  return 1 + 1 + (-s.exp10 - 1) + s.count;
}
inline int scientific_length(const ShortestDecimal& s) noexcept {
  const int e = s.exp10 < 0 ? -s.exp10 : s.exp10;
  return s.count + (s.count > 1 ? 1 : 0) + 2 + (e >= 100 ? 3 : 2);
}

// The decimal digits of an integral v below 2^127.
template <class F>
std::size_t write_exact_integer(char* out, F v) noexcept {
  if (v < F(1e19)) {
    // Below 2^64 the integer converts exactly.
    const auto n = static_cast<std::uint64_t>(v);
    const int count = decimal_digit_count(n);
    write_digits(out, n, count);
    return static_cast<std::size_t>(count);
  }
  int exp2 = 0;
  const F m = std::frexp(v, &exp2);  // v = m * 2^exp2, m in [0.5, 1)
  constexpr int kDigits = std::numeric_limits<F>::digits;
  unsigned __int128 n = static_cast<std::uint64_t>(std::ldexp(m, kDigits));
  const int shift = exp2 - kDigits;
  n = shift >= 0 ? n << shift : n >> -shift;
  char tmp[40];
  std::size_t len = 0;
  do {
    tmp[len++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  for (std::size_t i = 0; i < len; ++i) out[i] = tmp[len - 1 - i];
  return len;
}

// "d.ddd" of the shortest digits: the first digit, then the point and the
// others when there are any. Returns the end.
inline char* write_mantissa(char* p, const ShortestDecimal& s) noexcept {
  write_digits(p + 1, s.digits, s.count);
  p[0] = p[1];
  if (s.count == 1) return p + 1;
  p[1] = '.';
  return p + s.count + 1;
}

// The shortest text of a finite v laid out as std::to_chars lays it out:
// fixed or scientific, whichever is shorter, fixed on a tie; the exponent
// with a sign and at least two digits.
template <class F>
std::size_t write_shortest(char* buf, F v) noexcept {
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (v == 0) {
    *p++ = '0';
    return static_cast<std::size_t>(p - buf);
  }
  const ShortestDecimal s = shortest_decimal(std::fabs(v));
  if (fixed_length(s) <= scientific_length(s)) {
    if (s.exp10 >= 0) {
      const int whole = s.exp10 + 1;
      if (s.count < whole) {
        // An integer wider than its shortest digits: its exact digits, the
        // text of the same length closest to the value.
        p += write_exact_integer(p, std::fabs(v));
      } else if (s.count == whole) {
        write_digits(p, s.digits, s.count);
        p += whole;
      } else {
        // The digits one place to the right, then the whole part moved back
        // in front of the point.
        write_digits(p + 1, s.digits, s.count);
        for (int i = 0; i < whole; ++i) p[i] = p[i + 1];
        p[whole] = '.';
        p += s.count + 1;
      }
    } else {
      const int zeros = -s.exp10 - 1;
      *p++ = '0';
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(zeros));
      p += zeros;
      write_digits(p, s.digits, s.count);
      p += s.count;
    }
  } else {
    p = write_mantissa(p, s);
    *p++ = 'e';
    *p++ = s.exp10 < 0 ? '-' : '+';
    const int e = s.exp10 < 0 ? -s.exp10 : s.exp10;
    if (e < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, e).ptr;
  }
  return static_cast<std::size_t>(p - buf);
}

// The JSON number text of every record writer. With E the decimal exponent
// of the first shortest digit, plain notation while E lies in
// [kJsonPlainMin, kJsonPlainMax] of the type, exponent notation outside:
//
//   3 -> "3.0"   1500 -> "1500.0"   0.00125 -> "0.00125"   -0 -> "-0.0"
//   1e16 -> "1e+16"   1e-6 -> "1e-6"   1.5e-7 -> "1.5e-7"
//
// A whole number in plain notation ends in ".0" (its shortest digits, then
// zeros up to the point); the exponent always has its sign and no leading
// zeros. The text only depends on the value, never on which layout is shorter.
template <class F>
inline constexpr int kJsonPlainMin = std::is_same_v<F, double> ? -5 : -6;
template <class F>
inline constexpr int kJsonPlainMax = std::is_same_v<F, double> ? 15 : 12;

template <class F>
constexpr bool json_plain(int exp10) noexcept {
  return exp10 >= kJsonPlainMin<F> && exp10 <= kJsonPlainMax<F>;
}

// Digits of an exponent's magnitude (below 1000 for every float).
constexpr int exponent_width(int e) noexcept { return e >= 100 ? 3 : e >= 10 ? 2 : 1; }

// Length of the JSON text of a finite non-zero magnitude, without the sign.
template <class F>
std::size_t json_length(const ShortestDecimal& s) noexcept {
  int n = 0;
  if (!json_plain<F>(s.exp10)) {
    n = s.count + (s.count > 1 ? 1 : 0) + 2 + exponent_width(s.exp10 < 0 ? -s.exp10 : s.exp10);
  } else if (s.exp10 < 0) {
    n = 2 + (-s.exp10 - 1) + s.count;  // "0." zeros digits
  } else if (s.count <= s.exp10 + 1) {
    n = s.exp10 + 1 + 2;  // digits, zeros, ".0"
  } else {
    n = s.count + 1;
  }
  return static_cast<std::size_t>(n);
}

template <class F>
std::size_t write_json_shortest(char* buf, F v) noexcept {
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (v == 0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - buf);
  }
  const ShortestDecimal s = shortest_decimal(std::fabs(v));
  if (!json_plain<F>(s.exp10)) {
    p = write_mantissa(p, s);
    *p++ = 'e';
    *p++ = s.exp10 < 0 ? '-' : '+';
    const int e = s.exp10 < 0 ? -s.exp10 : s.exp10;
    write_digits(p, static_cast<std::uint64_t>(e), exponent_width(e));
    p += exponent_width(e);
  } else if (s.exp10 < 0) {
    const int zeros = -s.exp10 - 1;
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(zeros));
    p += zeros;
    write_digits(p, s.digits, s.count);
    p += s.count;
  } else if (const int whole = s.exp10 + 1; s.count <= whole) {
    write_digits(p, s.digits, s.count);
    std::memset(p + s.count, '0', static_cast<std::size_t>(whole - s.count));
    p += whole;
    std::memcpy(p, ".0", 2);
    p += 2;
  } else {
    // The digits one place to the right, then the whole part moved back in
    // front of the point.
    write_digits(p + 1, s.digits, s.count);
    for (int i = 0; i < whole; ++i) p[i] = p[i + 1];
    p[whole] = '.';
    p += s.count + 1;
  }
  return static_cast<std::size_t>(p - buf);
}

// "nan", "inf", "-inf" for a value that is not finite, else 0.
template <class F>
std::size_t write_non_finite(char* buf, F v) noexcept {
  if (v != v) {
    std::memcpy(buf, "nan", 3);
    return 3;
  }
  if (v == std::numeric_limits<F>::infinity()) {
    std::memcpy(buf, "inf", 3);
    return 3;
  }
  if (v == -std::numeric_limits<F>::infinity()) {
    std::memcpy(buf, "-inf", 4);
    return 4;
  }
  return 0;
}

template <class F>
std::size_t write_float(char* buf, F v) noexcept {
  if (const std::size_t n = write_non_finite(buf, v)) return n;
  return write_shortest(buf, v);
}

template <class F>
std::size_t write_float_json(char* buf, F v) noexcept {
  if (const std::size_t n = write_non_finite(buf, v)) return n;
  return write_json_shortest(buf, v);
}

}  // namespace

std::expected<double, FloatParseError> read_f64(std::string_view text) noexcept {
  return read_float<double>(text);
}

std::expected<float, FloatParseError> read_f32(std::string_view text) noexcept {
  return read_float<float>(text);
}

std::size_t write_float_text(char* buf, double v) noexcept { return write_float(buf, v); }
std::size_t write_float_text(char* buf, float v) noexcept { return write_float(buf, v); }
std::size_t write_float_json_text(char* buf, double v) noexcept { return write_float_json(buf, v); }
std::size_t write_float_json_text(char* buf, float v) noexcept { return write_float_json(buf, v); }

namespace {
template <class F>
std::size_t float_json_length(F v) noexcept {
  if (v != v) return 3;
  if (v == std::numeric_limits<F>::infinity()) return 3;
  if (v == -std::numeric_limits<F>::infinity()) return 4;
  const std::size_t sign = std::signbit(v) ? 1 : 0;
  if (v == 0) return sign + 3;  // "0.0"
  return sign + json_length<F>(shortest_decimal(std::fabs(v)));
}
}  // namespace

std::size_t float_json_text_length(double v) noexcept { return float_json_length(v); }
std::size_t float_json_text_length(float v) noexcept { return float_json_length(v); }

std::string float_text(double v) {
  char buf[kFloatTextMax];
  return std::string(buf, write_float(buf, v));
}

std::string float_text(float v) {
  char buf[kFloatTextMax];
  return std::string(buf, write_float(buf, v));
}

std::string float_json_text(double v) {
  char buf[kFloatTextMax];
  return std::string(buf, write_float_json(buf, v));
}

std::string float_json_text(float v) {
  char buf[kFloatTextMax];
  return std::string(buf, write_float_json(buf, v));
}

// --- integer text reader -------------------------------------------------------

std::string_view to_string(IntParseError e) noexcept {
  switch (e) {
    case IntParseError::Empty:
      return "cannot parse integer from empty string";
    case IntParseError::InvalidDigit:
      return "invalid digit found in string";
    case IntParseError::PosOverflow:
      break;
  }
  return "number too large to fit in target type";
}

std::expected<std::uint64_t, IntParseError> read_u64_text(std::string_view text) noexcept {
  if (text.empty()) return std::unexpected(IntParseError::Empty);
  std::string_view digits = text;
  if (digits[0] == '+') {
    digits.remove_prefix(1);
    if (digits.empty()) return std::unexpected(IntParseError::InvalidDigit);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(IntParseError::InvalidDigit);
    auto d = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
      return std::unexpected(IntParseError::PosOverflow);
    }
    value = value * 10 + d;
  }
  return value;
}

}  // namespace qv
