// Decoding of REST response bodies into records, telling an empty body, a
// markup page and JSON of the wrong shape apart. Decimal numbers sent as JSON
// strings are read with the json::FloatText codec (json::read_value<double,
// json::FloatText> for already parsed values).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "market/adapter_error.hpp"
#include "market/exchange.hpp"

namespace qv::market::http {

namespace detail {
// Logs and returns the failure for an empty or markup body; nullopt when the
// body should be read as JSON.
std::optional<AdapterError> reject_non_json(std::string_view url, std::string_view body);
AdapterError json_failure(std::string_view url, std::string_view body, const json::ReadError& error);
}  // namespace detail

// The body as one T, or AdapterError::Parsing with the logged message.
template <class T, class C = json::Auto>
std::expected<T, AdapterError> decode_json_body(std::string_view url, std::string_view body) {
  if (auto rejected = detail::reject_non_json(url, body)) return std::unexpected(std::move(*rejected));
  auto value = json::read<T, C>(body);
  if (!value) return std::unexpected(detail::json_failure(url, body, value.error()));
  return std::move(*value);
}

// True when the symbol may become a Ticker (letters, digits, "-", "_");
// otherwise logs "Unsupported ticker" when `warn` is set.
bool log_unsupported_ticker(Exchange exchange, std::string_view symbol, bool warn);

}  // namespace qv::market::http
