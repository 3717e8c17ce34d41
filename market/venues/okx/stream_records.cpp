#include "market/venues/okx/stream_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::okx::StreamTrade);
