#include "market/venues/bybit/stream_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::bybit::StreamDepth);
QV_JSON_RECORD(::qv::market::bybit::StreamTrade);
QV_JSON_RECORD(::qv::market::bybit::StreamKline);
