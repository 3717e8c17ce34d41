#include "market/venues/stream_lookup.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>

namespace qv::market {

namespace {
constexpr std::array<std::string_view, kTimeframeCount> kIntervalTexts{
    "100ms", "200ms", "300ms", "500ms", "1s", "1m",  "3m",  "5m",  "15m", "30m",
    "1h",    "2h",    "4h",    "12h",   "1d", "5s", "15s", "30s", "8h"};
}  // namespace

std::size_t SymbolIntervalHash::operator()(const SymbolInterval& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.first);
  return h ^ (std::hash<std::string>{}(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::string_view interval_text(Timeframe tf) {
  auto i = static_cast<std::size_t>(tf);
  if (i >= kTimeframeCount) detail::invalid_timeframe(tf);
  return kIntervalTexts[i];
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
