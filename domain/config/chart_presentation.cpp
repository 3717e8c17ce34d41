#include "domain/config/chart_presentation.hpp"

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

namespace qv::domain {

bool operator==(const ChartPresentation& a, const ChartPresentation& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::domain

QV_JSON_RECORD(::qv::domain::ChartPresentation);
