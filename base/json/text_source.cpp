#include "base/json/text_source.hpp"

#include "base/json/utf8.hpp"
#include "base/numbers.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace qv::json {

namespace {


inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr std::uint64_t kSignedMinMagnitude = std::uint64_t{1} << 63;

std::int64_t negate_magnitude(std::uint64_t mag) noexcept {
  if (mag == kSignedMinMagnitude) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(mag);
}

}  // namespace

bool TextSource::fail_at(Anchor at, std::string message) {
  if (failed_) return false;
  failed_ = true;
  error_at_ = at;
  message_ = std::move(message);
  return false;
}

ReadError TextSource::take_error() {
  ReadError e;
  // A codec that returns false without failing the source is a bug; say so.
  e.message = failed_ ? std::move(message_) : std::string("read failed without a message");
  if (failed_) {
    const char* at = std::clamp(error_at_, begin_, end_);
    std::uint64_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q) {
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    }
    std::uint64_t column = static_cast<std::uint64_t>(at - line_start);
    if (at != end_) ++column;
    e.position = Position{line, column};
  }
  failed_ = false;
  message_.clear();
  return e;
}

bool TextSource::literal(std::string_view word) {
  for (char w : word) {
    if (p_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (*p_ != w) return fail_at(p_, "expected ident");
    ++p_;
  }
  return true;
}

void TextSource::skip_ws_run() noexcept {
  while (p_ != end_) {
    char c = *p_;
    if (c == ' ') {
      // Indentation comes in runs of blanks.
      while (end_ - p_ >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p_, 8);
        std::uint64_t x = w ^ (detail::kOnes * ' ');
        if (x != 0) {
          p_ += std::countr_zero(x) >> 3;
          break;
        }
        p_ += 8;
      }
      if (p_ != end_ && *p_ == ' ') ++p_;
      continue;
    }
    if (c == '\n' || c == '\r' || c == '\t') {
      ++p_;
      continue;
    }
    return;
  }
}

bool TextSource::lex_number(NumTok& t) {
  const char* q = p_;
  t.begin = q;
  t.negative = false;
  t.integral = true;
  t.exact = true;
  t.mag = 0;
  t.mant = 0;
  t.exp10 = 0;
  if (*q == '-') {
    t.negative = true;
    ++q;
  }
  if (q == end_) return fail_at(end_, "EOF while parsing a value");
  int digits = 0;  // significant digits in mant
  if (*q == '0') {
    ++q;
    if (q != end_ && is_digit(*q)) return fail_at(q, "invalid number");
  } else if (is_digit(*q)) {
    std::uint64_t mag = 0;
    constexpr std::uint64_t kCut = std::numeric_limits<std::uint64_t>::max() / 10;
    do {
      auto d = static_cast<unsigned>(*q - '0');
      if (mag >= kCut && (mag > kCut || d > 5)) t.integral = false;
      mag = mag * 10 + d;
      ++digits;
      ++q;
    } while (q != end_ && is_digit(*q));
    t.mag = mag;
    if (digits > 19) {
      t.exact = false;
    } else {
      t.mant = mag;
    }
  } else {
    return fail_at(q, "invalid number");
  }
  if (q != end_ && *q == '.') {
    ++q;
    t.integral = false;
    if (q == end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(*q)) return fail_at(q, "invalid number");
    do {
      auto d = static_cast<unsigned>(*q - '0');
      if (t.mant != 0 || d != 0) {
        if (++digits > 19) t.exact = false;
      }
      if (t.exact) {
        t.mant = t.mant * 10 + d;
        --t.exp10;
      }
      ++q;
    } while (q != end_ && is_digit(*q));
  }
  if (q != end_ && (*q == 'e' || *q == 'E')) {
    ++q;
    t.integral = false;
    bool neg = false;
    if (q != end_ && (*q == '+' || *q == '-')) neg = *q++ == '-';
    if (q == end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(*q)) return fail_at(q, "invalid number");
    int e = 0;
    do {
      if (e < 100000) e = e * 10 + (*q - '0');
      ++q;
    } while (q != end_ && is_digit(*q));
    t.exp10 += neg ? -e : e;
  }
  t.end = q;
  p_ = q;
  return true;
}

