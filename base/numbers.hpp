// Number rules that C++ leaves undefined or different from what the program
// needs, one helper each, used everywhere:
//
//   saturating_cast<Int>(double)   float to integer, NaN -> 0, out of range clamps
//   round_half_away(double)        rounding half away from zero (std::round)
//   floor_div / floor_mod          signed integer division rounding toward -inf
//   saturating_add / _sub / _mul   u64 or i64 arithmetic that stops at the limit
//   saturating_add_to(counter, v)  addition in place, for unsigned counters
//   total_less / total_compare     a total order of floats for std::sort (NaN last)
//   nan_equal                      float equality where NaN equals NaN (settings records)
//   narrow_to_f32(double)          nearest f32 (IEEE rounding, ±inf beyond the range)
//   read_f64 / read_f32            the strict decimal float reader ("read_float_string")
//   float_text / float_json_text   shortest round-trip float text (display / JSON)
//   read_u64_text                  strict unsigned integer text reader
//   decimal_digit_count(u64)       digits of an unsigned integer's decimal text
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

// --- float to integer -------------------------------------------------------

// Saturating conversion: truncation toward zero, NaN gives 0, values
// beyond the range of Int give its minimum or maximum.
template <std::integral Int>
constexpr Int saturating_cast(double v) noexcept {
  if (v != v) return 0;
  using L = std::numeric_limits<Int>;
  // 2^digits is exactly representable as a double for every integer width.
  constexpr double upper = [] {
    double r = 1.0;
    for (int i = 0; i < L::digits; ++i) r *= 2.0;
    return r;
  }();
  if (v >= upper) return L::max();
  if constexpr (std::is_signed_v<Int>) {
    if (v <= -upper) return L::min();
  } else {
    if (v <= -1.0) return 0;
  }
  return static_cast<Int>(v);
}

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), never half to even.
inline double round_half_away(double v) noexcept { return std::round(v); }

// --- floor division ----------------------------------------------------------

[[noreturn]] void numbers_panic(const char* what);

// a / b rounded toward minus infinity. Division by zero and the one overflowing
// quotient (minimum / -1) are broken invariants: they panic.
template <std::signed_integral I>
constexpr I floor_div(I a, I b) {
  if (b == 0) numbers_panic("floor_div: division by zero");
  if (b == -1) {
    if (a == std::numeric_limits<I>::min()) numbers_panic("floor_div: overflow");
    return static_cast<I>(-a);
  }
  I q = static_cast<I>(a / b);
  I r = static_cast<I>(a % b);
  if (r != 0 && ((r < 0) != (b < 0))) --q;
  return q;
}

// The remainder matching floor_div: the result has the sign of b (or is 0),
// a == floor_div(a, b) * b + floor_mod(a, b). Panics when b is 0.
template <std::signed_integral I>
constexpr I floor_mod(I a, I b) {
  if (b == 0) numbers_panic("floor_mod: division by zero");
  if (b == -1) return 0;
  I r = static_cast<I>(a % b);
  if (r != 0 && ((r < 0) != (b < 0))) r = static_cast<I>(r + b);
  return r;
}

// --- saturating arithmetic ---------------------------------------------------

// a + b, or the largest u64 when the sum does not fit.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// a + b, or the i64 limit on the side where the sum leaves the range.
constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// a - b, or 0 when b is larger.
constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : 0; }

