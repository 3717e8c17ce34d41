#include "app/data_admin/tick_allowlist_check.hpp"

#include <variant>

namespace qv::app {

KlineChartMode kline_chart_mode(const domain::PaneLeaf& leaf) {
  KlineChartMode mode;
  if (leaf.kind != domain::PaneKind::KlineChart) return mode;
  mode.footprint = leaf.shows_footprint();
  const auto& basis = leaf.settings.selected_basis;
  mode.no_time = basis.has_value() && !std::holds_alternative<market::Timeframe>(*basis);
  return mode;
}

market::Timeframe fallback_timeframe(const domain::PaneLeaf& leaf) {
  return leaf.first_kline_timeframe().value_or(market::Timeframe::M15);
}

}  // namespace qv::app
