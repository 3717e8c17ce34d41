#include "market/venues/lighter/stream_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::lighter::LighterLevel);
QV_JSON_RECORD(::qv::market::lighter::LighterOrderBook);
QV_JSON_RECORD(::qv::market::lighter::DepthMessage);
QV_JSON_RECORD(::qv::market::lighter::LighterTrade);
QV_JSON_RECORD(::qv::market::lighter::TradeMessage);
QV_JSON_RECORD(::qv::market::lighter::LighterMarketStats);
QV_JSON_RECORD(::qv::market::lighter::MarketStatsMessage);
QV_JSON_RECORD(::qv::market::lighter::LighterCandle);
QV_JSON_RECORD(::qv::market::lighter::CandleMessage);
