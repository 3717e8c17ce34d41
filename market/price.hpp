// Fixed-point prices and quantities.
//
// Price: signed 64-bit units of 10^-11 (ATOMIC_SCALE 11). Qty: signed 64-bit
// units of 10^-8. Power10: a tick or size exponent p standing for 10^p. All
// operations work on integers and allocate nothing, except the std::string
// forms of the price texts; their write_* twins fill a caller's buffer.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/record.hpp"

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::market {

inline constexpr int kAtomicScale = 11;
inline constexpr std::int64_t kPriceUnitsPerOne = 100'000'000'000;  // 10^11
inline constexpr std::int64_t kQtyUnitsPerOne = 100'000'000;        // 10^8

// Bounds of the exponents by use.
inline constexpr int kMinTickPowerMin = -11, kMinTickPowerMax = 2;
inline constexpr int kMinQtyPowerMin = -6, kMinQtyPowerMax = 8;
inline constexpr int kContractSizePowerMin = -4, kContractSizePowerMax = 6;

// A price step in Price units.
struct PriceStep {
  std::int64_t units = 0;
  friend constexpr auto operator<=>(const PriceStep&, const PriceStep&) = default;
};

struct Power10 {
  std::int8_t power = 0;

  // p = round(log10(v)) (halves away from zero) clamped to [min_power,
  // max_power]; zero, negative or NaN values give 0.
  static Power10 from_decimal(double v, int min_power, int max_power);
  // 10^p as the nearest single-precision number.
  float to_f32() const;
  // 10^(p+11) units. Panics with "invalid Power10 to PriceStep exponent"
  // below -11 and "Power10 to PriceStep overflowed" above 7.
  PriceStep to_price_step() const;

  friend constexpr auto operator<=>(const Power10&, const Power10&) = default;
};

// Longest text of write_to / write_exact: a sign, 8 integer digits, the point
// and 11 decimals.
inline constexpr std::size_t kPriceTextMax = 24;

struct Price {
  std::int64_t units = 0;

  // x * 10^11 rounded half away from zero, saturating; NaN gives 0.
  static Price from_f64(double x);
  double to_f64() const { return static_cast<double>(units) / static_cast<double>(kPriceUnitsPerOne); }

  // The multiple of step (>= 1) nearest to units, halves away from zero,
  // saturating at the 64-bit ends. A step below 1 is a broken invariant.
  static std::int64_t round_to_step(std::int64_t units, std::int64_t step);
  // Rounds to the step of the tick 10^p; p must lie in -11..7 (panics with
  // "ATOMIC_SCALE must be >= -min_tick.power" / "min_tick_units overflowed").
  Price round_to_min_tick(Power10 min_tick) const;

  // The decimal text at the tick 10^p: rounded to the tick, exactly max(0,-p)
  // decimals, no sign for a value that rounds to zero. p outside -11..7
  // panics with "Price::to_string unit overflow".
  std::string to_string(Power10 min_tick) const;
  // The same text written into buf (at least kPriceTextMax bytes); returns
  // its length.
  std::size_t write_to(char* buf, Power10 min_tick) const;

  // The shortest exact decimal text ("1.5", "0.00123456789", "0").
  std::string to_exact_string() const;
  std::size_t write_exact(char* buf) const;

  friend constexpr auto operator<=>(const Price&, const Price&) = default;
};

// Floors (down) or ceils value to a multiple of step, saturating; steps
// below 2 leave the value unchanged.
std::int64_t align_to_multiple(std::int64_t value, bool down, std::int64_t step);

struct Qty {
  std::int64_t units = 0;

  static Qty from_f64(double x);
  double to_f64() const { return static_cast<double>(units) / static_cast<double>(kQtyUnitsPerOne); }

  // Panic on overflow with "Qty add overflowed" / "Qty sub overflowed".
  Qty checked_add(Qty other) const;
  Qty checked_sub(Qty other) const;
  // Panics on overflow with "Qty add_assign overflowed".
  void add_assign(Qty other);
  // Volume sums: the traded volume of a high-supply token can exceed the
  // 64-bit range in one bar, so these clamp at the range's ends instead.
  Qty saturating_add(Qty other) const;

  static constexpr Qty max() { return Qty{INT64_MAX}; }

  friend constexpr auto operator<=>(const Qty&, const Qty&) = default;
};

}  // namespace qv::market

namespace qv::json {

// A Power10 written as the decimal 10^p (single precision, "0.01") and read
// back with Power10::from_decimal within [Min, Max].
template <int Min, int Max>
struct Power10Within {
  template <class Src>
  static bool read(Src& s, qv::market::Power10& out) {
    float v = 0;
    if (!s.read_f32(v)) return false;
    out = qv::market::Power10::from_decimal(static_cast<double>(v), Min, Max);
    return true;
  }
  template <class W>
  static void write(W& w, qv::market::Power10 p) {
    w.f32(p.to_f32());
  }
};

template <>
struct Record<qv::market::Qty> {
  using T = qv::market::Qty;
  static constexpr std::string_view name = "Qty";
  static constexpr auto fields = std::make_tuple(required("units", &T::units));
};

}  // namespace qv::json

template <>
struct fmt::formatter<qv::market::Power10> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(qv::market::Power10 p, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "Power10 {{ power: {} }}", static_cast<int>(p.power));
  }
};
