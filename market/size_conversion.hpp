// Turning an exchange's size (coins, quote currency or contracts, as a 64-bit
// float) into a Qty, so that spot and linear instruments are measured in their
// base asset and inverse instruments in their quote currency.
#pragma once

#include <cstdint>
#include <optional>

#include "market/price.hpp"
#include "market/ticker_info.hpp"

namespace qv::market {

// What the given sizes count (the byte of SizeConversion::size_mode).
enum class SizeUnit : std::uint8_t { Base = 0, Quote = 1, Contracts = 2, LinearContracts = 3 };

struct SizeConversion {
  std::optional<double> multiplier;  // 10^e of contract_size
  std::uint8_t market_class = 0;     // 0 spot, 1 linear, 2 inverse
  std::uint8_t size_mode = 0;        // a SizeUnit

  // `size` at `price` (the unrounded level or trade price) in Qty units:
  //   unit             inverse     spot or linear
  //   Base             q * p       q
  //   Quote            q           q / p (p up to 2^-52 counts as 1)
  //   Contracts        q * m       q * m        (m: the multiplier, else 1)
  //   LinearContracts  q           q * multiplier when there is one
  // then x * 10^8 rounded half away from zero, saturating, NaN giving 0. A
  // mode byte above 3 counts as Base.
  Qty to_qty(double size, double price) const;

  friend bool operator==(const SizeConversion&, const SizeConversion&) = default;
};

// The conversion of an instrument: its market class from its exchange, the
// multiplier 10^contract_size when it has one (1.0 for an inverse instrument
// without one) and the given unit.
SizeConversion size_conversion(const TickerInfo& info, std::uint8_t size_mode = 0);
inline SizeConversion size_conversion(const TickerInfo& info, SizeUnit unit) {
  return size_conversion(info, static_cast<std::uint8_t>(unit));
}

}  // namespace qv::market
