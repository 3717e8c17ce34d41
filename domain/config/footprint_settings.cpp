#include "domain/config/footprint_settings.hpp"
#include "base/json/record_table.hpp"

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"

namespace qv::domain {
namespace {

// A tenth of a count, at least 1 (a quotient below 2 counts as 1).
std::uint32_t tenth(std::uint32_t n) {
  const std::uint32_t q = n / 10;
  return q < 2 ? 1 : q;
}

std::uint32_t bitcoin_auto_ticks(market::Timeframe tf) {
  using market::Timeframe;
  switch (tf) {
    case Timeframe::H1:
      return 50;
    case Timeframe::H2:
      return 100;
    case Timeframe::H4:
    case Timeframe::H8:
    case Timeframe::H12:
    case Timeframe::D1:
      return 250;
    default:
      return 25;
  }
}

}  // namespace

std::uint32_t footprint_auto_row_step(const FootprintRowScaling& rs, double reference_price, double tick_size,
                                      market::Timeframe timeframe, bool bitcoin) {
  const std::uint32_t ticks = std::max<std::uint32_t>(rs.ticks_per_row, 1);
  if (bitcoin) {
    switch (rs.row_size) {
      case FootprintRowSize::Custom:
      case FootprintRowSize::Atr:
        return tenth(ticks);
      case FootprintRowSize::Auto:
        return tenth(bitcoin_auto_ticks(timeframe));
      case FootprintRowSize::Tick:
        return tenth(25);
    }
  }
  switch (rs.row_size) {
    case FootprintRowSize::Custom:
    case FootprintRowSize::Atr:
      return ticks;
    case FootprintRowSize::Tick:
      return 1;
    case FootprintRowSize::Auto:
      break;
  }
  if (std::isfinite(reference_price) && reference_price > 0 && std::isfinite(tick_size) && tick_size > 0) {
    const double percent = std::max(static_cast<double>(rs.price_percent), 0.000001);
    const double step = round_half_away(reference_price * percent / 100.0 / tick_size);
    return std::clamp<std::uint32_t>(saturating_cast<std::uint32_t>(step), 1, UINT32_MAX);
  }
  return ticks;
}

bool scaling::Hybrid::operator==(const Hybrid& o) const noexcept { return nan_equal(weight, o.weight); }

bool FootprintRowScaling::operator==(const FootprintRowScaling& o) const noexcept {
  return scaling == o.scaling && custom_scale_bars == o.custom_scale_bars && row_size == o.row_size &&
         ticks_per_row == o.ticks_per_row && nan_equal(price_percent, o.price_percent) && atr_length == o.atr_length;
}

}  // namespace qv::domain

// The root, the chart kind and the row records.
QV_JSON_RECORD(::qv::domain::scaling::Hybrid);
QV_JSON_RECORD(::qv::domain::study::NPoC);
QV_JSON_RECORD(::qv::domain::study::Imbalance);
QV_JSON_RECORD(::qv::domain::FootprintRowScaling);
QV_JSON_RECORD(::qv::domain::FootprintAggregate);
QV_JSON_RECORD(::qv::domain::FootprintSettings);
QV_JSON_RECORD(::qv::domain::FootprintKind);
QV_JSON_RECORD(::qv::domain::kline::Config);
