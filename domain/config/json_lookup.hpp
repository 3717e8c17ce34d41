// Lenient lookups in parsed JSON values, for the readers that never fail
// (the remembered drawing settings, saved chart drawings): a key is looked up
// only in an object, and a value counts only in its expected form; anything
// else is nothing, and the caller keeps its default.
//
//   LookupFields f(value);                      // value: any JSON
//   if (auto w = f.unsigned_integer("id")) ...  // non-negative integers only
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/numbers.hpp"
#include "domain/drawing_tools.hpp"

namespace qv::domain {

// A JSON integer that is not negative (parsed text gives unsigned numbers,
// values built in code may hold signed ones).
inline std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Saturating narrowing of a lenient count (never the low bits).
inline std::uint32_t saturate_u32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// A colour from an array of exactly four non-negative integers, each
// saturating at 255; nothing for anything else.
inline std::optional<Rgba> color_from_json_array(const nlohmann::json* value) {
  if (!value || !value->is_array() || value->size() != 4) return std::nullopt;
  Rgba out{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto e = non_negative_integer((*value)[i]);
    if (!e) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(*e, 255));
  }
  return out;
}

// The values of one JSON object, each only when it has the expected form.
class LookupFields {
 public:
  explicit LookupFields(const nlohmann::json& value) : obj_(value.is_object() ? &value : nullptr) {}

  const nlohmann::json* find(std::string_view key) const {
    if (obj_ == nullptr) return nullptr;
    auto it = obj_->find(key);
    return it == obj_->end() ? nullptr : &*it;
  }
  std::optional<bool> boolean(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
  }
  std::optional<double> number(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
  }
  // Any number narrowed to f32; nothing when that is not finite (beyond the
  // f32 range), so a lenient read never stores an infinity.
  std::optional<float> f32(std::string_view key) const {
    auto v = number(key);
    if (!v) return std::nullopt;
    const float f = narrow_to_f32(*v);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
  }
  std::optional<std::uint64_t> unsigned_integer(std::string_view key) const {
    const nlohmann::json* v = find(key);
    return v ? non_negative_integer(*v) : std::nullopt;
  }
  std::optional<Rgba> color(std::string_view key) const { return color_from_json_array(find(key)); }
  // An enumeration by its exact text.
  template <class E, std::size_t N>
  std::optional<E> choice(std::string_view key, const std::array<std::string_view, N>& texts) const {
    const nlohmann::json* v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    const auto& s = v->get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (texts[i] == s) return static_cast<E>(i);
    }
    return std::nullopt;
  }
  bool text_is(std::string_view key, std::string_view want) const {
    const nlohmann::json* v = find(key);
    return v && v->is_string() && v->get_ref<const std::string&>() == want;
  }

 private:
  const nlohmann::json* obj_;
};

}  // namespace qv::domain
