#include "base/text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

std::string code(char32_t cp) { return fmt::format("U+{:04X}", static_cast<std::uint32_t>(cp)); }

TEST(Utf8, DecodesAndSkipsInvalidBytes) {
  struct Case {
    std::string_view text;
    std::u32string expected;
  };
  const Case cases[] = {
      {"", U""},
      {"A z", U"A z"},
      {"订单流 沪深", U"订单流 沪深"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},  // four bytes
      {"a\xFF"
       "b",
       U"ab"},  // never a UTF-8 byte
      {"a\x80"
       "b",
       U"ab"},  // stray continuation byte
      {"\xE6\xB2"
       "x",
       U"x"},  // sequence cut short
      {"\xED\xA0\x80"
       "x",
       U"x"},                       // encoded surrogate
      {"\xE6\xB2\xAA", U"\u6CAA"},  // 沪 at the very end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.text), c.expected) << "text of " << c.text.size() << " bytes";
  }
}

TEST(Utf8, EncodesScalarValuesAndReplacesOthers) {
  static_assert(utf8_bytes(0xE154).view() == "\xEE\x85\x94");
  const char32_t round_trip[] = {U'A', 0x7F, 0x80, 0x7FF, 0x800, 0x6CAA, 0xFFFF, 0x10000, 0x10FFFF};
  for (char32_t cp : round_trip) {
    Utf8Bytes u = utf8_bytes(cp);
    EXPECT_EQ(decode_utf8_lossy(u.view()), std::u32string(1, cp)) << code(cp);
    EXPECT_EQ(u.c_str()[u.size], '\0');
  }
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    EXPECT_EQ(utf8_bytes(bad).view(), "\xEF\xBF\xBD") << code(bad);  // U+FFFD
  }
}

}  // namespace
}  // namespace qv
