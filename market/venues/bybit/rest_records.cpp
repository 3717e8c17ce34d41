#include "market/venues/bybit/rest_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::bybit::ApiResult);
QV_JSON_RECORD(::qv::market::bybit::ApiResponse);
