// TextSource: the streaming pull reader over one JSON text.
//
// One forward pass, no document: the codecs pull values one at a time. Every
// reading function returns false on failure, after which the source holds the
// error (the first one met) and the caller returns false too. Errors carry the
// text position: the start of the value that was refused, the key of a
// duplicate, the closing bracket for missing fields and short arrays, the
// offending byte for malformed JSON.
//
// The same member functions exist on ValueSource (value_source.hpp), so that
// codecs written once as templates over the source read both JSON text and
// parsed values.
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
#pragma once

#include "base/json/error.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::json {

// A number as the JSON reader classifies it: a non-negative integer that fits
// 64 bits (Unsigned), a negative integer that fits (Signed), anything else
// (fraction, exponent, integers beyond the range) a Float. "-0" is the float
// -0.0 here, so a free-form value keeps it as a float (the integer readers of
// the text source still take it as 0).
struct Number {
  enum class Type : std::uint8_t { Unsigned, Signed, Float };
  Type type = Type::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

namespace detail {
inline constexpr std::array<Kind, 256> kKindOfByte = [] {
  std::array<Kind, 256> t{};
  for (auto& k : t) k = Kind::Error;
  t['n'] = Kind::Null;
  t['t'] = Kind::Bool;
  t['f'] = Kind::Bool;
  t['"'] = Kind::String;
  t['-'] = Kind::Number;
  for (int c = '0'; c <= '9'; ++c) t[c] = Kind::Number;
  t['['] = Kind::Array;
  t['{'] = Kind::Object;
  return t;
}();
}  // namespace detail

class TextSource {
 public:
  static constexpr bool kIsText = true;
  struct Mark {
    const char* p;
    int depth;
  };
  using Anchor = const char*;

  explicit TextSource(std::string_view text) noexcept
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), anchor_(text.data()) {}

  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  Kind peek() {
    skip_ws();
    anchor_ = p_;
    if (p_ == end_) {
      fail_at(end_, "EOF while parsing a value");
      return Kind::Error;
    }
    Kind k = detail::kKindOfByte[static_cast<unsigned char>(*p_)];
    if (k == Kind::Error) fail_at(p_, "expected value");
    return k;
  }

  bool read_null() { return literal("null"); }
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  bool read_unsigned(std::uint64_t& out, std::string_view expected);
  bool read_signed(std::int64_t& out, std::string_view expected);
  bool read_f64(double& out, std::string_view expected = "f64");
  bool read_f32(float& out, std::string_view expected = "f32");
  bool read_number(Number& out);  // after peek() == Number
  bool read_string(std::string& out, std::string_view expected = "a string");
  // The view stays valid until the next string is read from this source.
  bool read_str(std::string_view& out, std::string_view expected = "a string");

  bool begin_array() {
    if (++depth_ >= kDepthLimit) return fail_at(p_, "recursion limit exceeded");
    ++p_;
    return true;
  }
  // has: an element follows (read it next); false: the array ended. first:
  // true for the first call after begin_array().
  bool next_element(bool& has, bool first) {
    skip_ws();
    if (p_ == end_) return fail_at(end_, "EOF while parsing a list");
    char c = *p_;
    if (c == ']') {
      anchor_ = p_;
      ++p_;
      --depth_;
      has = false;
      return true;
    }
    if (!first) {
      if (c != ',') return fail_at(p_, "expected `,` or `]`");
      ++p_;
      skip_ws();
      if (p_ != end_ && *p_ == ']') return fail_at(p_, "trailing comma");
    }
    has = true;
    return true;
  }

  bool begin_object() {
    if (++depth_ >= kDepthLimit) return fail_at(p_, "recursion limit exceeded");
    ++p_;
    return true;
  }
  // has: a member follows; key is its decoded key (valid until the next key)
  // and its value is read next. first: true for the first call after
  // begin_object().
  bool next_key(bool& has, std::string_view& key, bool first) {
    skip_ws();
    if (p_ == end_) return fail_at(end_, "EOF while parsing an object");
    char c = *p_;
    if (c == '}') {
      anchor_ = p_;
      ++p_;
      --depth_;
      has = false;
      return true;
    }
    if (!first) {
      if (c != ',') return fail_at(p_, "expected `,` or `}`");
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_at(end_, "EOF while parsing an object");
      c = *p_;
      if (c == '}') return fail_at(p_, "trailing comma");
    }
    if (c != '"') return fail_at(p_, "key must be a string");
    anchor_ = p_;
    if (!parse_key(key)) return false;
    skip_ws();
    if (p_ == end_) return fail_at(end_, "EOF while parsing an object");
    if (*p_ != ':') return fail_at(p_, "expected `:`");
    ++p_;
    has = true;
    return true;
  }

  bool skip_value();

  // Fails with "invalid type: {found}, expected {expected}", found being the
  // description of the value peek() just classified as k (no-op when k is
  // Error: the error is already set). Always returns false.
  bool fail_type(Kind k, std::string_view expected);
  // Fails at the anchor: the start of the last value peeked, the last key, or
  // the closing bracket of the container that just ended. Returns false.
  bool fail(std::string message) { return fail_at(anchor_, std::move(message)); }
  Anchor anchor() const noexcept { return anchor_; }
  // The position of the next value (after whitespace), for a later fail_at.
  Anchor here() noexcept {
    skip_ws();
    return p_;
  }
  bool fail_at(Anchor at, std::string message);

  Mark mark() const noexcept { return {p_, depth_}; }
  void reset(Mark m) noexcept {
    p_ = m.p;
    depth_ = m.depth;
    anchor_ = m.p;
  }
  void clear_error() noexcept {
    failed_ = false;
    message_.clear();
  }
  bool failed() const noexcept { return failed_; }
  // Tentative reads (see ValueSource): nothing to do for text.
  void hold() noexcept {}
  void release() noexcept {}

  // After the outermost value: only whitespace may follow.
  bool finish() {
    skip_ws();
    if (p_ != end_) return fail_at(p_, "trailing characters");
    return true;
  }

  ReadError take_error();
  std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }

 private:
  [[gnu::always_inline]] void skip_ws() noexcept {
    if (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ') skip_ws_run();
  }
  void skip_ws_run() noexcept;
  struct NumTok {
    const char* begin;
    const char* end;
    std::uint64_t mag;  // integral: the magnitude
    bool negative;
    bool integral;  // no fraction, no exponent, and the digits fit 64 bits
    bool exact;     // mant holds every significant digit (at most 19)
    std::uint64_t mant;
    int exp10;  // the value is ±mant * 10^exp10 when exact
  };
  bool lex_number(NumTok& t);
  bool float_of(const NumTok& t, double& out);
  bool float_of(const NumTok& t, float& out);
  bool classify(const NumTok& t, Number& out);
  bool describe_number(const NumTok& t, std::string& out);
  bool literal(std::string_view word);
  bool parse_key(std::string_view& key);
  // p_ at the opening quote; on success p_ is after the closing quote.
  template <bool Build>
  bool parse_string(std::string_view& out, std::string& scratch);
  bool number_type_error(const NumTok& t, std::string_view expected);

  const char* begin_;
  const char* p_;
  const char* end_;
  const char* anchor_;
  int depth_ = 0;
  bool failed_ = false;
  const char* error_at_ = nullptr;  // meaningful while failed_
  std::string message_;
  std::string key_scratch_;
  std::string value_scratch_;
};

}  // namespace qv::json
