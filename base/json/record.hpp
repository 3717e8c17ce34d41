// Records: one declaration (Record<T>) drives the reader of both sources and
// both forms (object and array) and every writer. See json.hpp for the
// declaration form and its example.
//
// Field policies:
//   required(key, &T::m)                 missing key: "missing field `key`";
//                                        missing array element: "invalid length
//                                        {index}, expected struct T with N elements"
//   defaulted(key, &T::m)                missing: the value of m in T{} (the
//                                        member initializer)
//   defaulted(key, &T::m, v)             missing: v (a value, or a function
//                                        called for each use: +[] { return ...; })
//   omitted_at_default(key, &T::m)       read as defaulted(key, &T::m); written
//                                        only when m differs from its initializer
//                                        value (an optional that is none, a JSON
//                                        value that is null: the key is left out)
//   optional(key, &T::m)                 m is std::optional: null, a missing key
//                                        or a missing element give none
//   nullable(key, &T::m)                 m is std::optional: null or a missing
//                                        key give none; a missing array element
//                                        is a length error
//   tolerant(key, &T::m, fallback)       read strictly from a whole value (from
//                                        text: parsed into a value first; a
//                                        syntax error still fails); any other
//                                        failure gives the fallback, all or
//                                        nothing, and the fallback taken is
//                                        logged as a warning ("Record.key").
//                                        The key is required.
//   tolerant_defaulted(key, &T::m, fb)   the same, and a missing key or element
//                                        gives the fallback as well
// Each takes the field's codec as an optional first template argument:
// required<FloatText>("p", &Trade::price).
//
// Writing: every key in declaration order; none as null. A non-finite value
// of a defaulted or tolerant float field is
// written as the field's default / fallback, logged once per field; other
// non-finite floats as the writer says (writer.hpp).
#pragma once

#include "base/json/codec.hpp"
#include "base/json/lenient.hpp"

#include <bitset>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv::json {

// Specialize for each record type:
//   static constexpr std::string_view name;   // "struct {name}" in errors
//   static constexpr auto fields = std::make_tuple(required(...), ...);
template <class T>
struct Record {};

template <class T>
concept IsRecord = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields;
};

namespace policy {
struct Required {};
struct KeepInitializer {};
struct OmitAtInitializer {};
template <class D>
struct Defaulted {
  D value;
};
struct Optional {};
struct Nullable {};
template <class F, bool MissingGivesFallback>
struct Tolerant {
  F fallback;
};
}  // namespace policy

template <class C, class O, class M, class P>
struct Field {
  using codec = C;
  using owner = O;
  using member_type = M;
  using policy_type = P;
  std::string_view key;
  M O::*member;
  P policy;
};

template <class C = Auto, class O, class M>
constexpr auto required(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Required>{key, member, {}};
}

template <class C = Auto, class O, class M>
constexpr auto defaulted(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Defaulted<policy::KeepInitializer>>{key, member, {{}}};
}

template <class C = Auto, class O, class M, class D>
constexpr auto defaulted(std::string_view key, M O::*member, D value) {
  return Field<C, O, M, policy::Defaulted<D>>{key, member, {value}};
}

template <class C = Auto, class O, class M>
constexpr auto omitted_at_default(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Defaulted<policy::OmitAtInitializer>>{key, member, {{}}};
}

