#include "domain/footprint_staleness.hpp"

#include <limits>

namespace qv::domain {

std::int64_t footprint_tick_step(const market::Ticker& ticker,
                                 const std::unordered_map<market::Ticker, market::TickerInfo>& catalog) {
  if (auto it = catalog.find(ticker); it != catalog.end()) return it->second.min_ticksize.to_price_step().units;
  const bool eth = ticker.exchange() == market::Exchange::BinanceLinear && ticker.as_str() == "ETHUSDT";
  return market::TickerInfo::make(ticker, eth ? 0.01f : 0.1f, 0.001f, std::nullopt).min_ticksize.to_price_step().units;
}

std::int64_t footprint_row_step(std::int64_t tick_step, std::uint32_t multiplier) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(tick_step, static_cast<std::int64_t>(multiplier), &out)) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

bool footprint_state_is_stale(const FootprintRequestContext& app, std::uint64_t pane_id, const market::Ticker& ticker,
                              const TickBarKind& bar_kind, market::Timeframe timeframe,
                              std::uint32_t tick_multiplier_setting, std::int32_t lookback_days, bool grouping) {
  const std::uint32_t m = app.pane_tick_multiplier(ticker, timeframe, tick_multiplier_setting);
  const std::int64_t tick_step = footprint_tick_step(ticker, app.catalog);
  const std::int64_t row_step = footprint_row_step(tick_step, m);
  auto it = app.records.find(pane_id);
  if (it == app.records.end()) return false;
  const FootprintRequestRecord& r = it->second;
  if (!(r.ticker == ticker) || !(r.bar_kind == bar_kind) || r.lookback_days != lookback_days ||
      r.tick_multiplier != m || r.row_step != row_step || r.tick_step != tick_step) {
    return true;
  }
  return grouping != r.grouping_applied;
}

}  // namespace qv::domain
