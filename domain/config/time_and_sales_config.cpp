#include "domain/config/time_and_sales_config.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::domain::time_and_sales::Config);