namespace detail {
template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class C = Auto, class O, class M>
constexpr auto optional(std::string_view key, M O::*member) {
  static_assert(detail::IsStdOptional<M>::value, "optional fields hold a std::optional");
  return Field<C, O, M, policy::Optional>{key, member, {}};
}

template <class C = Auto, class O, class M>
constexpr auto nullable(std::string_view key, M O::*member) {
  static_assert(detail::IsStdOptional<M>::value, "nullable fields hold a std::optional");
  return Field<C, O, M, policy::Nullable>{key, member, {}};
}

template <class C = Auto, class O, class M, class F>
constexpr auto tolerant(std::string_view key, M O::*member, F fallback) {
  return Field<C, O, M, policy::Tolerant<F, false>>{key, member, {fallback}};
}

template <class C = Auto, class O, class M, class F>
constexpr auto tolerant_defaulted(std::string_view key, M O::*member, F fallback) {
  return Field<C, O, M, policy::Tolerant<F, true>>{key, member, {fallback}};
}

namespace detail {

template <class P>
struct PolicyTraits {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = false;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Required> {
  static constexpr bool kRequiredKey = true;
  static constexpr bool kRequiredElement = true;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Optional> {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = false;
  static constexpr bool kOptional = true;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Nullable> {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = true;
  static constexpr bool kOptional = true;
  static constexpr bool kTolerant = false;
};
template <class F, bool Missing>
struct PolicyTraits<policy::Tolerant<F, Missing>> {
  static constexpr bool kRequiredKey = !Missing;
  static constexpr bool kRequiredElement = !Missing;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = true;
};

}  // namespace detail

// --- the record table --------------------------------------------------------------
//
// A record's declaration becomes data: one entry per field (key, where the
// member lies, how it behaves when missing, and the functions that read and
// write its value), read and written by one engine compiled in record.cpp.
// The table of T is built by record_table<T>(), defined in record_table.hpp
// and compiled in ONE .cpp per record:
//
//   // footprint_settings.cpp
//   #include "base/json/record_table.hpp"
//   QV_JSON_RECORD(qv::domain::FootprintSettings);   // at global scope
//
// Everywhere else record_table<T>() is only declared, so reading or writing
// a record costs its callers one call. A record without its QV_JSON_RECORD
// line fails to link.

struct FieldEntry {
  enum Flag : std::uint8_t {
    kRequiredKey = 1,      // a missing key fails ("missing field")
    kRequiredElement = 2,  // a missing array element fails ("invalid length")
    kOmitAtDefault = 4,    // not written while at_default(member)
    kPlainKey = 8,         // the key needs no escaping (is_plain_text)
  };
  std::string_view key;
  std::uint64_t packed = 0;  // the key's first 8 bytes, for the dispatch
  std::size_t offset = 0;    // of the member in the record
  std::uint8_t flags = 0;
  bool (*read)(Source& s, void* member) = nullptr;
  void (*write)(Writer& w, const void* member) = nullptr;
  // A missing field: null keeps the member as T{} holds it.
  void (*set_default)(void* member) = nullptr;
  bool (*at_default)(const void* member) = nullptr;
};

struct RecordTable {
  std::string_view name;  // "struct {name}" in errors
  const FieldEntry* fields = nullptr;
  std::size_t count = 0;
  bool deny_unknown = false;          // unknown keys fail ("unknown field")
  std::string_view surplus_message;   // a surplus array element fails with it (empty: the length error)
  void (*reset)(void* record) = nullptr;  // *record = T{}
};

// Defined in record_table.hpp; instantiated by QV_JSON_RECORD.
template <class T>
const RecordTable& record_table();

namespace detail {

// Keys of up to 8 bytes packed into one integer (little-endian, zero-filled),
// so that the key dispatch compares the length and then one integer.
constexpr std::uint64_t pack_key(std::string_view k) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < k.size() && i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(k[i])) << (8 * i);
  return v;
}

// The tag key of an internally tagged enumeration read through a record's
// members: skipped, and "duplicate field" when it appears twice.
struct ExtraKey {
  std::string_view key;
  bool seen;
};

// Called for a key the record does not know (records that keep such keys):
// reads the member's value. The key view is valid until the next read.
struct UnknownKeys {
  bool (*take)(Source& s, std::string_view key, void* record);
};

}  // namespace detail

// The engine (record.cpp).
namespace record {
std::string struct_text(const RecordTable& t);
// Field number of a key, or -1.
int lookup(const RecordTable& t, std::string_view key) noexcept;
// Object or array form. object_only: struct-variant bodies, with the given
// expected text in their type error ("struct variant").
bool read(Source& s, void* out, const RecordTable& t, bool object_only = false, std::string_view expected = {});
// The members of an object already begun (first: no member read yet); out
// already holds T{}.
bool read_members(Source& s, void* out, const RecordTable& t, bool first, detail::ExtraKey* extra,
                  const detail::UnknownKeys* unknown = nullptr);
void write(Writer& w, const void* v, const RecordTable& t);
// A non-finite float was written as its field's default: a warning, logged
// once per process (the first record and key met).
void note_non_finite(std::string_view record, std::string_view key);
// The members alone, in declaration order (inside an object already begun).
void write_members(Writer& w, const void* v, const RecordTable& t);
}  // namespace record

template <class T>
struct RecordCodec {
  static std::string struct_text() { return record::struct_text(record_table<T>()); }
  static int lookup(std::string_view key) noexcept { return record::lookup(record_table<T>(), key); }
  static bool read(Source& s, T& out) { return record::read(s, &out, record_table<T>()); }
  static bool read_shape(Source& s, T& out, bool object_only, std::string_view expected) {
    return record::read(s, &out, record_table<T>(), object_only, expected);
  }
  static bool read_members(Source& s, T& out, bool first, detail::ExtraKey* extra) {
    return record::read_members(s, &out, record_table<T>(), first, extra);
  }
  static void write(Writer& w, const T& v) { record::write(w, &v, record_table<T>()); }
  static void write_members(Writer& w, const T& v) { record::write_members(w, &v, record_table<T>()); }
};

template <IsRecord T>
struct Codec<T> : RecordCodec<T> {};

}  // namespace qv::json
