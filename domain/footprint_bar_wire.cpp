#include "domain/footprint_bar_wire.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::domain::WireLevel);
QV_JSON_RECORD(::qv::domain::SharedFootprintBar);
