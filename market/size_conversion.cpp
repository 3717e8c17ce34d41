#include "market/size_conversion.hpp"

#include <cmath>

namespace qv::market {

Qty SizeConversion::to_qty(double size, double price) const {
  const bool inverse = market_class == 2;
  const double m = multiplier.value_or(1.0);
  double x = size;
  switch (static_cast<SizeUnit>(size_mode)) {
    case SizeUnit::Quote:
      if (!inverse) x = size / (price > 0x1p-52 ? price : 1.0);
      break;
    case SizeUnit::Contracts: x = size * m; break;
    case SizeUnit::LinearContracts:
      if (!inverse && multiplier) x = size * *multiplier;
      break;
    case SizeUnit::Base:
    default:
      if (inverse) x = size * price;
      break;
  }
  return Qty::from_f64(x);
}

SizeConversion size_conversion(const TickerInfo& info, std::uint8_t size_mode) {
  SizeConversion c;
  c.size_mode = size_mode;
  switch (market_kind(info.ticker.exchange())) {
    case MarketKind::Spot: c.market_class = 0; break;
    case MarketKind::LinearPerps: c.market_class = 1; break;
    case MarketKind::InversePerps: c.market_class = 2; break;
  }
  if (info.contract_size) {
    c.multiplier = std::pow(10.0, info.contract_size->power);
  } else if (c.market_class == 2) {
    c.multiplier = 1.0;
  }
  return c;
}

}  // namespace qv::market
