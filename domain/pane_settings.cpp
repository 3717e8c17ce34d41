#include "domain/pane_settings.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::domain::TrendReversalSize);
QV_JSON_RECORD(::qv::domain::PaneSettings);
