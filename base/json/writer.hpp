// The JSON writers: one writing interface, three targets.
//
//   TextWriter       compact text, or pretty text indented by two spaces per
//                    level in nlohmann's dump(2) layout
//   CountingWriter   no text: the byte length of the compact text, escapes
//                    included, saturating at the largest 64-bit value
//   ValueWriter      a parsed value (nlohmann::json; value_source.hpp)
//
// Codecs write through the Writer interface: null, boolean, u64, i64, f64,
// f32, string, begin_array/end_array, begin_object/key/end_object (and
// plain_string/plain_key for texts known to need no escaping), so each codec
// is compiled once for the three targets. Separators and indentation are the
// writer's business.
//
// Floats: the shortest text that reads back as the same value, always with a
// '.' or an exponent ("1.0", "0.1", "1e+20"); an f32 from its own shortest
// text ("0.62", not the widened double). A non-finite float reaching f64/f32
// is written as a number the readers accept: NaN as 0.0, ±inf as the largest
// finite value of its sign (optional floats are written null instead, see
// OptionalOf; defaulted float fields write their default, see record.hpp).
// Text that is not valid UTF-8 is written with U+FFFD in place of each bad
// byte, so that the readers accept everything that was written.
#pragma once

#include "base/json/utf8.hpp"
#include "base/numbers.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv::json {

enum class Style : std::uint8_t { Compact, Pretty };

// A finite stand-in for a non-finite float: NaN -> 0, ±inf -> ±max.
template <class F>
F finite_or_clamped(F v) noexcept {
  if (v != v) return F(0);
  if (v == std::numeric_limits<F>::infinity()) return std::numeric_limits<F>::max();
  if (v == -std::numeric_limits<F>::infinity()) return std::numeric_limits<F>::lowest();
  return v;
}

// Bytes a JSON string holds as they are: printable ASCII other than '"' and
// '\\'. Keys and names known when the program is built are checked once
// (constexpr) and written without the escape scan.
constexpr bool is_plain_text(std::string_view s) noexcept {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

// Appends to a string. The string is grown ahead in large steps (without
// clearing the new bytes) and cut to the written length by finish() (the
// writer calls it when it goes away). room(n) gives n writable bytes at the
// end; advance(k) keeps the first k of them.
class StringSink {
 public:
  explicit StringSink(std::string* out) : out_(out), len_(out->size()) {}
  char* room(std::size_t n) {
    if (out_->size() - len_ < n) grow(n);
    return out_->data() + len_;
  }
  void advance(std::size_t k) noexcept { len_ += k; }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(const char* p, std::size_t n) {
    std::memcpy(room(n), p, n);
    len_ += n;
  }
  void put_spaces(std::size_t n) {
    std::memset(room(n), ' ', n);
    len_ += n;
  }
  void finish() { out_->resize(len_); }

 private:
  void grow(std::size_t n) {
    const std::size_t size = std::max({len_ + n, 2 * out_->size() + 64, out_->capacity()});
    // The bytes past len_ are written before finish() keeps them.
    out_->resize_and_overwrite(size, [](char*, std::size_t k) { return k; });
  }
  std::string* out_;
  std::size_t len_;
};

struct CountSink {
  std::uint64_t count = 0;
  void add(std::uint64_t n) noexcept {
    count = count > std::numeric_limits<std::uint64_t>::max() - n ? std::numeric_limits<std::uint64_t>::max()
                                                                  : count + n;
  }
  void put(char) noexcept { add(1); }
  void put(const char*, std::size_t n) noexcept { add(n); }
  void put_spaces(std::size_t n) noexcept { add(n); }
};

namespace detail {
// The length of the leading part of s that a JSON string holds as it is,
// eight bytes at a time (the last word padded with spaces).
inline std::size_t plain_prefix(std::string_view s) noexcept {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (const std::uint64_t m = attention_mask(w)) return i + (std::countr_zero(m) >> 3);
  }
  if (i == n) return n;
  std::uint64_t w = kOnes * ' ';
  std::memcpy(&w, p + i, n - i);
  if (const std::uint64_t m = attention_mask(w)) return i + (std::countr_zero(m) >> 3);
  return n;
}

// s in quotes, s needing no escapes.
template <class Sink>
void put_quoted(Sink& sink, std::string_view s) {
  if constexpr (requires { sink.room(1); }) {
    char* p = sink.room(s.size() + 2);
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    sink.advance(s.size() + 2);
  } else {
    sink.add(s.size() + 2);
  }
}
}  // namespace detail

// Writes s as a JSON string: quote, backslash and control characters escaped
// (\b \f \n \r \t, others \u00XX), everything else as is; a byte that is not
// part of well-formed UTF-8 becomes U+FFFD.
template <class Sink>
void write_json_string(Sink& sink, std::string_view s) {
  const std::size_t plain = detail::plain_prefix(s);
  if (plain == s.size()) return detail::put_quoted(sink, s);
  sink.put('"');
  const char* p = s.data() + plain;
  const char* end = s.data() + s.size();
  const char* run = s.data();
  while (p != end) {
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      std::uint64_t m = detail::attention_mask(w);
      if (m == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(m) >> 3;
    }
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    sink.put(run, static_cast<std::size_t>(p - run));
    if (c >= 0x80) {
      std::size_t n = detail::utf8_sequence(p, end);
      if (n != 0) {
        sink.put(p, n);
        p += n;
      } else {
        sink.put("\xEF\xBF\xBD", 3);
        ++p;
      }
      run = p;
      continue;
    }
    switch (c) {
      case '"': sink.put("\\\"", 2); break;
      case '\\': sink.put("\\\\", 2); break;
      case '\b': sink.put("\\b", 2); break;
      case '\f': sink.put("\\f", 2); break;
      case '\n': sink.put("\\n", 2); break;
      case '\r': sink.put("\\r", 2); break;
      case '\t': sink.put("\\t", 2); break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        sink.put(esc, 6);
      }
    }
    ++p;
    run = p;
  }
  sink.put(run, static_cast<std::size_t>(p - run));
  sink.put('"');
}

