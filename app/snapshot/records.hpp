// The records the in-memory market store keeps beside the market layer's
// klines and trades: footprint bars, depth books, per-bar delta points and
// the packed feed state of the offline scenarios.
#pragma once

#include "market/kline.hpp"
#include "market/price.hpp"
#include "market/stream/stream_event.hpp"

#include <cstdint>
#include <vector>

namespace qv::app {

// One price row of a footprint bar.
struct FootprintLevel {
  market::Price price;
  double buy_volume = 0;
  double sell_volume = 0;
  std::uint32_t buy_count = 0;
  std::uint32_t sell_count = 0;
  // Plain float equality: a NaN volume never equals anything.
  friend bool operator==(const FootprintLevel&, const FootprintLevel&) = default;
};

struct FootprintBar {
  std::uint64_t time = 0;  // open time, Unix ms
  std::vector<FootprintLevel> levels;
  friend bool operator==(const FootprintBar&, const FootprintBar&) = default;
};

// One time-stamped metric value (open interest, funding and the like).
struct MetricPoint {
  std::uint64_t time = 0;  // Unix ms
  double value = 0;
  friend bool operator==(const MetricPoint&, const MetricPoint&) = default;
};

// One book level in fixed-point units.
struct BookLevel {
  market::Price price;
  market::Qty qty;
  friend bool operator==(const BookLevel&, const BookLevel&) = default;
};

// An order-book snapshot: levels best first as delivered, the venue's update
// id and the exchange time.
struct DepthBook {
  std::vector<BookLevel> bids;
  std::vector<BookLevel> asks;
  std::uint64_t last_update_id = 0;
  std::uint64_t time_ms = 0;
  friend bool operator==(const DepthBook&, const DepthBook&) = default;
};

// The order flow of one bar.
struct BarDeltaPoint {
  std::uint64_t time = 0;  // bar open time, Unix ms
  double buy_volume = 0;
  double sell_volume = 0;
  double delta = 0;
  friend bool operator==(const BarDeltaPoint&, const BarDeltaPoint&) = default;
};

// What the offline scenarios report for a series, packed as
// feed_state * 65536 + history_state * 256 + footprint_state.
struct FixtureFeedState {
  enum Feed : std::uint8_t { Live = 1, Reconnecting = 2, Paused = 3, Empty = 4 };
  enum History : std::uint8_t { NoHistory = 0, Loading = 1, Loaded = 2, Exhausted = 3, Failed = 4 };
  enum Footprint : std::uint8_t { Complete = 0, Partial = 1, Synthetic = 2 };

  std::uint32_t value = 0;

  static constexpr FixtureFeedState pack(std::uint8_t feed, std::uint8_t history, std::uint8_t footprint) {
    return FixtureFeedState{static_cast<std::uint32_t>(feed) * 65536u + static_cast<std::uint32_t>(history) * 256u +
                            footprint};
  }
  constexpr std::uint8_t feed_state() const { return static_cast<std::uint8_t>(value >> 16); }
  constexpr std::uint8_t history_state() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t footprint_state() const { return static_cast<std::uint8_t>(value); }
  friend bool operator==(const FixtureFeedState&, const FixtureFeedState&) = default;
};

}  // namespace qv::app
