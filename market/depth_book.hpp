// The local order book of one depth stream, shared copy-on-write with its
// consumers.
//
// DepthCache::apply turns an exchange's levels (64-bit floats) into Price and
// Qty and applies a snapshot or a diff. The book keeps the exchange's own
// price precision (the price times 10^11, rounded); where a consumer groups
// the book on a coarser tick grid, collapse_depth_side sums the sizes that
// meet on one grid price. A published book never changes: while any consumer
// holds it, the next update goes to a copy.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "market/depth_order.hpp"
#include "market/price.hpp"
#include "market/size_conversion.hpp"

namespace qv::market {

// One price level as an exchange payload gives it (venue units, unconverted).
using DepthLevel = DepthOrder;

using DepthSide = std::map<Price, Qty>;  // ascending by price

struct DepthBook {
  DepthSide bids;
  DepthSide asks;
  std::uint64_t last_update_id = 0;
  // At least one bid and one ask.
  bool is_complete() const { return !bids.empty() && !asks.empty(); }
  friend bool operator==(const DepthBook&, const DepthBook&) = default;
};

struct DepthUpdate {
  enum class Kind : std::uint8_t { Diff, Snapshot };
  Kind kind = Kind::Diff;
  std::vector<DepthLevel> bids;  // in exchange order
  std::vector<DepthLevel> asks;
  std::uint64_t update_id = 0;
  std::uint64_t time_ms = 0;
};

// The level changes of a diff, in list order: a size of 0 units removes the
// price (if present), any other size inserts or replaces it.
void apply_depth_levels(DepthSide& side, const std::vector<DepthLevel>& levels,
                        const std::optional<SizeConversion>& conversion);
// One side of a snapshot: every level converted (zero sizes kept as entries),
// the last occurrence of a price winning; built in one bulk pass.
DepthSide build_depth_side(const std::vector<DepthLevel>& levels, const std::optional<SizeConversion>& conversion);
// The side on the grid of `min_ticksize`: prices rounded half away from zero
// to the tick, the sizes that meet on one grid price summed (saturating).
DepthSide collapse_depth_side(const DepthSide& side, Power10 min_ticksize);

class DepthCache {
 public:
  // Applies a diff or replaces both sides with a snapshot; never fails. No
  // continuity check happens here: the caller decides whether it fits.
  void apply(DepthUpdate update, const std::optional<SizeConversion>& conversion);

  // The current book, to hand to consumers.
  std::shared_ptr<const DepthBook> book() const { return book_; }
  std::uint64_t last_update_id() const { return last_update_id_; }
  std::uint64_t time_ms() const { return time_ms_; }

 private:
  std::shared_ptr<DepthBook> book_ = std::make_shared<DepthBook>();
  std::uint64_t last_update_id_ = 0;
  std::uint64_t time_ms_ = 0;
};

}  // namespace qv::market

namespace qv::market {

struct TickerInfo;

// Where a depth stream reports its applied book changes (the order-book change
// publisher plugs in here): every snapshot and every applied diff, and a reset
// whenever the stream's synchronisation starts over.
class BookChangeSink {
 public:
  virtual ~BookChangeSink() = default;
  virtual void reset() = 0;
  virtual void on_snapshot(const TickerInfo& info, const std::vector<DepthLevel>& bids,
                           const std::vector<DepthLevel>& asks) = 0;
  virtual void on_diff(const TickerInfo& info, const std::vector<DepthLevel>& bids,
                       const std::vector<DepthLevel>& asks) = 0;
};

}  // namespace qv::market
