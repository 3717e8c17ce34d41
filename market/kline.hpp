// The market layer's bar (Kline) with its volume, and its trade record.
#pragma once

#include "market/price.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::market {

// A bar's volume: a total only, or split into the buyer- and seller-aggressor
// sides. Sums saturate at the 64-bit range (a high-supply token's volume can
// exceed it in one bar); the difference uses Qty::checked_sub.
class KlineVolume {
 public:
  KlineVolume() = default;
  static KlineVolume total_only(Qty total) { return KlineVolume(false, total, Qty{}); }
  static KlineVolume split(Qty buy, Qty sell) { return KlineVolume(true, buy, sell); }

  bool is_split() const noexcept { return split_; }
  // The single value, or buy + sell.
  Qty total() const { return split_ ? first_.saturating_add(sell_) : first_; }
  // buy - sell of a split volume; 0 for a total-only one.
  Qty delta() const { return split_ ? first_.checked_sub(sell_) : Qty{}; }
  // Zero for a total-only volume.
  Qty buy() const noexcept { return split_ ? first_ : Qty{}; }
  Qty sell() const noexcept { return split_ ? sell_ : Qty{}; }

  // The volume with qty added to the total, or to the sell side (seller
  // aggressor) or buy side of a split volume.
  KlineVolume add_trade(Qty qty, bool is_sell) const;
  // The same case with zero quantities.
  KlineVolume zeroed() const { return KlineVolume(split_, Qty{}, Qty{}); }

  friend bool operator==(const KlineVolume&, const KlineVolume&) = default;

 private:
  KlineVolume(bool split, Qty first, Qty sell) : split_(split), first_(first), sell_(sell) {}
  bool split_ = false;
  Qty first_;  // the total, or the buy side
  Qty sell_;
};

struct Kline {
  std::uint64_t time = 0;  // open time, Unix ms
  Price open;
  Price high;
  Price low;
  Price close;
  KlineVolume volume;
  bool synthetic = false;

  // Folds a later bar of the same interval into this one.
  void merge(const Kline& later);

  friend bool operator==(const Kline&, const Kline&) = default;
};

// Sorts by open time (stable), keeps the first of equal open times, and fills
// gaps of one to three missing bars with synthetic copies of the previous
// close (at most 2000 fillers per call). interval_ms 0 counts as 1.
std::vector<Kline> normalize_klines(std::vector<Kline> klines, std::uint64_t interval_ms);

// One trade; is_sell: the seller was the aggressor.
struct Trade {
  std::optional<std::uint64_t> agg_trade_id;
  std::uint64_t time = 0;  // Unix ms
  Price price;
  Qty qty;
  bool is_sell = false;
  friend bool operator==(const Trade&, const Trade&) = default;
};

}  // namespace qv::market
