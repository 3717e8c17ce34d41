#include "app/chart/chart_plot_appearance.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::app::OrderLinePlotStyle);
QV_JSON_RECORD(::qv::app::OrderLinePlotAppearance);
QV_JSON_RECORD(::qv::app::ChartPlotAppearance);
