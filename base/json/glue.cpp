#include "base/json/glue.hpp"

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

#include <nlohmann/json.hpp>

template <>
struct qv::json::Record<qv::json::DurationOf::Parts> {
  using T = qv::json::DurationOf::Parts;
  static constexpr std::string_view name = "Duration";
  static constexpr bool deny_unknown = true;
  static constexpr auto fields = std::make_tuple(required("secs", &T::secs), required("nanos", &T::nanos));
};

QV_JSON_RECORD(::qv::json::DurationOf::Parts);

namespace qv::json {

// The object form through the record engine; the array form here, since its
// length error names the record without its element count.
bool DurationOf::read_parts(Source& s, Parts& p) {
  if (s.peek() != Kind::Array) return RecordCodec<Parts>::read(s, p);
  if (!s.begin_array()) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    bool has = false;
    if (!s.next_element(has, i == 0)) return false;
    if (!has) return s.fail(msg::invalid_length(i, "struct Duration"));
    if (!(i == 0 ? read_with<Auto>(s, p.secs) : read_with<Auto>(s, p.nanos))) return false;
  }
  bool has = false;
  if (!s.next_element(has, false)) return false;
  if (has) return fail_surplus(s, 2);
  return true;
}

}  // namespace qv::json
