// The connection summary of each market for the market-data notice and the
// exchange-health menu, and the chart snapshot cut-off.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "market/exchange.hpp"
#include "market/ticker.hpp"

namespace qv::domain {

// Stream codes of stream errors: 0 klines, 1 trades, 2 depth, 3 mark price,
// 4 liquidations.
std::string_view stream_word(std::uint8_t code);
// "{venue word} {market word}", e.g. "币安 合约".
std::string market_label(market::Exchange exchange);

struct RunningStream {
  market::Ticker ticker;
  std::uint8_t stream_code = 0;
};
struct StreamError {
  market::Ticker ticker;
  std::uint8_t stream_code = 0;
  std::string text;
};

struct MarketConnectionSummary {
  std::string text;
  std::string label;
  std::size_t connected = 0;
  std::vector<std::string> errors;
  std::uint8_t state = 0;  // 0 not yet, 1 connected, 2 connected with errors, 3 errors only
  market::Exchange exchange = market::Exchange::BinanceLinear;
};

std::vector<MarketConnectionSummary> market_connection_summaries(
    const std::vector<market::Exchange>& markets, const std::vector<RunningStream>& running,
    const std::vector<StreamError>& errors, const std::unordered_set<market::Ticker>* tickers_of_interest);

std::vector<RunningStream> running_streams_of_interest(const std::vector<RunningStream>& running,
                                                       const std::unordered_set<market::Ticker>& tickers);

// Shortens a time-sorted list to the entries complete at the cut-off: start +
// timeframe - 1 ms at or before it (a timeframe of 0 counts as 1 ms).
template <class Entry, class Start>
void cut_to_complete(std::vector<Entry>& entries, std::uint64_t cutoff, std::uint64_t timeframe_ms, Start start) {
  const std::uint64_t span = std::max<std::uint64_t>(timeframe_ms, 1) - 1;
  auto it = std::partition_point(entries.begin(), entries.end(), [&](const Entry& e) {
    const std::uint64_t s = start(e);
    return s <= cutoff && cutoff - s >= span;
  });
  entries.erase(it, entries.end());
}

// A pane's chart snapshot: bars and their companion records, both sorted by
// start time.
template <class Bar, class Companion>
struct PaneSnapshot {
  std::vector<Bar> bars;
  std::vector<Companion> companions;
  std::uint64_t timeframe_ms = 0;
};

template <class Bar, class Companion, class BarStart, class CompanionStart>
PaneSnapshot<Bar, Companion> pane_snapshot_until(PaneSnapshot<Bar, Companion> snapshot, std::optional<std::uint64_t> cutoff,
                                                 BarStart bar_start, CompanionStart companion_start) {
  if (!cutoff) return snapshot;
  cut_to_complete(snapshot.bars, *cutoff, snapshot.timeframe_ms, bar_start);
  cut_to_complete(snapshot.companions, *cutoff, snapshot.timeframe_ms, companion_start);
  return snapshot;
}

}  // namespace qv::domain
