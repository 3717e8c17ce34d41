#include "base/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qv {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Other_Alphabetic (Unicode 14.0): the marks and symbols that the Alphabetic
// property adds to the letters and letter numbers. utf8proc has no such
// property; the table was derived from Perl's Unicode database as
// \p{Alphabetic} minus [\p{L}\p{Nl}].
constexpr Range kOtherAlphabetic[] = {
    {0x0345, 0x0345},   {0x05B0, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},   {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x0657},   {0x0659, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06E1, 0x06E4},   {0x06E7, 0x06E8},   {0x06ED, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x073F},   {0x07A6, 0x07B0},   {0x0816, 0x0817},   {0x081B, 0x0823},   {0x0825, 0x0827},
    {0x0829, 0x082C},   {0x08D4, 0x08DF},   {0x08E3, 0x08E9},   {0x08F0, 0x0903},   {0x093A, 0x093B},
    {0x093E, 0x094C},   {0x094E, 0x094F},   {0x0955, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0983},
    {0x09BE, 0x09C4},   {0x09C7, 0x09C8},   {0x09CB, 0x09CC},   {0x09D7, 0x09D7},   {0x09E2, 0x09E3},
    {0x0A01, 0x0A03},   {0x0A3E, 0x0A42},   {0x0A47, 0x0A48},   {0x0A4B, 0x0A4C},   {0x0A51, 0x0A51},
    {0x0A70, 0x0A71},   {0x0A75, 0x0A75},   {0x0A81, 0x0A83},   {0x0ABE, 0x0AC5},   {0x0AC7, 0x0AC9},
    {0x0ACB, 0x0ACC},   {0x0AE2, 0x0AE3},   {0x0AFA, 0x0AFC},   {0x0B01, 0x0B03},   {0x0B3E, 0x0B44},
    {0x0B47, 0x0B48},   {0x0B4B, 0x0B4C},   {0x0B56, 0x0B57},   {0x0B62, 0x0B63},   {0x0B82, 0x0B82},
    {0x0BBE, 0x0BC2},   {0x0BC6, 0x0BC8},   {0x0BCA, 0x0BCC},   {0x0BD7, 0x0BD7},   {0x0C00, 0x0C03},
    {0x0C3E, 0x0C44},   {0x0C46, 0x0C48},   {0x0C4A, 0x0C4C},   {0x0C55, 0x0C56},   {0x0C62, 0x0C63},
    {0x0C81, 0x0C83},   {0x0CBE, 0x0CC4},   {0x0CC6, 0x0CC8},   {0x0CCA, 0x0CCC},   {0x0CD5, 0x0CD6},
    {0x0CE2, 0x0CE3},   {0x0D00, 0x0D03},   {0x0D3E, 0x0D44},   {0x0D46, 0x0D48},   {0x0D4A, 0x0D4C},
    {0x0D57, 0x0D57},   {0x0D62, 0x0D63},   {0x0D81, 0x0D83},   {0x0DCF, 0x0DD4},   {0x0DD6, 0x0DD6},
    {0x0DD8, 0x0DDF},   {0x0DF2, 0x0DF3},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E4D, 0x0E4D},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EB9},   {0x0EBB, 0x0EBC},   {0x0ECD, 0x0ECD},   {0x0F71, 0x0F81},
    {0x0F8D, 0x0F97},   {0x0F99, 0x0FBC},   {0x102B, 0x1036},   {0x1038, 0x1038},   {0x103B, 0x103E},
    {0x1056, 0x1059},   {0x105E, 0x1060},   {0x1062, 0x1064},   {0x1067, 0x106D},   {0x1071, 0x1074},
    {0x1082, 0x108D},   {0x108F, 0x108F},   {0x109A, 0x109D},   {0x1712, 0x1713},   {0x1732, 0x1733},
    {0x1752, 0x1753},   {0x1772, 0x1773},   {0x17B6, 0x17C8},   {0x1885, 0x1886},   {0x18A9, 0x18A9},
    {0x1920, 0x192B},   {0x1930, 0x1938},   {0x1A17, 0x1A1B},   {0x1A55, 0x1A5E},   {0x1A61, 0x1A74},
    {0x1ABF, 0x1AC0},   {0x1ACC, 0x1ACE},   {0x1B00, 0x1B04},   {0x1B35, 0x1B43},   {0x1B80, 0x1B82},
    {0x1BA1, 0x1BA9},   {0x1BAC, 0x1BAD},   {0x1BE7, 0x1BF1},   {0x1C24, 0x1C36},   {0x1DE7, 0x1DF4},
    {0x24B6, 0x24E9},   {0x2DE0, 0x2DFF},   {0xA674, 0xA67B},   {0xA69E, 0xA69F},   {0xA802, 0xA802},
    {0xA80B, 0xA80B},   {0xA823, 0xA827},   {0xA880, 0xA881},   {0xA8B4, 0xA8C3},   {0xA8C5, 0xA8C5},
    {0xA8FF, 0xA8FF},   {0xA926, 0xA92A},   {0xA947, 0xA952},   {0xA980, 0xA983},   {0xA9B4, 0xA9BF},
    {0xA9E5, 0xA9E5},   {0xAA29, 0xAA36},   {0xAA43, 0xAA43},   {0xAA4C, 0xAA4D},   {0xAA7B, 0xAA7D},
    {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABE},   {0xAAEB, 0xAAEF},
    {0xAAF5, 0xAAF5},   {0xABE3, 0xABEA},   {0xFB1E, 0xFB1E},   {0x10376, 0x1037A}, {0x10A01, 0x10A03},
    {0x10A05, 0x10A06}, {0x10A0C, 0x10A0F}, {0x10D24, 0x10D27}, {0x10EAB, 0x10EAC}, {0x11000, 0x11002},
    {0x11038, 0x11045}, {0x11073, 0x11074}, {0x11082, 0x11082}, {0x110B0, 0x110B8}, {0x110C2, 0x110C2},
    {0x11100, 0x11102}, {0x11127, 0x11132}, {0x11145, 0x11146}, {0x11180, 0x11182}, {0x111B3, 0x111BF},
    {0x111CE, 0x111CF}, {0x1122C, 0x11234}, {0x11237, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112E8},
    {0x11300, 0x11303}, {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134C}, {0x11357, 0x11357},
    {0x11362, 0x11363}, {0x11435, 0x11441}, {0x11443, 0x11445}, {0x114B0, 0x114C1}, {0x115AF, 0x115B5},
    {0x115B8, 0x115BE}, {0x115DC, 0x115DD}, {0x11630, 0x1163E}, {0x11640, 0x11640}, {0x116AB, 0x116B5},
    {0x1171D, 0x1172A}, {0x1182C, 0x11838}, {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193C},
    {0x11940, 0x11940}, {0x11942, 0x11942}, {0x119D1, 0x119D7}, {0x119DA, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A01, 0x11A0A}, {0x11A35, 0x11A39}, {0x11A3B, 0x11A3E}, {0x11A51, 0x11A5B}, {0x11A8A, 0x11A97},
    {0x11C2F, 0x11C36}, {0x11C38, 0x11C3E}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6}, {0x11D31, 0x11D36},
    {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D41}, {0x11D43, 0x11D43}, {0x11D47, 0x11D47},
    {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91}, {0x11D93, 0x11D96}, {0x11EF3, 0x11EF6}, {0x16F4F, 0x16F4F},
    {0x16F51, 0x16F87}, {0x16F8F, 0x16F92}, {0x16FF0, 0x16FF1}, {0x1BC9E, 0x1BC9E}, {0x1E000, 0x1E006},
    {0x1E008, 0x1E018}, {0x1E01B, 0x1E021}, {0x1E023, 0x1E024}, {0x1E026, 0x1E02A}, {0x1E947, 0x1E947},
    {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
};

