// The filter of the agent query for order splits: which of the detector's
// detections fall in a time window and match a minimum score, an algorithm,
// a side and a status. Applied lazily over the detector's list, in order.
//
//   OrderSplitQuery q{from, to, 70, "TWAP", "buy", "all"};
//   for (const OrderSplitDetection& d : order_split_matches(detector.detections, q)) report(d);
#pragma once

#include <cstdint>
#include <ranges>
#include <span>
#include <string_view>

#include "domain/order_split.hpp"

namespace qv::domain {

// The query's arguments, already checked by the caller (the texts are views
// of its own).
struct OrderSplitQuery {
  std::uint64_t from_ms = 0;
  std::uint64_t to_ms = 0;
  std::uint64_t min_score = 0;
  std::string_view algorithm;  // "all", or "twap"/"vwap" in any letter case
  std::string_view side;       // "all", "buy", "sell"
  std::string_view status;     // "all", "confirmed" (not completed), "completed"

  // Overlaps [from_ms, to_ms] (ends included), scores at least min_score,
  // and matches the three texts; any other text matches nothing.
  bool matches(const OrderSplitDetection& d) const;
};

inline auto order_split_matches(std::span<const OrderSplitDetection> detections, const OrderSplitQuery& query) {
  return detections | std::views::filter([&query](const OrderSplitDetection& d) { return query.matches(d); });
}

}  // namespace qv::domain
