// The members of Stored<T> (stored.hpp): included by the one .cpp that
// instantiates them for T.
#pragma once

#include "base/json/record.hpp"
#include "base/json/equal.hpp"
#include "base/json/stored.hpp"
#include "base/json/value.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"

#include <nlohmann/json.hpp>

namespace qv::json {

template <class T>
Stored<T> Stored<T>::restore(const nlohmann::json& stored, std::string_view path) {
  auto read = read_value<T>(stored);
  if (read) return Stored(std::move(*read));
  std::string_view name = "value";
  if constexpr (IsRecord<T>) name = Record<T>::name;
  QV_LOG_WARN(log_target::kBaseJson, "{}: the stored {} cannot be read and is kept as stored: {}", path, name,
              read.error().to_string());
  Stored out;
  out.value_.reset();
  out.kept_ = std::make_shared<const nlohmann::json>(stored);
  return out;
}

template <class T>
nlohmann::json Stored<T>::to_value() const {
  if (value_) return json::to_value(*value_);
  return *kept_;
}

template <class T>
bool Stored<T>::operator==(const Stored& o) const {
  if (value_.has_value() != o.value_.has_value()) return false;
  if (value_) return *value_ == *o.value_;
  return value_equal(*kept_, *o.kept_);
}

template <class T>
bool Codec<Stored<T>>::read(Source& s, Stored<T>& out) {
  OwnedValue value;
  if (!read_free(s, value.get())) return false;
  std::string_view path = "value";
  if constexpr (IsRecord<T>) path = Record<T>::name;
  out = Stored<T>::restore(value.get(), path);
  return true;
}

template <class T>
void Codec<Stored<T>>::write(Writer& w, const Stored<T>& v) {
  write_free(w, v.to_value());
}

}  // namespace qv::json

// Instantiates Stored<T> and its codec (at global scope, in the .cpp of T).
#define QV_JSON_STORED(...)                         \
  template class ::qv::json::Stored<__VA_ARGS__>; \
  template struct ::qv::json::Codec<::qv::json::Stored<__VA_ARGS__>>
