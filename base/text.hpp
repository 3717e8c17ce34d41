// Text helpers: UTF-8 decoding and validation, Unicode White_Space trimming,
// Unicode lower-casing and character classes (backed by utf8proc), ASCII
// case mapping, and the
// short text of a duration ("60.5s", "250ms", "12µs", "7ns").
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view s);

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes taken from the input, 1-4
};

// Decodes the code point at the start of `s`; nullopt when `s` is empty or does
// not start with a well-formed sequence.
std::optional<Utf8Char> decode_utf8(std::string_view s);
// Decodes the code point that ends `s`; nullopt when `s` is empty or does not
// end with a well-formed sequence.
std::optional<Utf8Char> decode_last_utf8(std::string_view s);

// The code points of `s`; bytes that do not start a well-formed sequence are
// skipped one at a time.
std::u32string decode_utf8_lossy(std::string_view s);

// The UTF-8 bytes of one code point, NUL-terminated so that they can go to C
// APIs (icon glyphs, for example, are built at compile time).
struct Utf8Bytes {
  char bytes[5] = {};
  unsigned char size = 0;

  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr const char* c_str() const { return bytes; }
};

// A value that is not a Unicode scalar value (a surrogate or above U+10FFFF)
// encodes as U+FFFD.
constexpr Utf8Bytes utf8_bytes(char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  Utf8Bytes out;
  auto put = [&out](char32_t v) { out.bytes[out.size++] = static_cast<char>(v); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

// Appends the UTF-8 form of `c` (see utf8_bytes).
inline void append_utf8(std::string& out, char32_t c) { out += utf8_bytes(c).view(); }
inline std::string encode_utf8(char32_t c) { return std::string(utf8_bytes(c).view()); }

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Remove leading / trailing / both White_Space characters. Trimming stops at
// a byte that does not start (or end) a well-formed sequence.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim_white_space(std::string_view s);

// Full Unicode lower-case mapping ("İ" becomes "i̇", a word-final "Σ" becomes
// "ς"). Bytes that are not well-formed UTF-8 are copied unchanged.
std::string to_lower_unicode(std::string_view s);

// ASCII-only case mapping: only 'A'-'Z' (or 'a'-'z') change, every other
// byte is copied as it is.
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
// Whether `text`, ASCII lower-cased, equals `lower` (already lower case).
bool equals_ascii_lower(std::string_view text, std::string_view lower) noexcept;

// The Unicode Alphabetic property: letters (L*), letter numbers (Nl) and the
// Other_Alphabetic marks.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
bool is_alphanumeric(char32_t c);

// "60.5s", "2s", "250ms", "12µs", "7ns", "1.000000001s": the largest unit of
// s, ms, µs, ns in which the value is at least 1, with the exact fraction and
// no trailing zeros; zero is "0ns" and a negative duration starts with "-".
std::string duration_text(std::chrono::nanoseconds d);

}  // namespace qv
