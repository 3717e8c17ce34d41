// Test helper: the outcome of reading a JSON text or a parsed value as T, as
// one comparable text ("ok" or the failure's message without position).
#pragma once

#include "base/json/json.hpp"
#include "base/json/value.hpp"

#include <string>
#include <string_view>

namespace qv::market::testing {

template <class T, class C = json::Auto>
std::string read_outcome(std::string_view text) {
  auto r = json::read<T, C>(text);
  return r ? std::string("ok") : r.error().message;
}

// The text parsed into a free-form value first (keys sorted, the last of
// repeated keys kept), then read from that value.
template <class T, class C = json::Auto>
std::string value_outcome(std::string_view text) {
  auto tree = json::read<nlohmann::json>(text);
  if (!tree) return "unparsable: " + tree.error().message;
  auto r = json::read_value<T, C>(std::move(*tree));
  return r ? std::string("ok") : r.error().message;
}

}  // namespace qv::market::testing