// a - b, or the i64 limit on the side where the difference leaves the range.
constexpr std::int64_t saturating_sub(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t diff = 0;
  if (!__builtin_sub_overflow(a, b, &diff)) return diff;
  return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// a * b, or the largest u64 when the product does not fit.
constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

// a * b, or the i64 limit of the product's sign when it does not fit.
constexpr std::int64_t saturating_mul(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// The in-place form for counters of any unsigned width (u64, unsigned
// __int128): to += v, stopping at the largest value of the counter's type.
template <class U>
  requires(std::numeric_limits<U>::is_integer && !std::numeric_limits<U>::is_signed)
constexpr void saturating_add_to(U& to, std::type_identity_t<U> v) noexcept {
  constexpr U kMax = std::numeric_limits<U>::max();
  to = v > kMax - to ? kMax : to + v;
}

// --- float order and equality ------------------------------------------------

// A strict weak order over all floats: the usual order, -0 and +0 equivalent,
// every NaN after every number (and equivalent to every other NaN). Usable as
// the comparator of std::sort, where `<` with NaN is undefined behaviour.
template <std::floating_point F>
constexpr bool total_less(F a, F b) noexcept {
  if (a != a) return false;
  if (b != b) return true;
  return a < b;
}

template <std::floating_point F>
constexpr std::weak_ordering total_compare(F a, F b) noexcept {
  if (total_less(a, b)) return std::weak_ordering::less;
  if (total_less(b, a)) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

struct TotalLess {
  template <std::floating_point F>
  constexpr bool operator()(F a, F b) const noexcept {
    return total_less(a, b);
  }
};

// Equality for settings records: like ==, but NaN equals NaN.
template <std::floating_point F>
constexpr bool nan_equal(F a, F b) noexcept {
  return a == b || (a != a && b != b);
}

// The nearest f32 to v by IEEE rounding (ties to even); magnitudes that round
// beyond the f32 range give ±inf, NaN stays NaN. Defined for every input,
// unlike static_cast<float> of an out-of-range double.
float narrow_to_f32(double v) noexcept;

// --- float text --------------------------------------------------------------

enum class FloatParseError : std::uint8_t {
  Empty,    // "cannot parse float from empty string"
  Invalid,  // "invalid float literal"
};

std::string_view to_string(FloatParseError e) noexcept;

// Strict decimal float reader: one optional leading '+' or '-'; decimal digits
// with an optional '.' fraction (at least one digit in total) and an optional
// exponent ('e' or 'E', optional sign, at least one digit); or "inf",
// "infinity", "nan" in any letter case after the optional sign. The whole text
// must be consumed: no blanks, no hex floats. The result is correctly rounded;
// magnitudes beyond the range give ±inf, below it ±0.
std::expected<double, FloatParseError> read_f64(std::string_view text) noexcept;
std::expected<float, FloatParseError> read_f32(std::string_view text) noexcept;

namespace detail {
inline constexpr std::uint64_t kPowersOf10[] = {1ull,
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
}  // namespace detail

// The number of digits in v's decimal text (1 for 0).
constexpr int decimal_digit_count(std::uint64_t v) noexcept {
  // bit_width * log10(2) is the digit count or one more.
  const int guess = (std::bit_width(v | 1) * 1233) >> 12;
  return guess + ((v | 1) >= detail::kPowersOf10[guess] ? 1 : 0);
}

// Longest text float_text / float_json_text can produce, plus room to spare.
inline constexpr std::size_t kFloatTextMax = 40;

// Shortest text that reads back as the same value (std::to_chars shortest
// form: "0.1", "1e+20", "1e-05", "100"). Non-finite values give "inf", "-inf"
// and "nan" (read_f64 reads them back).
std::string float_text(double v);
std::string float_text(float v);

// The number text of every JSON writer: the same shortest digits, in plain
// notation while the exponent E of the first digit is in -5..15 (a float:
// -6..12), a whole number ending in ".0"; exponent notation outside, its
// sign always written and no leading zeros. 3 -> "3.0", 100000 -> "100000.0",
// 0.0004 -> "0.0004", -0 -> "-0.0", 1e16 -> "1e+16", 1.5e-7 -> "1.5e-7".
// Non-finite values as float_text (writers put null there themselves).
std::string float_json_text(double v);
std::string float_json_text(float v);

// Allocation-free forms: write into buf (at least kFloatTextMax bytes) and
// return the number of bytes written.
std::size_t write_float_text(char* buf, double v) noexcept;
std::size_t write_float_text(char* buf, float v) noexcept;
std::size_t write_float_json_text(char* buf, double v) noexcept;
std::size_t write_float_json_text(char* buf, float v) noexcept;
// The length write_float_json_text gives, without writing (for counting).
std::size_t float_json_text_length(double v) noexcept;
std::size_t float_json_text_length(float v) noexcept;

// --- integer text ------------------------------------------------------------

enum class IntParseError : std::uint8_t {
  Empty,         // "cannot parse integer from empty string"
  InvalidDigit,  // "invalid digit found in string"
  PosOverflow,   // "number too large to fit in target type"
};

std::string_view to_string(IntParseError e) noexcept;

// An optional leading '+' and one or more digits 0-9, at most
// 18446744073709551615. Digits are taken from the left: the first fault met
// (a non-digit or the overflow) is the one reported.
std::expected<std::uint64_t, IntParseError> read_u64_text(std::string_view text) noexcept;

}  // namespace qv
