// Per-ticker trade buffers and the ticker information map of one stream task.
// Parsers push trades; every flush tick hands each known ticker's trades on as
// one TradesReceived event, sorted by time.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "market/stream/stream_event.hpp"
#include "market/stream/stream_settings.hpp"
#include "market/ticker_info.hpp"

namespace qv::market {

class TickerInfoMap {
 public:
  struct Entry {
    TickerInfo info;
    SizeConversion size;
  };
  void insert(const TickerInfo& info, SizeConversion size) { map_.insert_or_assign(info.ticker, Entry{info, size}); }
  const Entry* get(const Ticker& ticker) const {
    auto it = map_.find(ticker);
    return it == map_.end() ? nullptr : &it->second;
  }
  bool empty() const { return map_.empty(); }

 private:
  std::unordered_map<Ticker, Entry> map_;
};

class TradeBuffers {
 public:
  // Trades kept for a ticker the map does not know (yet): beyond this the
  // oldest go, with one warning per ticker.
  static constexpr std::size_t kUnknownTickerCap = 100'000;

  void push(const Ticker& ticker, const Trade& trade) { buffers_[ticker].push_back(trade); }

  friend std::vector<StreamEvent> flush_trade_buffers(TradeBuffers& buffers, const TickerInfoMap& infos);

  std::size_t buffered(const Ticker& ticker) const {
    auto it = buffers_.find(ticker);
    return it == buffers_.end() ? 0 : it->second.size();
  }

 private:
  std::unordered_map<Ticker, std::vector<Trade>> buffers_;
  std::unordered_set<Ticker> warned_;
};

std::vector<StreamEvent> flush_trade_buffers(TradeBuffers& buffers, const TickerInfoMap& infos);

}  // namespace qv::market
