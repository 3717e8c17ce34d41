// Equality of records from their declaration: every declared member
// compared, floats so that NaN equals NaN (a NaN must never make a record
// "changed" on every comparison), free-form values type-strictly (1 is not
// 1.0, as their written texts differ).
//
//   bool BookPersist::operator==(const BookPersist& o) const { return json::record_equal(*this, o); }
//
// Members the record does not declare are not compared.
#pragma once

#include "base/json/record.hpp"
#include "base/numbers.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::json {

// Same kind and same value at every depth: 1 (integer) differs from 1.0,
// NaN equals NaN.
bool strict_equal(const nlohmann::json& a, const nlohmann::json& b);

template <class V>
bool value_equal(const V& a, const V& b) {
  if constexpr (std::is_floating_point_v<V>) {
    return nan_equal(a, b);
  } else if constexpr (std::is_same_v<V, nlohmann::json>) {
    return strict_equal(a, b);
  } else if constexpr (detail::IsStdOptional<V>::value) {
    return a.has_value() == b.has_value() && (!a || value_equal(*a, *b));
  } else if constexpr (requires { typename V::value_type; a.size(); a.begin(); } && !std::is_convertible_v<V, std::string_view>) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j) {
      if constexpr (requires { i->first; i->second; }) {
        if (!(i->first == j->first) || !value_equal(i->second, j->second)) return false;
      } else {
        if (!value_equal(*i, *j)) return false;
      }
    }
    return true;
  } else if constexpr (requires { std::tuple_size<V>::value; }) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (value_equal(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::make_index_sequence<std::tuple_size_v<V>>{});
  } else {
    return a == b;
  }
}

template <IsRecord T>
bool record_equal(const T& a, const T& b) {
  return std::apply([&](const auto&... f) { return (value_equal(a.*(f.member), b.*(f.member)) && ...); },
                    Record<T>::fields);
}

}  // namespace qv::json
