#include "market/signal.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::OrderFlowSignal);
