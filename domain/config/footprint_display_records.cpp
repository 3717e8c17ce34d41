// The display sections of the footprint settings: cells, header, bar
// summary, colours, candles and the price marker.
#include "domain/config/footprint_settings.hpp"

#include "base/json/record_table.hpp"

QV_JSON_RECORD(::qv::domain::FootprintPriceMarker);
QV_JSON_RECORD(::qv::domain::FootprintDisplay);
QV_JSON_RECORD(::qv::domain::FootprintHeader);
QV_JSON_RECORD(::qv::domain::FootprintBarSummaryCfg);
QV_JSON_RECORD(::qv::domain::FootprintColors);
QV_JSON_RECORD(::qv::domain::FootprintCandles);
