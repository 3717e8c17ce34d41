#include "market/stream_kind.hpp"

#include <fmt/format.h>

namespace qv::market {

const TickerInfo& StreamKind::ticker_info() const {
  return std::visit([](const auto& k) -> const TickerInfo& { return k.ticker_info; }, value);
}

std::string StreamKind::debug_string() const {
  struct Show {
    std::string operator()(const Kline& k) const {
      return fmt::format("Kline {{ ticker_info: {}, timeframe: {} }}", k.ticker_info.debug_string(), k.timeframe);
    }
    std::string operator()(const Depth& k) const {
      return fmt::format("Depth {{ ticker_info: {}, depth_aggr: {}, push_freq: {} }}", k.ticker_info.debug_string(),
                         market::debug_string(k.depth_aggr), market::debug_string(k.push_freq));
    }
    std::string operator()(const Trades& k) const {
      return fmt::format("Trades {{ ticker_info: {} }}", k.ticker_info.debug_string());
    }
    std::string operator()(const MarkPrice& k) const {
      return fmt::format("MarkPrice {{ ticker_info: {} }}", k.ticker_info.debug_string());
    }
    std::string operator()(const Liquidation& k) const {
      return fmt::format("Liquidation {{ ticker_info: {} }}", k.ticker_info.debug_string());
    }
  };
  return std::visit(Show{}, value);
}

}  // namespace qv::market
