#include "domain/order_split_query.hpp"

#include "base/text.hpp"

namespace qv::domain {

bool OrderSplitQuery::matches(const OrderSplitDetection& d) const {
  if (d.start_ms > to_ms || d.end_ms < from_ms) return false;
  if (d.score < min_score) return false;
  if (algorithm != "all") {
    const std::string_view wanted = d.algorithm == OrderSplitAlgorithm::Twap ? "twap" : "vwap";
    if (!equals_ascii_lower(algorithm, wanted)) return false;
  }
  const bool is_sell = d.aggressor_side != 0;
  if (side != "all" && !(side == "buy" && !is_sell) && !(side == "sell" && is_sell)) return false;
  if (status != "all" && !(status == "confirmed" && !d.completed) && !(status == "completed" && d.completed)) {
    return false;
  }
  return true;
}

}  // namespace qv::domain
