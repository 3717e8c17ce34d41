// Records that keep the keys they do not know: a record type with a member
// `nlohmann::json unknown` (an object) declares
//
//   template <> struct qv::json::Codec<T> : qv::json::KeepUnknown<T> {};
//
// after its Record<T>. It reads like the record (object and array form, the
// same key rules: a known key twice fails, the first missing required key
// fails), and every member whose key the record does not know is kept in
// `unknown` with its value (the last of a repeated unknown key wins). Writing
// emits the record's keys, then the kept ones in ascending key order.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/record.hpp"
#include "base/json/value_source.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace qv::json {

template <class T>
struct KeepUnknown {
  using RC = RecordCodec<T>;

  static bool read(Source& s, T& out) {
    Kind k = s.peek();
    if (k == Kind::Array) return RC::read(s, out);
    if (k != Kind::Object) return s.fail_type(k, RC::struct_text());
    return read_object(s, out);
  }

  // The object form only (the source is at the object).
  static bool read_object(Source& s, T& out) {
    if (!s.begin_object()) return false;
    out = T{};
    static constexpr detail::UnknownKeys keep{&take};
    return record::read_members(s, &out, record_table<T>(), true, nullptr, &keep);
  }

  static void write(Writer& w, const T& v) {
    w.begin_object();
    RC::write_members(w, v);
    if (v.unknown.is_object()) {
      for (const auto& [key, value] : v.unknown.items()) {
        w.key(key);
        write_free(w, value);
      }
    }
    w.end_object();
  }

 private:
  static bool take(Source& s, std::string_view key, void* record) {
    std::string name(key);
    nlohmann::json value;
    if (!read_free(s, value)) return false;
    static_cast<T*>(record)->unknown[name] = std::move(value);
    return true;
  }
};

}  // namespace qv::json
