#include "app/chart/presentation_items.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::app::PresentationIndicator);
QV_JSON_RECORD(::qv::app::PresentationRateSettings);
QV_JSON_RECORD(::qv::app::PresentationDepthSettings);
QV_JSON_RECORD(::qv::app::PresentationSubplot);
