// A record read failure as the adapters report it.
#pragma once

#include "base/json/error.hpp"
#include "market/adapter_error.hpp"

namespace qv::market {

// AdapterError of kind Parsing carrying the failure's display text
// ("{message} at line {line} column {column}", or the message alone).
AdapterError parse_failure_from_json_error(const json::ReadError& error);

}  // namespace qv::market
