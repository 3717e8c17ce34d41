// Whether the footprint data a pane last requested no longer matches what the
// pane would request now.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "domain/tick_aggregator.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"

namespace qv::domain {

// The parameters of the footprint request last served for a pane.
struct FootprintRequestRecord {
  market::Ticker ticker;
  TickBarKind bar_kind;
  std::int32_t lookback_days = 0;
  std::uint32_t tick_multiplier = 1;
  std::int64_t row_step = 0;   // tick step x multiplier, Price units
  std::int64_t tick_step = 0;  // Price units
  bool grouping_applied = false;
};

// What the staleness check reads from the application.
struct FootprintRequestContext {
  const std::unordered_map<market::Ticker, market::TickerInfo>& catalog;
  const std::unordered_map<std::uint64_t, FootprintRequestRecord>& records;
  // The pane's effective tick multiplier (from 1 to 10000) for its ticker,
  // timeframe and setting.
  std::function<std::uint32_t(const market::Ticker&, market::Timeframe, std::uint32_t)> pane_tick_multiplier;
};

// The instrument's minimum tick step in Price units: the catalog's, or 0.1
// (0.01 for BinanceLinear ETHUSDT) when the catalog does not know it.
std::int64_t footprint_tick_step(const market::Ticker& ticker,
                                 const std::unordered_map<market::Ticker, market::TickerInfo>& catalog);
// tick_step x multiplier, the largest 64-bit value when it does not fit.
std::int64_t footprint_row_step(std::int64_t tick_step, std::uint32_t multiplier);

bool footprint_state_is_stale(const FootprintRequestContext& app, std::uint64_t pane_id, const market::Ticker& ticker,
                              const TickBarKind& bar_kind, market::Timeframe timeframe,
                              std::uint32_t tick_multiplier_setting, std::int32_t lookback_days, bool grouping);

}  // namespace qv::domain
