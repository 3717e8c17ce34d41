// Received trades and bars in the market layer's fixed-point values: prices
// become Price units on the instrument's tick grid, sizes are measured by the
// instrument's size conversion at a reference price and become Qty units.
// Every venue's trade and kline conversion goes through these.
#pragma once

#include <cstdint>
#include <optional>

#include "market/kline.hpp"
#include "market/price.hpp"
#include "market/size_conversion.hpp"
#include "market/ticker_info.hpp"

namespace qv::market {

// round(price * 10^11) (half away from zero, saturating, NaN giving 0), then
// rounded to the instrument's minimum tick.
Price tick_price(double price, const TickerInfo& info);

// One received trade: the price on the tick grid, the size converted at the
// trade's own (unrounded) price; id, time and side as given.
Trade received_trade(std::optional<std::uint64_t> id, std::uint64_t time_ms, double price, double size, bool is_sell,
                     const TickerInfo& info, const SizeConversion& conversion);

// One received bar as the venues send it: total volume and the part of it
// bought by takers.
struct ReceivedBar {
  std::uint64_t open_time = 0;  // Unix ms
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  double taker_buy_volume = 0;
};

// The four prices on the tick grid; buy volume = the taker-buy volume, sell
// volume = volume - taker-buy volume, each converted with the close as the
// reference price; the open time kept.
Kline received_kline(const ReceivedBar& bar, const TickerInfo& info, const SizeConversion& conversion);

}  // namespace qv::market
