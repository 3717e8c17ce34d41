#include "market/venues/hyperliquid/records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidTrade);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidLevel);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidDepth);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidAssetContext);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidAssetInfo);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidSpotPair);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidSpotMeta);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidKline);
QV_JSON_RECORD(::qv::market::hyperliquid::HyperliquidStreamKline);