class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  virtual ~Writer() = default;

  virtual void null() = 0;
  virtual void boolean(bool b) = 0;
  virtual void u64(std::uint64_t v) = 0;
  virtual void i64(std::int64_t v) = 0;
  virtual void f64(double v) = 0;
  virtual void f32(float v) = 0;
  virtual void string(std::string_view s) = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void begin_object() = 0;
  virtual void key(std::string_view k) = 0;
  virtual void end_object() = 0;

  // string() and key() for a text known to need no escaping
  // (is_plain_text): record keys and enumeration names.
  virtual void plain_string(std::string_view s) { string(s); }
  virtual void plain_key(std::string_view k) { key(k); }
};

template <class Sink>
class BasicWriter final : public Writer {
  // The text writer writes into the sink's buffer; the counter adds lengths.
  static constexpr bool kText = requires(Sink& s) { s.room(1); };

 public:
  explicit BasicWriter(Sink sink, Style style = Style::Compact)
      : sink_(sink), indent_(style == Style::Pretty ? 2 : 0) {}
  ~BasicWriter() override { finish(); }

  // Completes the output (the destructor does it too).
  void finish() {
    if constexpr (requires { sink_.finish(); }) sink_.finish();
  }

  void null() override {
    before_value();
    sink_.put("null", 4);
  }
  void boolean(bool b) override {
    before_value();
    if (b) {
      sink_.put("true", 4);
    } else {
      sink_.put("false", 5);
    }
  }
  void u64(std::uint64_t v) override {
    before_value();
    if constexpr (kText) {
      char* p = sink_.room(20);
      sink_.advance(static_cast<std::size_t>(std::to_chars(p, p + 20, v).ptr - p));
    } else {
      sink_.add(static_cast<std::uint64_t>(decimal_digit_count(v)));
    }
  }
  void i64(std::int64_t v) override {
    before_value();
    if constexpr (kText) {
      char* p = sink_.room(20);
      sink_.advance(static_cast<std::size_t>(std::to_chars(p, p + 20, v).ptr - p));
    } else {
      const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
      sink_.add(static_cast<std::uint64_t>(decimal_digit_count(magnitude)) + (v < 0 ? 1 : 0));
    }
  }
  void f64(double v) override {
    before_value();
    put_float(finite_or_clamped(v));
  }
  void f32(float v) override {
    before_value();
    put_float(finite_or_clamped(v));
  }
  void string(std::string_view s) override {
    before_value();
    write_json_string(sink_, s);
  }
  void plain_string(std::string_view s) override {
    before_value();
    detail::put_quoted(sink_, s);
  }
  void begin_array() override {
    before_value();
    sink_.put('[');
    ++depth_;
    first_ = true;
  }
  void end_array() override {
    --depth_;
    if (!first_ && indent_ != 0) newline();
    sink_.put(']');
    first_ = false;
  }
  void begin_object() override {
    before_value();
    sink_.put('{');
    ++depth_;
    first_ = true;
  }
  void key(std::string_view k) override {
    before_key();
    write_json_string(sink_, k);
    after_key();
  }
  void plain_key(std::string_view k) override {
    if (indent_ == 0) {
      // ,"k": in one step
      const std::size_t comma = first_ ? 0 : 1;
      first_ = false;
      after_key_ = true;
      if constexpr (kText) {
        char* p = sink_.room(k.size() + 4);
        p[0] = ',';
        p += comma;
        p[0] = '"';
        std::memcpy(p + 1, k.data(), k.size());
        p[k.size() + 1] = '"';
        p[k.size() + 2] = ':';
        sink_.advance(comma + k.size() + 3);
      } else {
        sink_.add(comma + k.size() + 3);
      }
      return;
    }
    before_key();
    detail::put_quoted(sink_, k);
    after_key();
  }
  void end_object() override {
    --depth_;
    if (!first_ && indent_ != 0) newline();
    sink_.put('}');
    first_ = false;
  }

  Sink& sink() noexcept { return sink_; }

 private:
  // Counting needs the length only, which is cheaper than the text.
  template <class F>
  void put_float(F v) {
    if constexpr (kText) {
      char* p = sink_.room(kFloatTextMax);
      sink_.advance(write_float_json_text(p, v));
    } else {
      sink_.add(float_json_text_length(v));
    }
  }
  void newline() {
    sink_.put('\n');
    sink_.put_spaces(static_cast<std::size_t>(depth_) * indent_);
  }
  void before_key() {
    if (!first_) sink_.put(',');
    if (indent_ != 0) newline();
    first_ = false;
  }
  void after_key() {
    if (indent_ != 0) {
      sink_.put(": ", 2);
    } else {
      sink_.put(':');
    }
    after_key_ = true;
  }
  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (depth_ == 0) return;
    if (!first_) sink_.put(',');
    if (indent_ != 0) newline();
    first_ = false;
  }

  Sink sink_;
  int indent_;
  int depth_ = 0;
  bool first_ = true;
  bool after_key_ = false;
};

using TextWriter = BasicWriter<StringSink>;
using CountingWriter = BasicWriter<CountSink>;

// Compiled once, in writer.cpp.
extern template class BasicWriter<StringSink>;
extern template class BasicWriter<CountSink>;

}  // namespace qv::json
