// Which live streams the panes of a workspace tab need, and keeping the
// order-book history bookkeeping to the instruments still wanted.
#pragma once

#include "domain/pane_tree.hpp"
#include "domain/stream_demand.hpp"
#include "market/ticker.hpp"

#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv::app {

// Appends the streams of every leaf, depth first and first subtree first,
// each leaf's streams in order; a depth-and-trades stream gives its depth
// stream followed by a trades stream of the same instrument. The starter pane
// has no streams.
void collect_pane_streams(const domain::Pane& node, std::vector<domain::StreamSpec>& out);

using TickerSet = std::unordered_set<market::Ticker>;

namespace detail {
inline const market::Ticker& ticker_of_key(const market::Ticker& t) { return t; }
template <class Rest>
const market::Ticker& ticker_of_key(const std::pair<market::Ticker, Rest>& k) {
  return k.first;
}

// Keeps the entries of a set or map whose key's instrument is wanted.
template <class Table>
void retain_wanted(Table& table, const TickerSet& wanted) {
  std::erase_if(table, [&](const auto& entry) {
    if constexpr (requires { typename Table::mapped_type; }) {
      return !wanted.contains(ticker_of_key(entry.first));
    } else {
      return !wanted.contains(ticker_of_key(entry));
    }
  });
}
}  // namespace detail

// Trims the order-book history bookkeeping to the instruments of `wanted`:
// every given set and map (keyed by Ticker, or by a pair led by a Ticker)
// keeps only the entries of wanted instruments. Then `wanted_now` becomes
// `wanted`; returns the instruments it did not hold before (their order-book
// history is requested next).
template <class... Tables>
std::vector<market::Ticker> reconcile_wanted_tickers(TickerSet& wanted_now, TickerSet wanted, Tables&... tables) {
  (detail::retain_wanted(tables, wanted), ...);
  std::vector<market::Ticker> added;
  for (const auto& t : wanted) {
    if (!wanted_now.contains(t)) added.push_back(t);
  }
  wanted_now = std::move(wanted);
  return added;
}

}  // namespace qv::app
