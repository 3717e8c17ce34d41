// TextSource: the streaming pull reader over one JSON text (the Source
// interface of source.hpp).
//
// One forward pass, no document: the codecs pull values one at a time.
// Errors carry the text position: the start of the value that was refused,
// the key of a duplicate, the closing bracket for missing fields and short
// arrays, the offending byte for malformed JSON.
#pragma once

#include "base/json/error.hpp"
#include "base/json/source.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::json {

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

class TextSource final : public Source {
 public:
  explicit TextSource(std::string_view text) noexcept
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), anchor_(text.data()) {}

  bool is_text() const noexcept override { return true; }

  Kind peek() override {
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

  bool read_null() override { return literal("null"); }
  bool read_bool(bool& out, std::string_view expected = "a boolean") override;
  bool read_unsigned(std::uint64_t& out, std::string_view expected) override;
  bool read_signed(std::int64_t& out, std::string_view expected) override;
  bool read_f64(double& out, std::string_view expected = "f64") override;
  bool read_f32(float& out, std::string_view expected = "f32") override;
  bool read_number(Number& out) override;
  bool read_string(std::string& out, std::string_view expected = "a string") override;
  bool read_str(std::string_view& out, std::string_view expected = "a string") override;

  bool begin_array() override {
    if (++depth_ >= kDepthLimit) return fail_at(p_, "recursion limit exceeded");
    ++p_;
    return true;
  }
  bool next_element(bool& has, bool first) override {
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

  bool begin_object() override {
    if (++depth_ >= kDepthLimit) return fail_at(p_, "recursion limit exceeded");
    ++p_;
    return true;
  }
  bool next_key(bool& has, std::string_view& key, bool first) override {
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

  bool skip_value() override;

  bool fail_type(Kind k, std::string_view expected) override;
  Anchor anchor() const noexcept override { return anchor_; }
  Anchor here() noexcept override {
    skip_ws();
    return p_;
  }
  bool fail_at(Anchor at, std::string message) override;

  Mark mark() const noexcept override { return {p_, 0, depth_}; }
  void reset(Mark m) noexcept override {
    p_ = static_cast<const char*>(m.at);
    depth_ = m.depth;
    anchor_ = p_;
  }
  void clear_error() noexcept override {
    failed_ = false;
    message_.clear();
  }
  bool failed() const noexcept override { return failed_; }

  bool finish() override {
    skip_ws();
    if (p_ != end_) return fail_at(p_, "trailing characters");
    return true;
  }

  ReadError take_error() override;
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
