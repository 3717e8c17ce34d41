#include "market/venues/binance/stream_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::binance::SpotDepth);
QV_JSON_RECORD(::qv::market::binance::PerpDepth);
QV_JSON_RECORD(::qv::market::binance::StreamTrade);
QV_JSON_RECORD(::qv::market::binance::StreamKline);
QV_JSON_RECORD(::qv::market::binance::StreamKlineWrap);
QV_JSON_RECORD(::qv::market::binance::StreamMiniTicker);
QV_JSON_RECORD(::qv::market::binance::StreamForceOrderInner);
QV_JSON_RECORD(::qv::market::binance::StreamForceOrder);
QV_JSON_RECORD(::qv::market::binance::StreamMarkPrice);
QV_JSON_RECORD(::qv::market::binance::CombinedMiniTicker);
QV_JSON_RECORD(::qv::market::binance::CombinedForceOrder);
QV_JSON_RECORD(::qv::market::binance::CombinedMarkPrice);
