#include "market/decimal.hpp"
#include "base/json/record_table.hpp"

#include "base/numbers.hpp"
#include "base/text.hpp"

#include <cmath>
#include <limits>

namespace qv::market {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr i128 kI128Max = static_cast<i128>(~u128{0} >> 1);
constexpr i128 kI128Min = -kI128Max - 1;

constexpr u128 pow10_u128(unsigned n) {
  u128 v = 1;
  for (unsigned i = 0; i < n; ++i) v *= 10;
  return v;
}

DecimalError err(DecimalError::Kind k, std::uint8_t scale = 0) { return DecimalError{k, scale}; }

bool is_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// 2^127 as a double (1.7014118346046923e38).
constexpr double kTwo127 = 170141183460469231731687303715884105728.0;

// n (an integral double with |n| <= 2^127) as units; 2^127 itself does not fit.
std::expected<ExactDecimal, DecimalError> from_integral(double n, std::uint8_t scale) {
  if (n >= kTwo127 || n < -kTwo127) return std::unexpected(err(DecimalError::Kind::Overflow));
  return ExactDecimal{static_cast<i128>(n), scale};
}

// Steps 1 to 4 of both conversions from floating point: s = x * 10^scale.
std::expected<double, DecimalError> scaled(double x, std::uint8_t scale) {
  if (!std::isfinite(x)) return std::unexpected(err(DecimalError::Kind::NonFinite));
  if (scale > kDecimalMaxScale) return std::unexpected(err(DecimalError::Kind::ScaleExceeds));
  double s = x * std::pow(10.0, static_cast<double>(scale));
  if (!std::isfinite(s) || std::fabs(s) > kTwo127) return std::unexpected(err(DecimalError::Kind::Overflow));
  return s;
}

}  // namespace

std::string DecimalError::to_string() const {
  switch (kind) {
    case Kind::Invalid:
      return "invalid decimal";
    case Kind::ScaleExceeds:
      return fmt::format("decimal scale exceeds {}", kDecimalMaxScale);
    case Kind::Overflow:
      return "decimal value overflow";
    case Kind::NotRepresentable:
      return fmt::format("value is not exactly representable at scale {}", scale);
    case Kind::NonFinite:
      return "floating-point value is not finite";
  }
  return "invalid decimal";
}

std::expected<ExactDecimal, DecimalError> ExactDecimal::parse(std::string_view text) {
  using K = DecimalError::Kind;
  text = trim_white_space(text);
  if (text.empty()) return std::unexpected(err(K::Invalid));
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return std::unexpected(err(K::Invalid));
  }
  std::string_view integer = text;
  std::string_view fraction;
  if (auto dot = text.find('.'); dot != std::string_view::npos) {
    integer = text.substr(0, dot);
    fraction = text.substr(dot + 1);
    if (fraction.find('.') != std::string_view::npos) return std::unexpected(err(K::Invalid));
  }
  if (integer.empty()) return std::unexpected(err(K::Invalid));
  if (!is_digits(integer) || !is_digits(fraction)) return std::unexpected(err(K::Invalid));
  if (fraction.size() > kDecimalMaxScale) return std::unexpected(err(K::ScaleExceeds));
  constexpr u128 kLimit = static_cast<u128>(kI128Max);
  u128 v = 0;
  for (std::string_view part : {integer, fraction}) {
    for (char c : part) {
      auto d = static_cast<unsigned>(c - '0');
      if (v > (kLimit - d) / 10) return std::unexpected(err(K::Overflow));
      v = v * 10 + d;
    }
  }
  i128 units = static_cast<i128>(v);
  return ExactDecimal{negative ? -units : units, static_cast<std::uint8_t>(fraction.size())};
}

std::string ExactDecimal::to_string() const {
  u128 mag = units < 0 ? u128{0} - static_cast<u128>(units) : static_cast<u128>(units);
  char digits[40];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<unsigned>(mag % 10));
    mag /= 10;
  } while (mag != 0);
  std::string out;
  out.reserve(n + scale + 3);
  if (units < 0) out += '-';
  if (scale == 0) {
    for (std::size_t i = n; i-- > 0;) out += digits[i];
  } else if (scale < n) {
    for (std::size_t i = n; i-- > 0;) {
      out += digits[i];
      if (i == scale) out += '.';
    }
  } else {
    out += "0.";
    out.append(scale - n, '0');
    for (std::size_t i = n; i-- > 0;) out += digits[i];
  }
  return out;
}

std::expected<ExactDecimal, DecimalError> ExactDecimal::rescale(std::uint8_t target, RoundingMode mode) const {
  using K = DecimalError::Kind;
  if (target > kDecimalMaxScale) return std::unexpected(err(K::ScaleExceeds));
  if (target == scale) return *this;
  if (target > scale) {
    i128 factor = static_cast<i128>(pow10_u128(target - scale));
    i128 product = 0;
    if (__builtin_mul_overflow(units, factor, &product)) return std::unexpected(err(K::Overflow));
    return ExactDecimal{product, target};
  }
  // Scales are at most 18; a hand-built larger one still gets a divisor that
  // fits (10^38), and beyond that every digit is dropped.
  unsigned diff = static_cast<unsigned>(scale - target);
  if (diff > 38) return ExactDecimal{0, target};
  i128 d = static_cast<i128>(pow10_u128(diff));
  i128 q = units / d;
  i128 r = units - q * d;
  switch (mode) {
    case RoundingMode::Exact:
      if (r != 0) return std::unexpected(err(K::NotRepresentable, target));
      break;
    case RoundingMode::Floor:
      if (r != 0 && units < 0) q -= 1;
      break;
    case RoundingMode::Ceiling:
      if (r != 0 && units > 0) q += 1;
      break;
    case RoundingMode::HalfAwayFromZero: {
      u128 mag_r = r < 0 ? u128{0} - static_cast<u128>(r) : static_cast<u128>(r);
      if (2 * mag_r >= static_cast<u128>(d)) q += units > 0 ? 1 : -1;
      break;
    }
  }
  return ExactDecimal{q, target};
}

std::expected<ExactDecimal, DecimalError> ExactDecimal::from_f64(double x, std::uint8_t scale) {
  auto s = scaled(x, scale);
  if (!s) return std::unexpected(s.error());
  double n = round_half_away(*s);
  double tolerance = std::max(std::fabs(*s) * 2.220446049250313e-16 * 8.0, 1e-7);
  if (std::fabs(*s - n) > tolerance) return std::unexpected(err(DecimalError::Kind::NotRepresentable, scale));
  return from_integral(n, scale);
}

std::expected<ExactDecimal, DecimalError> ExactDecimal::from_f64_floor(double x, std::uint8_t scale) {
  auto s = scaled(x, scale);
  if (!s) return std::unexpected(s.error());
  return from_integral(std::floor(*s), scale);
}

double ExactDecimal::to_f64() const {
  return static_cast<double>(units) / std::pow(10.0, static_cast<double>(scale));
}

}  // namespace qv::market

// Record tables.
QV_JSON_RECORD(::qv::market::ScaledDecimal);
