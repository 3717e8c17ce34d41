// UTF-8 helpers for the display layer: decoding texts into code points and
// encoding single code points (icons) for ImGui's text calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::platform {

// The code points of `text`. Bytes that do not start a valid UTF-8 sequence
// are skipped one at a time.
std::u32string decode_utf8(std::string_view text);

// One code point as UTF-8, NUL-terminated so that it can go to C APIs.
struct Utf8Char {
  char bytes[5] = {};
  std::uint8_t size = 0;

  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr const char* c_str() const { return bytes; }
};

// Encodes a Unicode scalar value; surrogates and values above U+10FFFF give
// an empty result.
constexpr Utf8Char encode_utf8(char32_t cp) {
  Utf8Char out;
  auto put = [&out](char32_t v) { out.bytes[out.size++] = static_cast<char>(v); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp >= 0xD800 && cp <= 0xDFFF) {
    // not a scalar value
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace qv::platform
