// Which trade a stored tick is: the one rule by which sealing, WAL views and
// the replay of stored ticks into bars tell a repeated trade from a new one.
//
//   tick_identity(t) == tick_identity(u)   the same trade (same_trade(t, u))
//   tick_identity(t) <  tick_identity(u)   a total order for sorting and sets
//
// A tick with an exchange id is the same trade as another exactly when their
// ids are equal (a repeat may carry corrected fields). A tick without id has
// nothing but its fields: it is the same trade as another id-less tick only
// when time, price, quantity and side are all equal. A tick with an id and
// one without are never the same trade.
#pragma once

#include "storage/records.hpp"

#include <compare>
#include <cstdint>

namespace qv::storage {

// The first thing identities are ordered by: the id, or for an id-less tick
// a 31-multiplier mix of time, price, quantity and side. De-duplication
// leaves id-less trades of one millisecond in this order, so it is the order
// they have in every shard ever written; keeping it keeps shards the same
// bytes. Two different trades may share it (one price unit more and 31
// quantity units less give the same mix): it orders, it never identifies.
constexpr std::uint64_t tick_order_key(const StoredTick& t) {
  if (t.agg_trade_id != 0) return t.agg_trade_id;
  std::uint64_t k = t.time_ms * 31u + static_cast<std::uint64_t>(t.price_units);
  k = k * 31u + t.qty_units;
  return k * 31u + (t.is_sell ? 1u : 0u);
}

// Compared member by member: equal exactly when the rule above says so.
struct TickIdentity {
  std::uint64_t order_key = 0;
  std::uint64_t id = 0;  // 0: none; the fields below tell the trade
  std::uint64_t time_ms = 0;
  std::int64_t price_units = 0;
  std::uint64_t qty_units = 0;
  bool is_sell = false;
  friend constexpr auto operator<=>(const TickIdentity&, const TickIdentity&) = default;
};

// The id alone when the tick has one; otherwise its time, price, quantity and side.
constexpr TickIdentity tick_identity(const StoredTick& t) {
  if (t.agg_trade_id != 0) return TickIdentity{t.agg_trade_id, t.agg_trade_id};
  return TickIdentity{tick_order_key(t), 0, t.time_ms, t.price_units, t.qty_units, t.is_sell};
}

constexpr bool same_trade(const StoredTick& a, const StoredTick& b) { return tick_identity(a) == tick_identity(b); }

}  // namespace qv::storage
