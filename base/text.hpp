// Text helpers: UTF-8 decoding and validation, Unicode White_Space trimming,
// Unicode lower-casing and character classes (backed by utf8proc), and the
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

// Appends the UTF-8 form of `c`; a value that is not a Unicode scalar value
// (a surrogate or above U+10FFFF) appends U+FFFD instead.
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(char32_t c);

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
