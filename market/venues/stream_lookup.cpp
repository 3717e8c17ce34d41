#include "market/venues/stream_lookup.hpp"

#include <nlohmann/json.hpp>

#include <functional>

namespace qv::market {

std::size_t SymbolIntervalHash::operator()(const SymbolInterval& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.first);
  return h ^ (std::hash<std::string>{}(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

void okx_trade_channel_args(std::span<const TickerInfo> infos, std::vector<nlohmann::ordered_json>& out) {
  for (const auto& info : infos) {
    nlohmann::ordered_json arg = nlohmann::ordered_json::object();
    arg["channel"] = "trades";
    arg["instId"] = std::string(info.ticker.as_str());
    out.push_back(std::move(arg));
  }
}

void kline_pair_lookup(std::span<const TickerTimeframe> pairs, KlinePairLookup& out) {
  for (const auto& pair : pairs) {
    out.insert_or_assign(SymbolInterval{std::string(pair.first.ticker.as_str()), std::string(interval_text(pair.second))},
                         pair);
  }
}

void kline_pair_texts(std::span<const TickerTimeframe> pairs, std::vector<SymbolInterval>& out) {
  for (const auto& pair : pairs) {
    out.emplace_back(std::string(pair.first.ticker.as_str()), std::string(interval_text(pair.second)));
  }
}

void symbol_ticker_lookup(std::span<const TickerInfo> infos, std::unordered_map<std::string, Ticker>& out) {
  for (const auto& info : infos) out.insert_or_assign(std::string(info.ticker.as_str()), info.ticker);
}

}  // namespace qv::market