namespace {

constexpr std::array<double, 23> kPow10 = [] {
  std::array<double, 23> a{};
  double v = 1;
  for (auto& x : a) {
    x = v;
    v *= 10;
  }
  return a;
}();

}  // namespace

// Clinger's fast path when the digits allow it (exact significand, exact
// power of ten: one correctly rounded operation), else from_chars.
bool TextSource::float_of(const NumTok& t, double& out) {
  if (t.exact) {
    if (t.mant == 0) {
      out = t.negative ? -0.0 : 0.0;
      return true;
    }
    if (t.mant <= (std::uint64_t{1} << 53) && t.exp10 >= -22 && t.exp10 <= 22) {
      double m = static_cast<double>(t.mant);
      double v = t.exp10 < 0 ? m / kPow10[static_cast<std::size_t>(-t.exp10)] : m * kPow10[static_cast<std::size_t>(t.exp10)];
      out = t.negative ? -v : v;
      return true;
    }
  }
  double d = 0;
  auto r = std::from_chars(t.begin, t.end, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Tiny magnitudes are zero; huge ones are infinite, which JSON cannot spell.
    auto v = qv::read_f64(std::string_view(t.begin, static_cast<std::size_t>(t.end - t.begin)));
    if (!v || std::isinf(*v)) return fail_at(t.begin, "number out of range");
    d = *v;
  }
  out = d;
  return true;
}

bool TextSource::float_of(const NumTok& t, float& out) {
  if (t.exact && t.mant <= (std::uint64_t{1} << 24) && t.exp10 >= -10 && t.exp10 <= 10) {
    float m = static_cast<float>(t.mant);
    float p = static_cast<float>(kPow10[static_cast<std::size_t>(t.exp10 < 0 ? -t.exp10 : t.exp10)]);
    float v = t.exp10 < 0 ? m / p : m * p;
    out = t.negative ? -v : v;
    return true;
  }
  // The nearest f32. A literal within the f64 range that rounds beyond the
  // f32 range is an invalid value: an infinite f32 could not be written back.
  auto f = qv::read_f32(std::string_view(t.begin, static_cast<std::size_t>(t.end - t.begin)));
  if (!f) return fail_at(t.begin, "number out of range");
  if (std::isinf(*f)) {
    double d = 0;
    if (!float_of(t, d)) return false;
    return fail_at(t.begin, msg::invalid_value(msg::describe_float(d), "f32"));
  }
  out = *f;
  return true;
}

bool TextSource::classify(const NumTok& t, Number& out) {
  if (t.integral) {
    if (!t.negative) {
      out.type = Number::Type::Unsigned;
      out.u = t.mag;
      return true;
    }
    // "-0" is no integer: it stays the float -0.0.
    if (t.mag != 0 && t.mag <= kSignedMinMagnitude) {
      out.type = Number::Type::Signed;
      out.i = negate_magnitude(t.mag);
      return true;
    }
  }
  double d = 0;
  if (!float_of(t, d)) return false;
  out.type = Number::Type::Float;
  out.f = d;
  return true;
}

bool TextSource::describe_number(const NumTok& t, std::string& out) {
  Number n;
  if (!classify(t, n)) return false;
  switch (n.type) {
    case Number::Type::Unsigned:
      out = msg::describe_unsigned(n.u);
      break;
    case Number::Type::Signed:
      out = msg::describe_signed(n.i);
      break;
    case Number::Type::Float:
      out = msg::describe_float(n.f);
      break;
  }
  return true;
}

bool TextSource::number_type_error(const NumTok& t, std::string_view expected) {
  std::string found;
  if (!describe_number(t, found)) return false;
  return fail_at(t.begin, msg::invalid_type(found, expected));
}

bool TextSource::read_number(Number& out) {
  NumTok t;
  if (!lex_number(t)) return false;
  return classify(t, out);
}

bool TextSource::read_bool(bool& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::Bool) return fail_type(k, expected);
  if (*p_ == 't') {
    if (!literal("true")) return false;
    out = true;
  } else {
    if (!literal("false")) return false;
    out = false;
  }
  return true;
}

