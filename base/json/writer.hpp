// The JSON writers: one writing interface, three targets.
//
//   TextWriter       compact text, or pretty text indented by two spaces per
//                    level in nlohmann's dump(2) layout
//   CountingWriter   no text: the byte length of the compact text, escapes
//                    included, saturating at the largest 64-bit value
//   ValueWriter      a parsed value (nlohmann::json; value_source.hpp)
//
// Codecs write through the Writer interface: null, boolean, u64, i64, f64,
// f32, string, begin_array/end_array, begin_object/key/end_object, so each
// codec is compiled once for the three targets. Separators and indentation
// are the writer's business.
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

// Appends to a string. The string is grown ahead in large steps and cut to
// the written length by finish() (the writer calls it when it goes away).
class StringSink {
 public:
  explicit StringSink(std::string* out) : out_(out), len_(out->size()) {}
  void put(char c) {
    if (len_ == out_->size()) grow(1);
    (*out_)[len_++] = c;
  }
  void put(const char* p, std::size_t n) {
    if (out_->size() - len_ < n) grow(n);
    std::memcpy(out_->data() + len_, p, n);
    len_ += n;
  }
  void put_spaces(std::size_t n) {
    if (out_->size() - len_ < n) grow(n);
    std::memset(out_->data() + len_, ' ', n);
    len_ += n;
  }
  void finish() { out_->resize(len_); }

 private:
  void grow(std::size_t n) { out_->resize(std::max<std::size_t>(len_ + n, 2 * out_->size() + 64)); }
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

// Writes s as a JSON string: quote, backslash and control characters escaped
// (\b \f \n \r \t, others \u00XX), everything else as is; a byte that is not
// part of well-formed UTF-8 becomes U+FFFD.
template <class Sink>
void write_json_string(Sink& sink, std::string_view s) {
  sink.put('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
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
};

template <class Sink>
class BasicWriter final : public Writer {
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
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    sink_.put(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  void i64(std::int64_t v) override {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    sink_.put(buf, static_cast<std::size_t>(r.ptr - buf));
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
    if (!first_) sink_.put(',');
    if (indent_ != 0) newline();
    first_ = false;
    write_json_string(sink_, k);
    if (indent_ != 0) {
      sink_.put(": ", 2);
    } else {
      sink_.put(':');
    }
    after_key_ = true;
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
    if constexpr (std::is_same_v<Sink, CountSink>) {
      sink_.add(float_json_text_length(v));
    } else {
      char buf[kFloatTextMax];
      sink_.put(buf, write_float_json_text(buf, v));
    }
  }

  void newline() {
    sink_.put('\n');
    sink_.put_spaces(static_cast<std::size_t>(depth_) * indent_);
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
