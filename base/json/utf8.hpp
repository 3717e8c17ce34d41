// Byte-level helpers shared by the JSON reader and writers (internal).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::json::detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The bytes of w (little-endian) that are '"', '\\', below 0x20 or above
// 0x7F: the high bit of such bytes is set. Later bytes may be flagged
// falsely, but the lowest flagged byte is always the first such byte.
inline std::uint64_t attention_mask(std::uint64_t w) noexcept {
  std::uint64_t quote = w ^ (kOnes * '"');
  std::uint64_t slash = w ^ (kOnes * '\\');
  return (((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | (w - kOnes * 0x20) | w) & kHighs;
}

inline bool needs_attention(std::uint64_t w) noexcept { return attention_mask(w) != 0; }

// Length of the well-formed UTF-8 sequence at q (lead byte >= 0x80), 0 when
// it is malformed, overlong, a surrogate, beyond U+10FFFF or cut by the end.
inline std::size_t utf8_sequence(const char* q, const char* end) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(q[i]); };
  auto cont = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
  std::size_t avail = static_cast<std::size_t>(end - q);
  unsigned char c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return avail >= 2 && cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (avail < 3 || !cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;
    if (c == 0xED && b(1) > 0x9F) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (avail < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace qv::json::detail
