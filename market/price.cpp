#include "market/price.hpp"
#include "base/json/record_table.hpp"

#include "base/numbers.hpp"
#include "base/panic.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv::market {

namespace {

constexpr std::array<std::uint64_t, 20> kPow10 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t v = 1;
  for (auto& x : t) {
    x = v;
    v *= 10;
  }
  return t;
}();

// Nearest multiple of s (>= 1) to u, halves away from zero, saturating.
constexpr std::int64_t round_nearest(std::int64_t u, std::uint64_t s) {
  std::uint64_t m = u < 0 ? (0 - static_cast<std::uint64_t>(u)) : static_cast<std::uint64_t>(u);
  m += s / 2;
  m -= m % s;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (u >= 0) return m > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(m);
  if (m > kMax + 1) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(0 - m);
}

// Writes v in decimal into out; returns the length.
std::size_t write_u64(char* out, std::uint64_t v) {
  char tmp[20];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Writes v as exactly `digits` decimal digits (leading zeros kept).
void write_fixed(char* out, std::uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

std::int64_t from_f64_scaled(double x, double scale) {
  return saturating_cast<std::int64_t>(round_half_away(x * scale));
}

}  // namespace

Power10 Power10::from_decimal(double v, int min_power, int max_power) {
  if (!(v > 0)) return Power10{0};
  double p = round_half_away(std::log10(v));
  if (p < min_power) p = min_power;
  if (p > max_power) p = max_power;
  return Power10{static_cast<std::int8_t>(p)};
}

float Power10::to_f32() const {
  // Every power an i8 holds, computed once (instrument lists write two or
  // three per instrument).
  static const std::array<float, 256> kValues = [] {
    std::array<float, 256> values{};
    for (int p = -128; p < 128; ++p) {
      values[static_cast<std::size_t>(p + 128)] = narrow_to_f32(std::pow(10.0, static_cast<double>(p)));
    }
    return values;
  }();
  return kValues[static_cast<std::size_t>(power + 128)];
}

PriceStep Power10::to_price_step() const {
  int e = power + kAtomicScale;
  if (e < 0) panic("invalid Power10 to PriceStep exponent");
  if (e > 18) panic("Power10 to PriceStep overflowed");
  return PriceStep{static_cast<std::int64_t>(kPow10[static_cast<std::size_t>(e)])};
}

Price Price::from_f64(double x) { return Price{from_f64_scaled(x, 1e11)}; }

std::int64_t Price::round_to_step(std::int64_t units, std::int64_t step) {
  if (step < 1) panicf("Price::round_to_step: step must be at least 1, got {}", step);
  if (step == 1) return units;
  return round_nearest(units, static_cast<std::uint64_t>(step));
}

Price Price::round_to_min_tick(Power10 min_tick) const {
  if (min_tick.power < -kAtomicScale) panic("ATOMIC_SCALE must be >= -min_tick.power");
  unsigned e = static_cast<unsigned>(min_tick.power + kAtomicScale);
  if (e == 0) return *this;
  if (e > 18) panic("min_tick_units overflowed");
  // 10^e from the bits of e: at most five multiplications.
  std::uint64_t step = 1;
  constexpr std::uint64_t kFactors[5] = {10, 100, 10'000, 100'000'000, 10'000'000'000'000'000};
  for (unsigned bit = 0; bit < 5 && (e >> bit) != 0; ++bit) {
    if ((e >> bit) & 1u) step *= kFactors[bit];
  }
  return Price{round_nearest(units, step)};
}

std::size_t Price::write_to(char* buf, Power10 min_tick) const {
  int p = min_tick.power;
  if (p < -kAtomicScale || p > 7) panic("Price::to_string unit overflow");
  std::int64_t rounded = round_nearest(units, kPow10[static_cast<std::size_t>(p + kAtomicScale)]);
  int decimals = p >= 0 ? 0 : -p;
  std::size_t n = 0;
  std::uint64_t mag = rounded < 0 ? 0 - static_cast<std::uint64_t>(rounded) : static_cast<std::uint64_t>(rounded);
  if (rounded < 0) buf[n++] = '-';
  n += write_u64(buf + n, mag / static_cast<std::uint64_t>(kPriceUnitsPerOne));
  if (decimals > 0) {
    buf[n++] = '.';
    std::uint64_t frac = mag % static_cast<std::uint64_t>(kPriceUnitsPerOne);
    write_fixed(buf + n, frac / kPow10[static_cast<std::size_t>(kAtomicScale - decimals)], decimals);
    n += static_cast<std::size_t>(decimals);
  }
  return n;
}

std::string Price::to_string(Power10 min_tick) const {
  char buf[kPriceTextMax];
  return std::string(buf, write_to(buf, min_tick));
}

std::size_t Price::write_exact(char* buf) const {
  std::size_t n = 0;
  std::uint64_t mag = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  if (units < 0) buf[n++] = '-';
  constexpr auto kOne = static_cast<std::uint64_t>(kPriceUnitsPerOne);
  n += write_u64(buf + n, mag / kOne);
  std::uint64_t frac = mag % kOne;
  if (frac == 0) return n;
  char digits[kAtomicScale];
  write_fixed(digits, frac, kAtomicScale);
  std::size_t len = kAtomicScale;
  while (digits[len - 1] == '0') --len;
  buf[n++] = '.';
  std::memcpy(buf + n, digits, len);
  return n + len;
}

std::string Price::to_exact_string() const {
  char buf[kPriceTextMax];
  return std::string(buf, write_exact(buf));
}

std::int64_t align_to_multiple(std::int64_t value, bool down, std::int64_t step) {
  if (step < 2) return value;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (!down) value = value > kMax - (step - 1) ? kMax : value + (step - 1);
  std::int64_t q = value / step;
  if (value % step < 0) --q;
  __int128 multiple = static_cast<__int128>(q) * step;
  if (multiple < kMin) return kMin;
  return static_cast<std::int64_t>(multiple);
}

Qty Qty::from_f64(double x) { return Qty{from_f64_scaled(x, 1e8)}; }

Qty Qty::checked_add(Qty other) const {
  std::int64_t r = 0;
  if (__builtin_add_overflow(units, other.units, &r)) panic("Qty add overflowed");
  return Qty{r};
}

Qty Qty::checked_sub(Qty other) const {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(units, other.units, &r)) panic("Qty sub overflowed");
  return Qty{r};
}

void Qty::add_assign(Qty other) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(units, other.units, &r)) panic("Qty add_assign overflowed");
  units = r;
}

Qty Qty::saturating_add(Qty other) const {
  std::int64_t r = 0;
  if (__builtin_add_overflow(units, other.units, &r)) {
    return Qty{other.units > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min()};
  }
  return Qty{r};
}

}  // namespace qv::market

// Record tables.
QV_JSON_RECORD(::qv::market::Qty);