bool TextSource::read_unsigned(std::uint64_t& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::Number) return fail_type(k, expected);
  NumTok t;
  if (!lex_number(t)) return false;
  // "-0" is no integer (the float -0.0): refused as a float is.
  if (t.integral && !(t.negative && t.mag == 0)) {
    if (!t.negative) {
      out = t.mag;
      return true;
    }
    if (t.mag <= kSignedMinMagnitude) {
      return fail_at(t.begin, msg::invalid_value(msg::describe_signed(negate_magnitude(t.mag)), expected));
    }
  }
  return number_type_error(t, expected);
}

bool TextSource::read_signed(std::int64_t& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::Number) return fail_type(k, expected);
  NumTok t;
  if (!lex_number(t)) return false;
  if (t.integral) {
    if (!t.negative) {
      if (t.mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out = static_cast<std::int64_t>(t.mag);
        return true;
      }
      return fail_at(t.begin, msg::invalid_value(msg::describe_unsigned(t.mag), expected));
    }
    if (t.mag != 0 && t.mag <= kSignedMinMagnitude) {
      out = negate_magnitude(t.mag);
      return true;
    }
  }
  return number_type_error(t, expected);
}

bool TextSource::read_f64(double& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::Number) return fail_type(k, expected);
  NumTok t;
  if (!lex_number(t)) return false;
  if (t.integral) {
    double d = static_cast<double>(t.mag);
    out = t.negative ? -d : d;
    return true;
  }
  return float_of(t, out);
}

bool TextSource::read_f32(float& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::Number) return fail_type(k, expected);
  NumTok t;
  if (!lex_number(t)) return false;
  if (t.integral) {
    float f = static_cast<float>(t.mag);
    out = t.negative ? -f : f;
    return true;
  }
  return float_of(t, out);
}

template <bool Build>
bool TextSource::parse_string(std::string_view& out, std::string& scratch) {
  const char* start = ++p_;
  const char* q = start;
  for (;;) {
    if (end_ - q >= 8) {
      std::uint64_t w;
      std::memcpy(&w, q, 8);
      std::uint64_t m = detail::attention_mask(w);
      if (m == 0) {
        q += 8;
        continue;
      }
      q += std::countr_zero(m) >> 3;
    } else if (q == end_) {
      return fail_at(end_, "EOF while parsing a string");
    }
    auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      out = std::string_view(start, static_cast<std::size_t>(q - start));
      p_ = q + 1;
      return true;
    }
    if (c == '\\') break;
    if (c < 0x20) return fail_at(q, "control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      std::size_t n = detail::utf8_sequence(q, end_);
      if (n == 0) return fail_at(q, "invalid UTF-8");
      q += n;
    } else {
      ++q;
    }
  }
  // Slow path: at least one escape.
  if constexpr (Build) scratch.assign(start, q);
  for (;;) {
    const char* run = q;
    while (q != end_) {
      auto c = static_cast<unsigned char>(*q);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++q;
    }
    if constexpr (Build) scratch.append(run, q);
    if (q == end_) return fail_at(end_, "EOF while parsing a string");
    auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      if constexpr (Build) {
        out = scratch;
      } else {
        out = {};
      }
      p_ = q + 1;
      return true;
    }
    if (c < 0x20) return fail_at(q, "control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      std::size_t n = detail::utf8_sequence(q, end_);
      if (n == 0) return fail_at(q, "invalid UTF-8");
      if constexpr (Build) scratch.append(q, n);
      q += n;
      continue;
    }
    // Escape.
    const char* esc = q;
    ++q;
    if (q == end_) return fail_at(end_, "EOF while parsing a string");
    char e = *q++;
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default:
        return fail_at(q - 1, "invalid escape");
    }
    if (e != 'u') {
      if constexpr (Build) scratch.push_back(plain);
      continue;
    }
    auto hex4 = [&](std::uint32_t& v) -> bool {
      v = 0;
      for (int i = 0; i < 4; ++i) {
        if (q == end_) return fail_at(end_, "EOF while parsing a string");
        int h = hex_value(*q);
        if (h < 0) return fail_at(q, "invalid escape");
        v = v * 16 + static_cast<std::uint32_t>(h);
        ++q;
      }
      return true;
    };
    std::uint32_t cp;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(esc, "invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - q < 2 || q[0] != '\\' || q[1] != 'u') {
        if (end_ - q < 2 && (q == end_ || q[0] == '\\')) return fail_at(end_, "EOF while parsing a string");
        return fail_at(esc, "invalid unicode code point");
      }
      q += 2;
      std::uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_at(esc, "invalid unicode code point");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if constexpr (Build) append_utf8(scratch, cp);
  }
}

