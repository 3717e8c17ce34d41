#include "market/depth_book.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace qv::market {
namespace {

std::pair<Price, Qty> convert(const DepthLevel& level, const std::optional<SizeConversion>& conversion) {
  Qty qty = conversion ? conversion->to_qty(level.qty, level.price) : Qty::from_f64(level.qty);
  return {Price::from_f64(level.price), qty};
}

}  // namespace

void apply_depth_levels(DepthSide& side, const std::vector<DepthLevel>& levels,
                        const std::optional<SizeConversion>& conversion) {
  for (const auto& level : levels) {
    auto [price, qty] = convert(level, conversion);
    if (qty.units == 0) {
      side.erase(price);
    } else {
      side.insert_or_assign(price, qty);
    }
  }
}

DepthSide build_depth_side(const std::vector<DepthLevel>& levels, const std::optional<SizeConversion>& conversion) {
  std::vector<std::pair<Price, Qty>> pairs;
  pairs.reserve(levels.size());
  for (const auto& level : levels) pairs.push_back(convert(level, conversion));
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  DepthSide side;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Of equal prices the last one (in snapshot order) is kept.
    if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first) continue;
    side.emplace_hint(side.end(), pairs[i]);
  }
  return side;
}

DepthSide collapse_depth_side(const DepthSide& side, Power10 min_ticksize) {
  DepthSide out;
  for (const auto& [price, qty] : side) {
    // Rounding keeps the order, so equal grid prices are neighbours.
    Price grid = price.round_to_min_tick(min_ticksize);
    if (!out.empty() && std::prev(out.end())->first == grid) {
      auto& sum = std::prev(out.end())->second;
      sum = sum.saturating_add(qty);
    } else {
      out.emplace_hint(out.end(), grid, qty);
    }
  }
  return out;
}

void DepthCache::apply(DepthUpdate update, const std::optional<SizeConversion>& conversion) {
  last_update_id_ = update.update_id;
  time_ms_ = update.time_ms;
  // use_count() is a relaxed read: the fence orders the release of the last
  // other holder before our writes.
  if (book_.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    book_ = std::make_shared<DepthBook>(*book_);
  }
  if (update.kind == DepthUpdate::Kind::Diff) {
    apply_depth_levels(book_->bids, update.bids, conversion);
    apply_depth_levels(book_->asks, update.asks, conversion);
  } else {
    book_->bids = build_depth_side(update.bids, conversion);
    book_->asks = build_depth_side(update.asks, conversion);
  }
  book_->last_update_id = update.update_id;
}

}  // namespace qv::market
