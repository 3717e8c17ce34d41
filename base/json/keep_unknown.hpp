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

#include <bitset>
#include <string>
#include <string_view>
#include <utility>

namespace qv::json {

template <class T>
struct KeepUnknown {
  using RC = RecordCodec<T>;

  template <class Src>
  static bool read(Src& s, T& out) {
    Kind k = s.peek();
    if (k == Kind::Array) return RC::read(s, out);
    if (k != Kind::Object) return s.fail_type(k, RC::struct_text());
    return read_object(s, out);
  }

  // The object form only (the source is at the object).
  template <class Src>
  static bool read_object(Src& s, T& out) {
    if (!s.begin_object()) return false;
    out = T{};
    std::bitset<RC::N == 0 ? 1 : RC::N> seen;
    for (bool first = true;; first = false) {
      bool has = false;
      std::string_view key;
      if (!s.next_key(has, key, first)) return false;
      if (!has) break;
      const int idx = RC::lookup(key);
      if (idx < 0) {
        std::string name(key);
        nlohmann::json value;
        if (!read_free(s, value)) return false;
        out.unknown[name] = std::move(value);
        continue;
      }
      if (seen[static_cast<std::size_t>(idx)]) return s.fail(msg::duplicate_field(key));
      seen[static_cast<std::size_t>(idx)] = true;
      if (!RC::dispatch_read(s, out, static_cast<std::size_t>(idx), std::make_index_sequence<RC::N>{})) return false;
    }
    return RC::complete_missing(s, out, seen, std::make_index_sequence<RC::N>{});
  }

  template <class W>
  static void write(W& w, const T& v) {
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
};

}  // namespace qv::json
