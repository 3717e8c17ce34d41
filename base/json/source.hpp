// Source: the pull interface every codec reads through.
//
// Two sources implement it: TextSource (one JSON text, text_source.hpp) and
// ValueSource (a parsed nlohmann::json tree, value_source.hpp). Codecs take a
// `Source&`, so each codec is compiled once for both; the reading engines of
// records and enumerations are compiled once, in base/json.
//
//   Kind peek()                    skip whitespace, tell the next value's kind
//   read_null()                    after peek() == Null
//   read_bool / read_unsigned / read_signed / read_f64 / read_f32 /
//   read_string / read_str         self-contained scalar reads with the
//                                  "expected" text of their type errors
//   begin_array(), next_element()  after peek() == Array
//   begin_object(), next_key()     after peek() == Object
//   skip_value()                   one whole well-formed value of any kind
//   fail_type(kind, expected)      "invalid type: {found}, expected {expected}"
//   fail(message)                  a failure at the last value / key / bracket
//   mark(), reset(mark)            rewind to re-read a value (untagged enums)
//   is_text()                      text (positions in errors, document order,
//                                  duplicate keys seen) or a parsed value
//
// Every reading function returns false on failure, after which the source
// holds the error (the first one met) and the caller returns false too.
#pragma once

#include "base/json/error.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::json {

// A number as the JSON reader classifies it: a non-negative integer that fits
// 64 bits (Unsigned), a negative integer that fits (Signed), anything else
// (fraction, exponent, integers beyond the range, "-0") a Float. The integer
// readers refuse what is classified as a float, "-0" included.
struct Number {
  enum class Type : std::uint8_t { Unsigned, Signed, Float };
  Type type = Type::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

class Source {
 public:
  // A position to come back to: a byte of the text, or a node of the tree
  // with the depth of its frame stack.
  struct Mark {
    const void* at;
    std::size_t frames;
    int depth;
  };
  // Where an error is reported: a byte of the text (parsed values: unused).
  using Anchor = const char*;

  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  virtual ~Source() = default;

  virtual bool is_text() const noexcept = 0;

  virtual Kind peek() = 0;
  virtual bool read_null() = 0;
  virtual bool read_bool(bool& out, std::string_view expected = "a boolean") = 0;
  virtual bool read_unsigned(std::uint64_t& out, std::string_view expected) = 0;
  virtual bool read_signed(std::int64_t& out, std::string_view expected) = 0;
  virtual bool read_f64(double& out, std::string_view expected = "f64") = 0;
  virtual bool read_f32(float& out, std::string_view expected = "f32") = 0;
  virtual bool read_number(Number& out) = 0;  // after peek() == Number
  virtual bool read_string(std::string& out, std::string_view expected = "a string") = 0;
  // The view stays valid until the next string is read from this source.
  virtual bool read_str(std::string_view& out, std::string_view expected = "a string") = 0;

  virtual bool begin_array() = 0;
  // has: an element follows (read it next); false: the array ended. first:
  // true for the first call after begin_array().
  virtual bool next_element(bool& has, bool first) = 0;
  virtual bool begin_object() = 0;
  // has: a member follows; key is its decoded key (valid until the next key)
  // and its value is read next. first: true for the first call after
  // begin_object().
  virtual bool next_key(bool& has, std::string_view& key, bool first) = 0;
  virtual bool skip_value() = 0;

  // Fails with "invalid type: {found}, expected {expected}", found being the
  // description of the value peek() just classified as k (no-op when k is
  // Error: the error is already set). Always returns false.
  virtual bool fail_type(Kind k, std::string_view expected) = 0;
  // Fails at the anchor: the start of the last value peeked, the last key, or
  // the closing bracket of the container that just ended. Returns false.
  bool fail(std::string message) { return fail_at(anchor(), std::move(message)); }
  virtual Anchor anchor() const noexcept = 0;
  // The position of the next value (after whitespace), for a later fail_at.
  virtual Anchor here() noexcept = 0;
  virtual bool fail_at(Anchor at, std::string message) = 0;

  virtual Mark mark() const noexcept = 0;
  virtual void reset(Mark m) = 0;
  virtual void clear_error() noexcept = 0;
  virtual bool failed() const noexcept = 0;
  // Between hold() and release() values are read tentatively and may be read
  // again after reset() (a parsed value copies its strings instead of moving
  // them out of the tree).
  virtual void hold() noexcept {}
  virtual void release() noexcept {}
  // After the outermost value: only whitespace may follow.
  virtual bool finish() = 0;
  virtual ReadError take_error() = 0;
};

}  // namespace qv::json
