// Finds runs of aggressor trades on one market's tape that look like a large
// parent order cut into child orders by an execution algorithm: slices at
// regular intervals (TWAP) or slices that follow the market's volume (VWAP).
// A detection is a heuristic pattern score, not proof of one participant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "market/kline.hpp"

namespace qv::domain {

struct SplitTrade {
  std::optional<std::uint64_t> agg_trade_id;
  std::uint64_t time_ms = 0;
  double price = 0;
  double qty = 0;
  bool is_sell = false;
};

// Time, then id (none first), then buy before sell, then price, then qty.
bool split_trade_less(const SplitTrade& a, const SplitTrade& b);
// Same id when both carry one, otherwise same time, side, price and qty.
bool split_trade_same(const SplitTrade& a, const SplitTrade& b);

struct SplitChildTrade {
  std::uint64_t time_ms = 0;
  double price = 0;
  double quantity = 0;
  bool operator==(const SplitChildTrade&) const = default;
};

enum class OrderSplitAlgorithm : std::uint8_t { Twap = 0, Vwap = 1 };

struct OrderSplitDetection {
  std::vector<SplitChildTrade> children;
  std::uint64_t id = 0;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  double total_quantity = 0;
  double total_notional = 0;
  double average_price = 0;
  double average_child_quantity = 0;
  double average_interval_ms = 0;
  double interval_cv = 0;
  double size_cv = 0;
  double volume_curve_fit = 0;
  std::uint32_t child_count = 0;
  OrderSplitAlgorithm algorithm = OrderSplitAlgorithm::Twap;
  std::uint8_t aggressor_side = 0;  // 0 buy, 1 sell
  bool completed = false;
  std::uint8_t score = 0;
};

class OrderSplitDetector {
 public:
  std::vector<SplitTrade> trades;
  std::vector<OrderSplitDetection> detections;
  std::uint64_t window_ms = 1'800'000;
  std::uint64_t max_trades = 6000;
  std::uint64_t min_trades = 6;
  std::uint64_t min_duration_ms = 3000;
  double size_tolerance = 0.25;
  std::uint64_t max_gap_ms = 600'000;
  std::uint64_t last_run_ms = 0;

  // Buffers the trades (any order, duplicates allowed) and, at most once per
  // 500 ms of market time, recomputes the detections.
  void update(std::span<const market::Trade> new_trades);

 private:
  void run(std::uint64_t now);
};

}  // namespace qv::domain
