#include "app/chart/chart_presentation.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::app::ChartPresentation);
