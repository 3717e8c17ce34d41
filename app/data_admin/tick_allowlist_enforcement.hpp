// Keeps the open workspace consistent with the tick allowlist: a kline chart
// pane that shows footprints or no-time bars on an instrument whose ticks may
// not be used is switched back to time-based candles, and the user is told
// which instruments were affected. Runs after every change of the
// data-administration settings.
#pragma once

#include "app/data_admin/tick_allowlist_check.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qv::app {

// The warning for the switched panes: the affected symbols (byte order, each
// once, joined by "、") in the text that matches the switches made; nothing
// when there are no entries.
std::optional<std::string> tick_fallback_notice(const std::vector<TickFallbackEntry>& entries);

// What the enforcement changes, supplied by the application.
class TickAllowlistEnv {
 public:
  virtual ~TickAllowlistEnv() = default;
  // Live market data is in use (not the fixture data).
  virtual bool live_market_data() = 0;
  virtual const domain::Pane* pane_root() = 0;
  virtual bool tick_allowed_for(const market::Ticker& ticker) = 0;
  virtual KlineChartMode chart_mode(const domain::PaneLeaf& leaf) = 0;
  // The pane at `path` returns to time-based bars of `timeframe`.
  virtual void switch_to_time_basis(const std::vector<std::uint8_t>& path, market::Timeframe timeframe) = 0;
  // The pane at `path` stops showing footprints (and its view state returns
  // to plain candles).
  virtual void switch_footprint_off(const std::vector<std::uint8_t>& path) = 0;
  // After the switches: drop caches of panes no longer in the tree, mark the
  // workspace changed, reconcile the live subscriptions.
  virtual void panes_changed() = 0;
  virtual void warn(std::string text) = 0;
};

// Returns the entries that were switched (empty: nothing changed or shown).
std::vector<TickFallbackEntry> enforce_tick_allowlist(TickAllowlistEnv& env);

}  // namespace qv::app
