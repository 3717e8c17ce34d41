#include "market/payload/received_values.hpp"

namespace qv::market {

Price tick_price(double price, const TickerInfo& info) {
  return Price::from_f64(price).round_to_min_tick(info.min_ticksize);
}

Trade received_trade(std::optional<std::uint64_t> id, std::uint64_t time_ms, double price, double size, bool is_sell,
                     const TickerInfo& info, const SizeConversion& conversion) {
  return Trade{id, time_ms, tick_price(price, info), conversion.to_qty(size, price), is_sell};
}

Kline received_kline(const ReceivedBar& bar, const TickerInfo& info, const SizeConversion& conversion) {
  Kline k;
  k.time = bar.open_time;
  k.open = tick_price(bar.open, info);
  k.high = tick_price(bar.high, info);
  k.low = tick_price(bar.low, info);
  k.close = tick_price(bar.close, info);
  k.volume = KlineVolume::split(conversion.to_qty(bar.taker_buy_volume, bar.close),
                                conversion.to_qty(bar.volume - bar.taker_buy_volume, bar.close));
  return k;
}

}  // namespace qv::market