constexpr Range kWhiteSpace[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Binary search needs ascending, disjoint ranges.
template <size_t N>
constexpr bool ascending(const Range (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i].first > table[i].last || (i > 0 && table[i - 1].last >= table[i].first)) return false;
  }
  return true;
}
static_assert(ascending(kOtherAlphabetic) && ascending(kWhiteSpace));

template <size_t N>
bool in_ranges(const Range (&table)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const Range& r) { return v < r.first; });
  return it != std::begin(table) && c <= std::prev(it)->last;
}

utf8proc_category_t category(char32_t c) { return utf8proc_category(static_cast<utf8proc_int32_t>(c)); }

// Cased (Unicode 3.13): upper, lower or title case letters and the characters
// with a case mapping.
bool is_cased(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
      return true;
    default:
      break;
  }
  auto cp = static_cast<utf8proc_int32_t>(c);
  return utf8proc_islower(cp) || utf8proc_isupper(cp);
}

// Case_Ignorable (Unicode 3.13): Mn, Me, Cf, Lm, Sk and the word-break
// MidLetter, MidNumLet and Single_Quote characters.
bool is_case_ignorable(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      break;
  }
  static constexpr char32_t kMid[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F, 0x05F4, 0x2018, 0x2019,
                                      0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};
  return std::binary_search(std::begin(kMid), std::end(kMid), c);
}

