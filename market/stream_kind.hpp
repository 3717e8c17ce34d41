// What a live market-data stream carries, each case with its instrument's
// TickerInfo. Equality compares the whole TickerInfo.
#pragma once

#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"

#include <string>
#include <variant>

namespace qv::market {

struct StreamKind {
  struct Kline {
    TickerInfo ticker_info;
    Timeframe timeframe = Timeframe::M1;
    friend bool operator==(const Kline&, const Kline&) = default;
  };
  struct Depth {
    TickerInfo ticker_info;
    StreamTicksize depth_aggr;
    PushFrequency push_freq;
    friend bool operator==(const Depth&, const Depth&) = default;
  };
  struct Trades {
    TickerInfo ticker_info;
    friend bool operator==(const Trades&, const Trades&) = default;
  };
  struct MarkPrice {
    TickerInfo ticker_info;
    friend bool operator==(const MarkPrice&, const MarkPrice&) = default;
  };
  struct Liquidation {
    TickerInfo ticker_info;
    friend bool operator==(const Liquidation&, const Liquidation&) = default;
  };

  std::variant<Kline, Depth, Trades, MarkPrice, Liquidation> value;

  const TickerInfo& ticker_info() const;
  // "Trades { ticker_info: TickerInfo { ... } }".
  std::string debug_string() const;

  friend bool operator==(const StreamKind&, const StreamKind&) = default;
};

}  // namespace qv::market
