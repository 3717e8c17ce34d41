// Lighter stream trades in the market layer's values.
//
//   for (const Trade& t : lighter_trades(message.trades, entry.info, entry.size)) buffers.push(ticker, t);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "market/kline.hpp"
#include "market/size_conversion.hpp"
#include "market/ticker_info.hpp"
#include "market/venues/lighter/stream_records.hpp"

namespace qv::market::lighter {

// `trade_id_str` when it reads as an unsigned 64-bit decimal (an optional
// leading '+', digits only, no overflow); otherwise `trade_id`; otherwise 0.
std::uint64_t lighter_trade_id(const LighterTrade& trade);

// None when the price or the size is not above 0 (or not a number) or the
// time stamp is 0. Otherwise the price on the instrument's tick grid, the size
// converted at the trade price, a sell when the maker was not on the ask side.
std::optional<Trade> lighter_trade(const LighterTrade& trade, const TickerInfo& info, const SizeConversion& conversion);

// The usable trades of a list, in order; all belong to the stream's ticker.
std::vector<Trade> lighter_trades(std::span<const LighterTrade> trades, const TickerInfo& info,
                                  const SizeConversion& conversion);

}  // namespace qv::market::lighter
