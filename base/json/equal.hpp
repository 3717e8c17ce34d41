// Equality of records as settings need it: floats compare with NaN equal to
// NaN (a NaN must never make a record "changed" on every comparison), and
// free-form values compare type-strictly (the integer 1 is not the float 1.0,
// which nlohmann's == takes as equal).
//
//   bool operator==(const ChartPresentation& a, const ChartPresentation& b) {
//     return qv::json::record_equal(a, b);   // in the record's .cpp
//   }
//
// record_equal compares the fields its Record<T> declares, each by
// field_equal: floats by nan_equal, free-form values by value_equal, nested
// records by their fields, optionals and sequences element by element,
// pairs and tuples element by element, anything else by ==. Members outside the field list take no part.
#pragma once

#include "base/json/record.hpp"
#include "base/numbers.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv::json {

// Type-strict equality of free-form values: numbers of the float kind equal
// only floats (NaN equal to NaN), integers only integers (of either sign
// kind, by value); arrays and objects element by element.
bool value_equal(const nlohmann::json& a, const nlohmann::json& b) noexcept;

template <class T>
bool field_equal(const T& a, const T& b);

template <IsRecord T>
bool record_equal(const T& a, const T& b) {
  return std::apply([&](const auto&... f) { return (field_equal(a.*(f.member), b.*(f.member)) && ...); },
                    Record<T>::fields);
}

namespace detail {
template <class T>
concept Sequence = requires(const T& t) {
  std::size(t);
  std::begin(t);
} && !std::is_same_v<T, std::string>;
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; } && !Sequence<T>;
}  // namespace detail

template <class T>
bool field_equal(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return nan_equal(a, b);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value_equal(a, b);
  } else if constexpr (IsRecord<T>) {
    return record_equal(a, b);
  } else if constexpr (detail::IsStdOptional<T>::value) {
    return a.has_value() == b.has_value() && (!a || field_equal(*a, *b));
  } else if constexpr (detail::TupleLike<T>) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (field_equal(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (detail::Sequence<T>) {
    if (std::size(a) != std::size(b)) return false;
    auto i = std::begin(b);
    for (const auto& x : a) {
      if (!field_equal<std::remove_cvref_t<decltype(x)>>(x, *i)) return false;
      ++i;
    }
    return true;
  } else {
    return a == b;
  }
}

}  // namespace qv::json
