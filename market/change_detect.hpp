// Equality rules by which a record that changed is told from one that did
// not: floats by IEEE comparison (a NaN equals nothing, itself included),
// optionals by presence then value, parsed JSON values strictly by kind.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace qv::market {

inline bool float_equal(double a, double b) noexcept { return a == b; }

inline bool optional_float_equal(const std::optional<double>& a, const std::optional<double>& b) noexcept {
  if (a.has_value() != b.has_value()) return false;
  return !a || float_equal(*a, *b);
}

// Same kind and value: an integer never equals a float (1 is not 1.0), floats
// compare by IEEE rules, texts byte for byte, arrays in order, objects by
// their key and value pairs. Signed and unsigned integers are one kind.
bool json_values_equal(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace qv::market
