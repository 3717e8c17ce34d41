#include "market/venues/binance/rest_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::binance::FetchedKline);
QV_JSON_RECORD(::qv::market::binance::DeTrade);
QV_JSON_RECORD(::qv::market::binance::DeFundingRate);
QV_JSON_RECORD(::qv::market::binance::DeOpenInterest);
QV_JSON_RECORD(::qv::market::binance::DeLongShortRatio);
QV_JSON_RECORD(::qv::market::binance::DeCurrentOpenInterest);
QV_JSON_RECORD(::qv::market::binance::FetchedSpotDepth);
QV_JSON_RECORD(::qv::market::binance::FetchedPerpDepth);
