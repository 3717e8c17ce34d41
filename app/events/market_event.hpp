// The one record in which market tasks report to the UI thread. Each kind is
// a struct carrying its own one-byte tag; a new kind is a new struct added to
// MarketEvent::Kind.
#pragma once

#include "app/snapshot/records.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace qv::app {

struct MarketEvent {
  // A batch of live trades of an instrument.
  struct Trades {
    static constexpr std::uint8_t kTag = 7;
    market::Ticker ticker;
    std::vector<market::Trade> trades;
    friend bool operator==(const Trades&, const Trades&) = default;
  };
  // The newest depth book of an instrument.
  struct Depth {
    static constexpr std::uint8_t kTag = 12;
    market::Ticker ticker;
    DepthBook payload;
    friend bool operator==(const Depth&, const Depth&) = default;
  };

  using Kind = std::variant<Trades, Depth>;
  Kind kind;

  std::uint8_t tag() const {
    return std::visit([](const auto& k) { return std::decay_t<decltype(k)>::kTag; }, kind);
  }
  friend bool operator==(const MarketEvent&, const MarketEvent&) = default;
};

}  // namespace qv::app
