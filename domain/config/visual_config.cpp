#include "domain/config/visual_config.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::domain::heatmap::Config);
QV_JSON_RECORD(::qv::domain::ladder::Config);
QV_JSON_RECORD(::qv::domain::comparison::Config);
