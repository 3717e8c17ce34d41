// Lookup tables of the Hyperliquid and OKX stream subscriptions. These venues
// are addressed with the symbol exactly as the ticker stores it (no case
// change). Each function walks its items in order, appends or inserts one
// entry per item, and leaves what the output already held; a map insert with
// a key already present replaces the value (a later duplicate wins).
#pragma once

#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::market {

using TickerTimeframe = std::pair<TickerInfo, Timeframe>;
// (symbol text, timeframe text)
using SymbolInterval = std::pair<std::string, std::string>;

struct SymbolIntervalHash {
  std::size_t operator()(const SymbolInterval& k) const noexcept;
};
using KlinePairLookup = std::unordered_map<SymbolInterval, TickerTimeframe, SymbolIntervalHash>;

// One {"channel":"trades","instId":symbol} per item, members in that order.
void okx_trade_channel_args(std::span<const TickerInfo> infos, std::vector<nlohmann::ordered_json>& out);
// (symbol, interval) -> the whole pair.
void kline_pair_lookup(std::span<const TickerTimeframe> pairs, KlinePairLookup& out);
// (symbol, interval) per pair.
void kline_pair_texts(std::span<const TickerTimeframe> pairs, std::vector<SymbolInterval>& out);
// symbol -> ticker.
void symbol_ticker_lookup(std::span<const TickerInfo> infos, std::unordered_map<std::string, Ticker>& out);

}  // namespace qv::market
