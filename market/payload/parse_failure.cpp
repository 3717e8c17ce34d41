#include "market/payload/parse_failure.hpp"

namespace qv::market {

AdapterError parse_failure_from_json_error(const json::ReadError& error) {
  return AdapterError::parsing(error.to_string());
}

}  // namespace qv::market
