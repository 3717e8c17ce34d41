#include "base/json/equal.hpp"

#include <nlohmann/json.hpp>

namespace qv::json {

bool value_equal(const nlohmann::json& a, const nlohmann::json& b) noexcept {
  using V = nlohmann::json::value_t;
  const bool a_float = a.type() == V::number_float;
  const bool b_float = b.type() == V::number_float;
  if (a_float || b_float) return a_float && b_float && nan_equal(a.get<double>(), b.get<double>());
  if (a.is_number() && b.is_number()) {
    // Integers of either sign kind, by value (nlohmann's == takes -1 and
    // 18446744073709551615 as equal).
    const bool a_neg = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
    const bool b_neg = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
    if (a_neg != b_neg) return false;
    return a_neg ? a.get<std::int64_t>() == b.get<std::int64_t>() : a.get<std::uint64_t>() == b.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!value_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j) {
      if (i.key() != j.key() || !value_equal(*i, *j)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace qv::json
