// What every exchange stream task sends to its consumer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "market/depth_book.hpp"
#include "market/kline.hpp"
#include "market/price.hpp"
#include "market/stream_kind.hpp"

namespace qv::market {

using StreamList = std::shared_ptr<const std::vector<StreamKind>>;

struct Connected {
  StreamList streams;
};
struct Disconnected {
  std::string reason;
  StreamList streams;
};
struct DepthReceived {
  StreamKind stream;  // the task's own stream kind, compared in full
  std::shared_ptr<const DepthBook> book;
  std::uint64_t source_ms = 0;  // the exchange's time stamp
};
struct TradesReceived {
  StreamKind stream;  // Trades, with the ticker's information
  std::vector<Trade> trades;  // sorted by time
  std::uint64_t update_time = 0;
};

// One bar of a kline stream, with the stream kind Kline {ticker_info,
// timeframe} it belongs to.
struct KlineReceived {
  Kline kline;
  StreamKind stream;
};
struct MiniTickerReceived {
  Price last_price;
  std::uint64_t time_ms = 0;  // the exchange's event time
  Ticker ticker;
};
struct MarkPriceReceived {
  std::uint64_t time_ms = 0;  // the exchange's event time
  double mark_price = 0;
  double index_price = 0;
  double funding_rate = 0;
  std::uint64_t next_funding_time = 0;
  Ticker ticker;
};
// A forced (liquidation) order: price and filled quantity in fixed point.
struct Liquidation {
  std::uint64_t time_ms = 0;
  Price price;
  Qty qty;
  bool is_sell = false;
  friend bool operator==(const Liquidation&, const Liquidation&) = default;
};
struct LiquidationReceived {
  Liquidation liquidation;
  Ticker ticker;
};

using StreamEvent = std::variant<Connected, Disconnected, DepthReceived, TradesReceived, KlineReceived,
                                 MiniTickerReceived, MarkPriceReceived, LiquidationReceived>;

}  // namespace qv::market
