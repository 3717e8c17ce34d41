// Exact decimals: a signed 128-bit unit count and a scale of 0 to 18
// fractional digits (value = units * 10^-scale), not normalised, so 1.50
// keeps its two decimals. Changes of scale are exact unless a rounding mode
// says otherwise; nothing here rounds silently.
//
// ScaledDecimal is the unsigned 64-bit pair kept in market rules; its record
// form is {"units": u64, "scale": u8} (or the list [units, scale]).
#pragma once

#include "base/json/codec.hpp"
#include "base/json/record.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qv::market {

inline constexpr std::uint8_t kDecimalMaxScale = 18;

struct DecimalError {
  enum class Kind : std::uint8_t { Invalid, ScaleExceeds, Overflow, NotRepresentable, NonFinite };
  Kind kind = Kind::Invalid;
  std::uint8_t scale = 0;  // NotRepresentable: the scale asked for

  // "invalid decimal", "decimal scale exceeds 18", "decimal value overflow",
  // "value is not exactly representable at scale {}", "floating-point value
  // is not finite".
  std::string to_string() const;
  friend bool operator==(const DecimalError&, const DecimalError&) = default;
};

enum class RoundingMode : std::uint8_t { Exact, Floor, Ceiling, HalfAwayFromZero };

struct ExactDecimal {
  __int128 units = 0;
  std::uint8_t scale = 0;

  // Decimal text: optional sign, digits, optional '.' and up to 18 digits;
  // surrounding Unicode white space is ignored.
  static std::expected<ExactDecimal, DecimalError> parse(std::string_view text);
  // The same value at scale `target`.
  std::expected<ExactDecimal, DecimalError> rescale(std::uint8_t target, RoundingMode mode) const;
  // The decimal at `scale` that x stands for, within a small tolerance.
  static std::expected<ExactDecimal, DecimalError> from_f64(double x, std::uint8_t scale);
  // The largest decimal at `scale` not above x.
  static std::expected<ExactDecimal, DecimalError> from_f64_floor(double x, std::uint8_t scale);
  double to_f64() const;

  // The text form with every digit of the scale ("1.50", "-0.005").
  std::string to_string() const;

  // Same units and scale (1.5 and 1.50 differ).
  friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;
};

struct ScaledDecimal {
  std::uint64_t units = 0;
  std::uint8_t scale = 0;
  friend bool operator==(const ScaledDecimal&, const ScaledDecimal&) = default;
};

}  // namespace qv::market

namespace qv::json {

// ExactDecimal in records: a JSON string holding its text form.
template <>
struct Codec<qv::market::ExactDecimal> {
  template <class Src>
  static bool read(Src& s, qv::market::ExactDecimal& out) {
    std::string_view text;
    if (!s.read_str(text)) return false;
    auto v = qv::market::ExactDecimal::parse(text);
    if (!v) return s.fail(v.error().to_string());
    out = *v;
    return true;
  }
  template <class W>
  static void write(W& w, const qv::market::ExactDecimal& v) {
    w.string(v.to_string());
  }
};

template <>
struct Record<qv::market::ScaledDecimal> {
  using T = qv::market::ScaledDecimal;
  static constexpr std::string_view name = "ScaledDecimal";
  static constexpr auto fields = std::make_tuple(required("units", &T::units), required("scale", &T::scale));
};

}  // namespace qv::json

template <>
struct fmt::formatter<qv::market::ExactDecimal> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const qv::market::ExactDecimal& v, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", v.to_string());
  }
};

template <>
struct fmt::formatter<qv::market::DecimalError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const qv::market::DecimalError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
