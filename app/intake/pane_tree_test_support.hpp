// Test support: small pane trees of kline charts and other panes.
#pragma once

#include "domain/pane_tree.hpp"
#include "market/persist_stream.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace qv::app::pane_testing {

inline const market::Ticker kBtc("BTCUSDT", market::Exchange::BinanceLinear);
inline const market::Ticker kEth("ETHUSDT", market::Exchange::BinanceLinear);

inline domain::Pane leaf(domain::PaneKind kind, std::uint64_t id, std::vector<market::PersistStreamKind> streams) {
  return domain::Pane::leaf(domain::PaneLeaf{kind, std::move(streams), {id}});
}
inline market::PersistStreamKind kline(const market::Ticker& t, market::Timeframe tf) {
  return {market::PersistKline{t, tf}};
}
inline market::PersistStreamKind trades(const market::Ticker& t) { return {market::PersistTrades{t}}; }
inline domain::Pane split(domain::Pane a, domain::Pane b) {
  return domain::Pane::split(domain::Axis::Vertical, 0.5f, std::move(a), std::move(b));
}

}  // namespace qv::app::pane_testing
