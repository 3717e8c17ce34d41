#include "domain/layouts.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::domain::Layout);
QV_JSON_RECORD(::qv::domain::Layouts);
