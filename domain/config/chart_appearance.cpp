#include "domain/config/chart_appearance.hpp"

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

namespace qv::domain {

bool operator==(const OrderLinePlotStyle& a, const OrderLinePlotStyle& b) { return qv::json::record_equal(a, b); }
bool operator==(const OrderLinePlotAppearance& a, const OrderLinePlotAppearance& b) {
  return qv::json::record_equal(a, b);
}
bool operator==(const ChartPlotAppearance& a, const ChartPlotAppearance& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::domain

QV_JSON_RECORD(::qv::domain::OrderLinePlotStyle);
QV_JSON_RECORD(::qv::domain::OrderLinePlotAppearance);
QV_JSON_RECORD(::qv::domain::ChartPlotAppearance);
