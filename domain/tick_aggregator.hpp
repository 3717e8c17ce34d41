// Non-time bars built from the trade stream: bars of a fixed trade count, a
// fixed volume or a fixed price range, Renko bricks and trend-reversal bars,
// each with an optional footprint (volume per price row), its point of
// control and whether later bars traded through it.
#pragma once

#include <cstddef>
#include <deque>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "market/kline.hpp"

namespace qv::domain {

using market::Kline;
using market::Price;
using market::Qty;
using market::Trade;

struct TickBarKind {
  enum class Kind : std::uint8_t { Tick, Volume, Range, Renko, TrendReversal };
  Kind kind = Kind::Tick;
  std::uint16_t count = 0;           // Tick
  Qty volume;                        // Volume
  std::uint32_t ticks = 0;           // Range size, Renko brick
  std::uint32_t trend_ticks = 0;     // TrendReversal
  std::uint32_t reversal_ticks = 0;  // TrendReversal

  static TickBarKind tick(std::uint16_t n) { return {Kind::Tick, n, {}, 0, 0, 0}; }
  static TickBarKind volume_of(Qty v) { return {Kind::Volume, 0, v, 0, 0, 0}; }
  static TickBarKind range(std::uint32_t t) { return {Kind::Range, 0, {}, t, 0, 0}; }
  static TickBarKind renko(std::uint32_t t) { return {Kind::Renko, 0, {}, t, 0, 0}; }
  static TickBarKind trend_reversal(std::uint32_t trend, std::uint32_t reversal) {
    return {Kind::TrendReversal, 0, {}, 0, trend, reversal};
  }
  // Same variant and same payload.
  friend bool operator==(const TickBarKind& a, const TickBarKind& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Tick:
        return a.count == b.count;
      case Kind::Volume:
        return a.volume == b.volume;
      case Kind::Range:
      case Kind::Renko:
        return a.ticks == b.ticks;
      case Kind::TrendReversal:
        return a.trend_ticks == b.trend_ticks && a.reversal_ticks == b.reversal_ticks;
    }
    return false;
  }
};

struct PocState {
  enum class Kind : std::uint8_t { None, Computed, Naked, Revisited };
  Kind kind = Kind::None;
  std::uint64_t revisited_bars = 0;  // Revisited only
  bool operator==(const PocState&) const = default;
};

// direction: 0 up, 1 down, 2 not yet known; cause: 0 first move, 1 trend,
// 2 reversal.
struct TrendReversalMeta {
  std::uint32_t threshold_ticks = 0;
  std::uint8_t direction = 2;
  std::uint8_t cause = 0;
  bool complete = false;
  bool operator==(const TrendReversalMeta&) const = default;
};

struct TickLevel {
  Price price;
  Qty buy_qty;
  Qty sell_qty;
  std::uint64_t first_trade_time = 0;
  std::uint64_t last_trade_time = 0;
  std::uint64_t buy_count = 0;
  std::uint64_t sell_count = 0;
};

// A bar's footprint rows by row price: open addressing over a dense list of
// rows, so adding a trade is constant time without a node allocation.
class LevelMap {
 public:
  using value_type = std::pair<std::int64_t, TickLevel>;
  // The row of `price`, inserted (zeroed, with its price set) when missing.
  std::pair<TickLevel*, bool> try_emplace(std::int64_t price);
  const TickLevel* find(std::int64_t price) const;
  const TickLevel& at(std::int64_t price) const;
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::size_t slot_of(std::int64_t price) const;
  void grow();
  std::vector<value_type> rows_;
  std::vector<std::uint32_t> slots_;  // row index + 1; 0 = empty
};

struct TickBarSummary {
  std::uint64_t open_time = 0;
  std::uint64_t first_trade_time = 0;
  std::uint64_t last_trade_time = 0;
  std::uint64_t duration_ms = 0;
  std::uint64_t path_ticks = 0;
  std::uint64_t body_ticks = 0;
  Qty total_volume;
  Qty buy_volume;
  Qty sell_volume;
  Qty delta;
  std::uint64_t trade_count = 0;
  std::uint32_t threshold_ticks = 0;
  std::uint8_t direction = 2;
  std::uint8_t cause = 0;
  bool complete = true;
};

struct TickBar {
  Kline kline;
  Trade first_trade;
  PocState poc_state;
  Price poc_price;
  Qty poc_volume;
  LevelMap levels;
  std::optional<TrendReversalMeta> trend_reversal;
  std::uint64_t trade_count = 0;
  std::uint64_t last_trade_time = 0;
  std::uint64_t path_length = 0;  // saturating

  // tick_size in Price units (values below 1 count as 1).
  TickBarSummary summary(std::int64_t tick_size) const;
  // The row with the largest buy + sell (the lowest price among equals).
  void compute_poc();
};

class TickAggregator {
 public:
  // Sizes in Price units; a row step below 2 keeps raw trade prices as rows.
  // Initial trades are fed at once, without a bar limit, with the naked-POC
  // pass.
  TickAggregator(TickBarKind kind, std::int64_t row_step, std::int64_t tick_size,
                 std::span<const Trade> initial_trades, bool build_levels);

  void push_trades(std::span<const Trade> trades, std::size_t max_bars, bool mark_naked_pocs);
  // The next trade starts a new bar whatever the kind's rule says.
  void request_break() { break_pending_ = true; }

  const std::deque<TickBar>& bars() const { return bars_; }
  std::size_t segment_start() const { return segment_start_; }
  bool trimmed() const { return trimmed_; }
  const TickBarKind& kind() const { return kind_; }

 private:
  void feed(const Trade& t);
  void start_bar(const Trade& t);
  // A bar opened at `open` that takes the trade (Renko and trend-reversal
  // bars that continue from the previous close).
  void start_bar_from(Price open, const Trade& t);
  void update_bar(TickBar& bar, const Trade& t);
  void add_level(TickBar& bar, const Trade& t);
  std::uint64_t next_open_time(std::uint64_t trade_time) const;
  void feed_tick_or_volume(const Trade& t);
  void feed_range(const Trade& t);
  void feed_renko(const Trade& t);
  void feed_trend_reversal(const Trade& t);
  void complete_trend_reversal(TickBar& bar);
  void end_batch(std::size_t max_bars, bool mark_naked_pocs);
  void mark_naked_pocs();

  TickBarKind kind_;
  std::int64_t row_step_;
  std::int64_t tick_size_;
  bool build_levels_;
  bool split_by_day_;
  std::deque<TickBar> bars_;
  std::size_t segment_start_ = 0;
  bool break_pending_ = false;
  bool trimmed_ = false;
};

}  // namespace qv::domain
