// Lenient reading: a value that cannot be read as its type becomes a
// fallback (usually the type's default) and the read goes on. Only malformed
// JSON text escapes as an error; every other failure is discarded without a
// trace.
//
//   read_or_default<C>(src, out, fallback)   one value at the source's position
//   read_or_fallback<C>(src, out, fb, where) the same, and a fallback taken is
//                                            logged with `where` (a record path
//                                            such as "Dashboard.pane"): what
//                                            tolerant record fields use
//   deserialize_or_default<T>(text)          a whole document: T or its default;
//                                            a syntax error is still an error
//   deserialize_or_default<T>(value)         a parsed value: T or its default
//
// From text the value is first parsed into a free-form value (object keys
// sorted, the last of repeated keys kept) and then offered to the type; from
// a parsed value it is offered as it is. Either way the result is all or
// nothing: a half-read value never leaks into the output.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/text_source.hpp"
#include "base/json/value_source.hpp"

#include <concepts>
#include <expected>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qv::json {

namespace detail {
// A fallback is a value, or a function called for each use.
template <class M, class D>
M make_fallback(const D& d) {
  if constexpr (std::is_invocable_v<const D&>) {
    return M(d());
  } else {
    return M(d);
  }
}

// Logs a value replaced by its fallback: the record path and why.
void note_fallback(std::string_view where, const ReadError& why);

// The lenient read; a fallback taken is logged when `where` is given.
template <class C, class M, class Fb>
bool read_or(Source& s, M& out, const Fb& fallback, const std::string_view* where) {
  if (s.is_text()) {
    OwnedValue value;
    if (!read_free(s, value.get())) return false;
    ValueSource vs(value.get(), true);
    M tmp{};
    if (read_with<C>(vs, tmp)) {
      out = std::move(tmp);
    } else {
      if (where != nullptr) note_fallback(*where, vs.take_error());
      out = make_fallback<M>(fallback);
    }
    return true;
  }
  auto mark = s.mark();
  M tmp{};
  if (read_with<C>(s, tmp)) {
    out = std::move(tmp);
    return true;
  }
  if (where != nullptr) note_fallback(*where, s.take_error());
  s.reset(mark);
  s.clear_error();
  out = make_fallback<M>(fallback);
  return s.skip_value();
}
}  // namespace detail

// Reads one value of M into out with codec C; any failure but malformed JSON
// gives the fallback. Returns false only with the source's error set.
template <class C = Auto, class M, class Fb>
bool read_or_default(Source& s, M& out, const Fb& fallback) {
  return detail::read_or<C>(s, out, fallback, nullptr);
}

// read_or_default, and the reason of a fallback taken is logged as a warning
// under `where`.
template <class C = Auto, class M, class Fb>
bool read_or_fallback(Source& s, M& out, const Fb& fallback, std::string_view where) {
  return detail::read_or<C>(s, out, fallback, &where);
}

template <class C = Auto, class M>
bool read_or_default(Source& s, M& out) {
  return read_or_default<C>(s, out, M{});
}

// A whole JSON text read leniently: only a syntax error (or text after the
// value) fails.
template <class T, class C = Auto, class Fb = T>
std::expected<T, ReadError> deserialize_or_default(std::string_view text, const Fb& fallback = T{}) {
  TextSource s(text);
  std::expected<T, ReadError> out{std::in_place};
  if (!read_or_default<C>(s, *out, fallback) || !s.finish()) return std::unexpected(s.take_error());
  return out;
}

// A parsed value read leniently; never fails.
template <class T, class C = Auto, class Fb = T, std::same_as<nlohmann::json> J>
T deserialize_or_default(const J& value, const Fb& fallback = T{}) {
  ValueSource s(value);
  T out{};
  read_or_default<C>(s, out, fallback);
  return out;
}

}  // namespace qv::json
