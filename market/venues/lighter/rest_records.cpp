#include "market/venues/lighter/rest_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::lighter::MarketConfig);
QV_JSON_RECORD(::qv::market::lighter::OrderBookDetail);
QV_JSON_RECORD(::qv::market::lighter::ApiResponse);
