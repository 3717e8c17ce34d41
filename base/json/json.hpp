// qv::json — the one JSON record reader and writer of the program
//
// Every persisted or exchanged record is declared ONCE, and that declaration
// drives the text reader, the parsed-value reader and the three writers.
//
//   struct SpotDepth {
//     std::uint64_t last_update_id = 0;
//     std::vector<std::pair<double, double>> bids;
//     std::optional<std::string> note;
//   };
//
//   template <>
//   struct qv::json::Record<SpotDepth> {
//     using T = SpotDepth;
//     static constexpr std::string_view name = "SpotDepth";   // "struct SpotDepth" in errors
//     static constexpr auto fields = std::make_tuple(          // declaration order = array form order
//         required("lastUpdateId", &T::last_update_id),
//         defaulted<ListOf<TupleOf<FloatText, FloatText>>>("b", &T::bids),
//         optional("note", &T::note));
//   };
//
//   auto depth = qv::json::read<SpotDepth>(text);   // std::expected<SpotDepth, ReadError>
//   if (!depth) log(depth.error().to_string());     // "missing field `lastUpdateId` at line 1 column 2"
//   std::string s = qv::json::write(*depth);        // {"lastUpdateId":1,"b":[["1.5","2"]],"note":null}
//   std::string p = qv::json::write(*depth, Style::Pretty);   // two-space indent, nlohmann dump(2) layout
//   std::uint64_t n = qv::json::written_length(*depth);       // == write(*depth).size(), no text built
//
//   // spot_depth.cpp: the record's table, compiled here and nowhere else
//   #include "base/json/record_table.hpp"
//   QV_JSON_RECORD(SpotDepth);
//
// (The specialization lives in the global namespace or in qv/qv::json, after
// the record type; names such as required/ListOf resolve inside it. Keys must
// be unique and members must belong to the record: both are checked when the
// record's table is compiled. A record declared and used in one .cpp only
// needs that .cpp to include record_table.hpp. The engine that reads and
// writes every record from its table is compiled once, in record.cpp; codecs
// read through Source and write through Writer, so each is compiled once for
// text and parsed values. `static constexpr bool deny_unknown = true;`
// makes unknown keys an error, "unknown field `k`, expected ...";
// `static constexpr std::string_view surplus_message = "...";` gives a surplus
// element of the array form that text instead of the length error.)
//
// Field policies (record.hpp): required, defaulted (member initializer, value
// or function), optional, nullable, tolerant, tolerant_defaulted. Each takes
// the field's codec as an optional first template argument. Codecs and value
// kinds: codec.hpp (Codec<T> may be specialized for new types; the worked
// example of a hand-written codec over the pull interface is the depth level
// in json_codec_test.cpp). Enumerations, with or without payloads,
// externally/internally tagged or untagged: enum.hpp. Parsed values
// (nlohmann::json) as a source and target: value.hpp (read_value, to_value);
// the pull interface of both sources: text_source.hpp.
//
// Reading rules (both sources): object form (keys in any order, matched
// byte-exact after escapes, unknown keys skipped as one well-formed value, a
// known key twice is "duplicate field `k`" before its value is read, the first
// missing required field in declaration order is "missing field `k`") and
// array form (fields in declaration order; "invalid length {i}, expected
// struct T with N elements"; surplus elements "invalid length {total},
// expected fewer elements in array"). Anything else is "invalid type:
// {found}, expected struct T". Nesting is limited to 127 levels ("recursion
// limit exceeded" at 128). From text: UTF-8 is validated, only whitespace may
// follow the value, and malformed JSON fails with the reader's message at its
// line and column. The first failure ends the read; no partial record is
// returned.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/enum.hpp"
#include "base/json/error.hpp"
#include "base/json/record.hpp"
#include "base/json/text_source.hpp"
#include "base/json/value_source.hpp"
#include "base/json/writer.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qv::json {

// Reads one T from one JSON text (C: the codec, default Codec<T>).
template <class T, class C = Auto>
std::expected<T, ReadError> read(std::string_view text) {
  TextSource s(text);
  std::expected<T, ReadError> out{std::in_place};
  if (!read_with<C>(s, *out) || !s.finish()) return std::unexpected(s.take_error());
  return out;
}

// Appends the JSON text of v to out.
template <class C = Auto, class T>
void write_to(std::string& out, const T& v, Style style = Style::Compact) {
  TextWriter w(StringSink{&out}, style);
  write_with<C>(w, v);
  w.finish();
}

template <class C = Auto, class T>
std::string write(const T& v, Style style = Style::Compact) {
  std::string out;
  write_to<C>(out, v, style);
  return out;
}

// The byte length of write(v) (compact), saturating; builds no text.
template <class C = Auto, class T>
std::uint64_t written_length(const T& v) {
  CountingWriter w(CountSink{});
  write_with<C>(w, v);
  return w.sink().count;
}

}  // namespace qv::json
