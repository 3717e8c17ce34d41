// Records and parsed values (nlohmann::json): the same declarations and rules
// as the text reader, with these differences: object members are visited in
// ascending key order, keys are unique (no duplicate errors), errors carry no
// position. Includes the full nlohmann header: include it only where parsed
// values are used.
#pragma once

#include "base/json/json.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <utility>

namespace qv::json {

template <class T, class C = Auto>
std::expected<T, ReadError> read_value(const nlohmann::json& value) {
  ValueSource s(value);
  std::expected<T, ReadError> out{std::in_place};
  if (!read_with<C>(s, *out)) return std::unexpected(s.take_error());
  return out;
}

// Consumes the value: strings are moved out of it.
template <class T, class C = Auto>
std::expected<T, ReadError> read_value(nlohmann::json&& value) {
  ValueSource s(value, true);
  std::expected<T, ReadError> out{std::in_place};
  if (!read_with<C>(s, *out)) return std::unexpected(s.take_error());
  return out;
}

// The parsed value of v (what reading write(v) with nlohmann would give, but
// f32 values hold the double of their own shortest text).
template <class C = Auto, class T>
nlohmann::json to_value(const T& v) {
  nlohmann::json out;
  ValueWriter w(out);
  write_with<C>(w, v);
  return out;
}

}  // namespace qv::json
