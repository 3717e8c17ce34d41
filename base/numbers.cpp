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
// three times faster than std::to_chars' own search), laid out exactly as
// std::to_chars(buf, end, v) lays them out: fixed or scientific, whichever is
// shorter, fixed on a tie; the exponent with a sign and at least two digits.
struct ShortestDecimal {
  std::uint64_t digits = 0;  // no trailing zeros
  int count = 0;             // decimal digits in `digits`
  int exp10 = 0;             // of the first digit: value = d.ddd × 10^exp10
};

inline int decimal_digits(std::uint64_t v) noexcept {
  static constexpr std::uint64_t kPow10[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
  // bit_width * log10(2) is the digit count or one more.
  const int guess = (std::bit_width(v | 1) * 1233) >> 12;
  return guess + (v >= kPow10[guess] ? 1 : 0);
}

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

template <class F>
ShortestDecimal shortest_decimal(F magnitude) noexcept {
  auto dec = fmt::detail::dragonbox::to_decimal(magnitude);
  std::uint64_t d = dec.significand;
  int e = dec.exponent;
  while (d % 10 == 0) {
    d /= 10;
    ++e;
  }
  const int n = decimal_digits(d);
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

template <class F>
std::size_t write_shortest(char* buf, F v) noexcept {
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (v == 0) {
    *p++ = '0';
    return static_cast<std::size_t>(p - buf);
  }
  const ShortestDecimal s = shortest_decimal(std::fabs(v));
  char digits[24];
  write_digits(digits, s.digits, s.count);
  if (fixed_length(s) <= scientific_length(s)) {
    if (s.exp10 >= 0) {
      const int whole = s.exp10 + 1;
      if (s.count < whole) {
        // An integer wider than its shortest digits: its exact digits, the
        // text of the same length closest to the value.
        p += write_exact_integer(p, std::fabs(v));
      } else if (s.count == whole) {
        std::memcpy(p, digits, static_cast<std::size_t>(s.count));
        p += whole;
      } else {
        std::memcpy(p, digits, static_cast<std::size_t>(whole));
        p[whole] = '.';
        std::memcpy(p + whole + 1, digits + whole, static_cast<std::size_t>(s.count - whole));
        p += s.count + 1;
      }
    } else {
      const int zeros = -s.exp10 - 1;
      *p++ = '0';
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(zeros));
      p += zeros;
      std::memcpy(p, digits, static_cast<std::size_t>(s.count));
      p += s.count;
    }
  } else {
    *p++ = digits[0];
    if (s.count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(s.count - 1));
      p += s.count - 1;
    }
    *p++ = 'e';
    *p++ = s.exp10 < 0 ? '-' : '+';
    const int e = s.exp10 < 0 ? -s.exp10 : s.exp10;
    if (e < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, e).ptr;
  }
  return static_cast<std::size_t>(p - buf);
}

template <class F>
std::size_t write_float(char* buf, F v) noexcept {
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
  return write_shortest(buf, v);
}

template <class F>
std::size_t write_float_json(char* buf, F v) noexcept {
  std::size_t n = write_float(buf, v);
  if (v != v || v == std::numeric_limits<F>::infinity() || v == -std::numeric_limits<F>::infinity()) return n;
  for (std::size_t i = 0; i < n; ++i) {
    if (buf[i] == '.' || buf[i] == 'e') return n;
  }
  buf[n] = '.';
  buf[n + 1] = '0';
  return n + 2;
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
  const ShortestDecimal s = shortest_decimal(std::fabs(v));
  const int fixed = fixed_length(s);
  const int scientific = scientific_length(s);
  if (scientific < fixed) return sign + static_cast<std::size_t>(scientific);
  // A fixed text without a point gets ".0".
  const bool point = s.exp10 < 0 || s.count > s.exp10 + 1;
  return sign + static_cast<std::size_t>(fixed) + (point ? 0 : 2);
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
