// What every exchange stream task sends to its consumer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "market/kline.hpp"
#include "market/price.hpp"
#include "market/stream_kind.hpp"

namespace qv::market {

using StreamList = std::shared_ptr<const std::vector<StreamKind>>;

struct DepthLevel {
  Price price;
  Qty qty;
  friend bool operator==(const DepthLevel&, const DepthLevel&) = default;
};

// One depth update as a venue parser delivers it.
struct DepthBook {
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;
  // At least one bid and one ask.
  bool is_complete() const { return !bids.empty() && !asks.empty(); }
};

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

using StreamEvent = std::variant<Connected, Disconnected, DepthReceived, TradesReceived>;

}  // namespace qv::market