template bool TextSource::parse_string<true>(std::string_view&, std::string&);
template bool TextSource::parse_string<false>(std::string_view&, std::string&);

bool TextSource::parse_key(std::string_view& key) { return parse_string<true>(key, key_scratch_); }

bool TextSource::read_string(std::string& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::String) return fail_type(k, expected);
  std::string_view v;
  if (!parse_string<true>(v, value_scratch_)) return false;
  out.assign(v.data(), v.size());
  return true;
}

bool TextSource::read_str(std::string_view& out, std::string_view expected) {
  Kind k = peek();
  if (k != Kind::String) return fail_type(k, expected);
  return parse_string<true>(out, value_scratch_);
}

bool TextSource::skip_value() {
  const int base = depth_;
  // One bit per open container of this skip: 1 = object, 0 = array.
  std::uint64_t is_object[2] = {0, 0};
  auto set_level = [&](bool object) {
    int rel = depth_ - base - 1;
    std::uint64_t bit = std::uint64_t{1} << (rel & 63);
    if (object) {
      is_object[rel >> 6] |= bit;
    } else {
      is_object[rel >> 6] &= ~bit;
    }
  };
  for (;;) {
    Kind k = peek();
    switch (k) {
      case Kind::Error:
        return false;
      case Kind::Null:
        if (!literal("null")) return false;
        break;
      case Kind::Bool:
        if (!literal(*p_ == 't' ? "true" : "false")) return false;
        break;
      case Kind::Number: {
        NumTok t;
        if (!lex_number(t)) return false;
        break;
      }
      case Kind::String: {
        std::string_view v;
        if (!parse_string<false>(v, value_scratch_)) return false;
        break;
      }
      case Kind::Array: {
        if (!begin_array()) return false;
        set_level(false);
        bool has;
        if (!next_element(has, true)) return false;
        if (has) continue;
        break;
      }
      case Kind::Object: {
        if (!begin_object()) return false;
        set_level(true);
        bool has;
        std::string_view key;
        if (!next_key(has, key, true)) return false;
        if (has) continue;
        break;
      }
    }
    // A value ended: close containers until one has another member.
    for (;;) {
      if (depth_ == base) return true;
      int rel = depth_ - base - 1;
      bool object = (is_object[rel >> 6] >> (rel & 63)) & 1;
      bool has;
      if (object) {
        std::string_view key;
        if (!next_key(has, key, false)) return false;
      } else {
        if (!next_element(has, false)) return false;
      }
      if (has) break;
    }
  }
}

bool TextSource::fail_type(Kind k, std::string_view expected) {
  if (k == Kind::Error) return false;
  const char* at = p_;
  std::string found;
  switch (k) {
    case Kind::Null:
      if (!literal("null")) return false;
      found = "null";
      break;
    case Kind::Bool: {
      bool b = *p_ == 't';
      if (!literal(b ? "true" : "false")) return false;
      found = b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Kind::Number: {
      NumTok t;
      if (!lex_number(t)) return false;
      if (!describe_number(t, found)) return false;
      break;
    }
    case Kind::String: {
      std::string_view v;
      if (!parse_string<true>(v, value_scratch_)) return false;
      found = msg::describe_string(v);
      break;
    }
    case Kind::Array:
      found = "sequence";
      break;
    case Kind::Object:
      found = "map";
      break;
    case Kind::Error:
      return false;
  }
  return fail_at(at, msg::invalid_type(found, expected));
}

}  // namespace qv::json
