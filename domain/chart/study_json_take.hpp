// Small lenient takers shared by the chart configuration readers: each sets
// its field only when the key holds a value of the expected form, and keeps
// it otherwise. Counts saturate at the field's limit.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "domain/chart/chart_config_json.hpp"
#include "domain/config/json_lookup.hpp"

namespace qv::domain::study_json {

inline void take_flag(const LookupFields& f, std::string_view key, bool& out) {
  if (auto v = f.boolean(key)) out = *v;
}
inline void take_u32(const LookupFields& f, std::string_view key, std::uint32_t& out) {
  if (auto v = f.unsigned_integer(key)) out = saturate_u32(*v);
}
inline void take_u64(const LookupFields& f, std::string_view key, std::uint64_t& out) {
  if (auto v = f.unsigned_integer(key)) out = *v;
}
inline void take_f32(const LookupFields& f, std::string_view key, float& out) {
  if (auto v = f.f32(key)) out = *v;
}
inline void take_color(const LookupFields& f, std::string_view key, Rgba& out) {
  if (auto v = f.color(key)) out = *v;
}
inline void take_style(const LookupFields& f, std::string_view key, LineStyle& out) {
  if (auto v = parse_line_style(f.find(key))) out = *v;
}

// An enumeration's text as a JSON string.
template <class E, std::size_t N>
nlohmann::json text_json(E value, const std::array<std::string_view, N>& texts) {
  return nlohmann::json(std::string(enum_text(value, texts)));
}

}  // namespace qv::domain::study_json