// A decoded text: code points, and bytes that were not well-formed as values
// above kRawByte so that they can be written back unchanged.
constexpr char32_t kRawByte = 0x110000;

std::vector<char32_t> decode_lossless(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  while (!s.empty()) {
    if (auto c = decode_utf8(s)) {
      out.push_back(c->code_point);
      s.remove_prefix(c->length);
    } else {
      out.push_back(kRawByte + static_cast<unsigned char>(s.front()));
      s.remove_prefix(1);
    }
  }
  return out;
}

// Final_Sigma (Unicode 3.13): preceded by a cased letter and not followed by
// one, case-ignorable characters skipped on both sides.
bool is_final_sigma(const std::vector<char32_t>& text, size_t at) {
  auto cased_beside = [&](ptrdiff_t step) {
    for (ptrdiff_t i = static_cast<ptrdiff_t>(at) + step; i >= 0 && i < static_cast<ptrdiff_t>(text.size());
         i += step) {
      char32_t c = text[static_cast<size_t>(i)];
      if (c >= kRawByte) return false;
      if (!is_case_ignorable(c)) return is_cased(c);
    }
    return false;
  };
  return cased_beside(-1) && !cased_beside(1);
}

}  // namespace

std::optional<Utf8Char> decode_utf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return Utf8Char{b0, 1};
  size_t length;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    unsigned char b = byte(i);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return Utf8Char{c, length};
}

std::optional<Utf8Char> decode_last_utf8(std::string_view s) {
  // A sequence is at most 4 bytes: try each possible start.
  for (size_t length = 1; length <= std::min<size_t>(4, s.size()); ++length) {
    auto c = decode_utf8(s.substr(s.size() - length));
    if (c && c->length == length) return c;
    if ((static_cast<unsigned char>(s[s.size() - length]) & 0xC0) != 0x80) break;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view s) {
  while (!s.empty()) {
    auto c = decode_utf8(s);
    if (!c) return false;
    s.remove_prefix(c->length);
  }
  return true;
}

std::u32string decode_utf8_lossy(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    if (auto c = decode_utf8(s)) {
      out.push_back(c->code_point);
      s.remove_prefix(c->length);
    } else {
      s.remove_prefix(1);
    }
  }
  return out;
}

bool is_white_space(char32_t c) { return in_ranges(kWhiteSpace, c); }

std::string_view trim_start(std::string_view s) {
  while (auto c = decode_utf8(s)) {
    if (!is_white_space(c->code_point)) break;
    s.remove_prefix(c->length);
  }
  return s;
}

std::string_view trim_end(std::string_view s) {
  while (auto c = decode_last_utf8(s)) {
    if (!is_white_space(c->code_point)) break;
    s.remove_suffix(c->length);
  }
  return s;
}

std::string_view trim_white_space(std::string_view s) { return trim_end(trim_start(s)); }

bool equals_ascii_lower(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string to_lower_unicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char c : s) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    return out;
  }
  std::vector<char32_t> text = decode_lossless(s);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= kRawByte) {
      out += static_cast<char>(c - kRawByte);
    } else if (c == 0x0130) {  // the one unconditional mapping to two code points
      out += 'i';
      append_utf8(out, 0x0307);
    } else if (c == 0x03A3) {
      append_utf8(out, is_final_sigma(text, i) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

bool is_alphabetic(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL:
      return true;
    default:
      return in_ranges(kOtherAlphabetic, c);
  }
}

bool is_numeric(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

std::string duration_text(std::chrono::nanoseconds d) {
  std::int64_t count = d.count();
  // The magnitude in unsigned arithmetic, so that the most negative value works.
  std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  struct Unit {
    std::uint64_t size;
    int digits;
    std::string_view suffix;
  };
  static constexpr std::array<Unit, 4> kUnits = {
      {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "\u00b5s"}, {1, 0, "ns"}}};
  const Unit& unit =
      *std::find_if(kUnits.begin(), kUnits.end(), [&](const Unit& u) { return n >= u.size || u.size == 1; });
  std::string out = count < 0 ? "-" : "";
  out += std::to_string(n / unit.size);
  if (std::uint64_t frac = n % unit.size) {
    std::string digits = std::to_string(frac);
    digits.insert(0, static_cast<size_t>(unit.digits) - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
  }
  out += unit.suffix;
  return out;
}

}  // namespace qv
