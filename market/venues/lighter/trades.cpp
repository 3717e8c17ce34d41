#include "market/venues/lighter/trades.hpp"

#include "base/numbers.hpp"
#include "market/payload/received_values.hpp"

namespace qv::market::lighter {

std::uint64_t lighter_trade_id(const LighterTrade& trade) {
  if (trade.trade_id_str) {
    if (auto id = read_u64_text(*trade.trade_id_str)) return *id;
  }
  return trade.trade_id.value_or(0);
}

std::optional<Trade> lighter_trade(const LighterTrade& trade, const TickerInfo& info, const SizeConversion& conversion) {
  if (!(trade.price > 0) || !(trade.size > 0) || trade.timestamp == 0) return std::nullopt;
  return received_trade(lighter_trade_id(trade), trade.timestamp, trade.price, trade.size, !trade.is_maker_ask, info,
                        conversion);
}

std::vector<Trade> lighter_trades(std::span<const LighterTrade> trades, const TickerInfo& info,
                                  const SizeConversion& conversion) {
  std::vector<Trade> out;
  out.reserve(trades.size());
  for (const auto& t : trades) {
    if (auto trade = lighter_trade(t, info, conversion)) out.push_back(*trade);
  }
  return out;
}

}  // namespace qv::market::lighter
