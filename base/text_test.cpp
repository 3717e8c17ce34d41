#include "base/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(Text, Utf8Validation) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},                   // é
      {"\xE2\x82\xAC", true},               // €
      {"\xF0\x9D\x84\x9E", true},           // U+1D11E
      {"\xEF\xBF\xBF", true},               // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
      {std::string_view("a\0b", 3), true},  // NUL is a character
      {"\x80", false},                      // lone continuation byte
      {"\xC0\xAF", false},                  // overlong '/'
      {"\xC1\xBF", false},                  // overlong
      {"\xE0\x80\xAF", false},              // overlong
      {"\xF0\x8F\xBF\xBF", false},          // overlong U+FFFF
      {"\xED\xA0\x80", false},              // surrogate U+D800
      {"\xED\xBF\xBF", false},              // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false},          // U+110000
      {"\xF5\x80\x80\x80", false},          // no such lead byte
      {"\xFF", false},
      {"a\xC3", false},                         // truncated at the end
      {"\xE2\x82", false},                      // truncated
      {"\xE2\x82(", false},                     // continuation byte missing
      {"\xC3\xA9\xC3\xA9\xF0\x9D\x84", false},  // valid start, truncated end
  };
  for (const Case& c : cases) EXPECT_EQ(qv::is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Text, EncodeDecodeRoundTripAtEveryLengthBoundary) {
  for (char32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes = qv::encode_utf8(c);
    auto first = qv::decode_utf8(bytes + "x");
    auto last = qv::decode_last_utf8("x" + bytes);
    ASSERT_TRUE(first && last) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(first->code_point, c);
    EXPECT_EQ(first->length, bytes.size());
    EXPECT_EQ(last->code_point, c);
    EXPECT_EQ(last->length, bytes.size());
  }
  // Not scalar values: replaced.
  EXPECT_EQ(qv::encode_utf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(qv::encode_utf8(0x110000), "\xEF\xBF\xBD");
  EXPECT_FALSE(qv::decode_utf8(""));
  EXPECT_FALSE(qv::decode_last_utf8("a\xA9"));  // a continuation byte with no lead
}

TEST(Text, WhiteSpaceTrimming) {
  struct Case {
    std::string_view text, start, end, both;
  };
  const Case cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\t\n\v\f\rx\r\n", "x\r\n", "\t\n\v\f\rx", "x"},
      // NEL, NBSP, ogham space, en quad, hair space, line/paragraph separators
      {"\u0085\u00A0\u1680x\u2000\u200A\u2028\u2029", "x\u2000\u200A\u2028\u2029", "\u0085\u00A0\u1680x",
       "x"},
      // narrow NBSP, medium mathematical space, ideographic space
      {"\u202F\u205F\u3000\u4E2D\u3000", "\u4E2D\u3000", "\u202F\u205F\u3000\u4E2D", "\u4E2D"},
      // zero-width space and BOM are not White_Space
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF"},
      {" \u3000 ", "", "", ""},
      {"", "", "", ""},
      // trimming stops at bytes that are not well-formed
      {" \xC3 x", "\xC3 x", " \xC3 x", "\xC3 x"},
      {"x \xA0", "x \xA0", "x \xA0", "x \xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(qv::trim_start(c.text), c.start);
    EXPECT_EQ(qv::trim_end(c.text), c.end);
    EXPECT_EQ(qv::trim_white_space(c.text), c.both);
  }
}

TEST(Text, LowerCase) {
  struct Case {
    std::string_view text, lower;
  };
  const Case cases[] = {
      {"BTCUSDT Perp", "btcusdt perp"},
      {"\u00C4\u00D6\u00DC\u00C9", "\u00E4\u00F6\u00FC\u00E9"},  // ÄÖÜÉ
      {"\u0130", "i\u0307"},                                     // İ: the full mapping has two code points
      {"\u01C5", "\u01C6"},                                      // title-case ǅ
      {"\u1E9E", "\u00DF"},                                      // capital sharp s
      {"\u0410\u0411\u0412", "\u0430\u0431\u0432"},              // Cyrillic
      {"\uFF21", "\uFF41"},                                      // full-width A
      {"\U00010400", "\U00010428"},                              // Deseret, beyond the BMP
      // Greek capital sigma: final form at the end of a word only
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
      {"\u03A3\u0391\u03A3 \u03A3", "\u03C3\u03B1\u03C2 \u03C3"},
      {"\u0391\u03A3.", "\u03B1\u03C2."},
      {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},  // an apostrophe inside a word is skipped
      {"\u4E2D\u6587", "\u4E2D\u6587"},
      // bytes that are not well-formed are kept as they are
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::to_lower_unicode(c.text), c.lower) << testing::PrintToString(c.text);
}

TEST(Text, AsciiCaseLeavesOtherBytesAlone) {
  EXPECT_EQ(qv::ascii_lower("BtcUSDT-1000@Z"), "btcusdt-1000@z");
  EXPECT_EQ(qv::ascii_upper("btcUsdt-1000`a{z"), "BTCUSDT-1000`A{Z");
  EXPECT_EQ(qv::ascii_lower("\u00C4\u0130"), "\u00C4\u0130");  // Ä and İ are not ASCII
  EXPECT_EQ(qv::ascii_upper("\u00E4\u00FF"), "\u00E4\u00FF");
}

TEST(Text, CharacterClasses) {
  struct Case {
    char32_t c;
    bool alphabetic, numeric;
  };
  const Case cases[] = {
      {U'a', true, false},
      {U'Z', true, false},
      {U'\u00E9', true, false},       // é
      {U'\u4E2D', true, false},       // 中 (Lo)
      {U'\u02B0', true, false},       // modifier letter (Lm)
      {U'\u216B', true, true},        // Roman twelve (Nl)
      {U'\u0345', true, false},       // combining ypogegrammeni (Mn, Other_Alphabetic)
      {U'\u093E', true, false},       // Devanagari vowel sign AA (Mc, Other_Alphabetic)
      {U'\u24B6', true, false},       // circled A (So, Other_Alphabetic)
      {U'\u0301', false, false},      // combining acute accent (Mn)
      {U'7', false, true},
      {U'\u0663', false, true},       // Arabic-Indic three (Nd)
      {U'\u00BD', false, true},       // ½ (No)
      {U'\u2460', false, true},       // circled one (No)
      {U'_', false, false},
      {U' ', false, false},
      {U'\u20AC', false, false},      // €
      {U'\U0001F600', false, false},  // emoji
      {0x10FFFF, false, false},
      {0x110000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(qv::is_alphabetic(c.c), c.alphabetic);
    EXPECT_EQ(qv::is_numeric(c.c), c.numeric);
    EXPECT_EQ(qv::is_alphanumeric(c.c), c.alphabetic || c.numeric);
  }
}

TEST(Text, DurationText) {
  struct Case {
    std::chrono::nanoseconds d;
    std::string_view text;
  };
  const Case cases[] = {
      {0ns, "0ns"},
      {7ns, "7ns"},
      {999ns, "999ns"},
      {1us, "1\u00B5s"},
      {12us, "12\u00B5s"},
      {1500ns, "1.5\u00B5s"},
      {1001ns, "1.001\u00B5s"},
      {250ms, "250ms"},
      {1ms + 1ns, "1.000001ms"},
      {999999999ns, "999.999999ms"},
      {2s, "2s"},
      {60s + 500ms, "60.5s"},
      {1s + 1ns, "1.000000001s"},
      {1h, "3600s"},
      {-1500ms, "-1.5s"},
      {-3ns, "-3ns"},
      {std::chrono::nanoseconds::max(), "9223372036.854775807s"},
      {std::chrono::nanoseconds::min(), "-9223372036.854775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::duration_text(c.d), c.text) << c.d.count() << "ns";
}

}  // namespace
