#include "app/shell/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/text.hpp"

namespace qv::app {
namespace {

Command parse(std::vector<std::string> args) { return parse_command_line(args); }

TEST(CommandLineTest, Grammar) {
  const UsageError usage{std::string(kLoginUsage)};
  struct Case {
    std::vector<std::string> args;
    Command expected;
  };
  const std::vector<Case> cases = {
      {{}, GuiCommand{}},
      {{"--verbose", "login"}, GuiCommand{}},
      {{"hello"}, GuiCommand{}},
      {{"\xff", "-h"}, GuiCommand{}},
      {{"--quorvane-isolated-window", "/x.launch.json"}, GuiCommand{}},
      {{"-h"}, HelpCommand{}},
      {{"--help", "login"}, HelpCommand{}},
      {{"login"}, LoginCommand{}},
      {{"login", "--direct", "a@b.c"}, LoginCommand{"a@b.c", true}},
      {{"login", "a@b.c", "--direct"}, LoginCommand{"a@b.c", true}},
      {{"login", ""}, LoginCommand{"", false}},
      {{"login", "a@b.c", "--help"}, HelpCommand{}},
      {{"login", "a@b.c", "-h", "--bogus"}, HelpCommand{}},
      {{"login", "--direct", "--direct"}, usage},
      {{"login", "a@b.c", "d@e.f"}, usage},
      {{"login", "--password=x"}, usage},
      {{"login", "-"}, usage},
      {{"login", "a@b.\xff"}, UsageError{std::string(kInvalidEmailChars)}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parse(c.args), c.expected) << shown;
  }
}

TEST(CommandLineTest, UsageDescriptionsStartAtDisplayColumn31) {
  const std::string_view text = usage_text();
  ASSERT_TRUE(text.ends_with("\n"));
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Zeltrix 桌面应用");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[6], "");
  for (int i : {3, 4, 5}) {
    // The description follows the last space; a Chinese character takes two
    // display columns.
    const std::u32string chars = decode_utf8_lossy(lines[i]);
    const std::size_t start = chars.find_last_of(U' ') + 1;
    std::size_t column = 0;
    for (std::size_t k = 0; k < start; ++k) column += chars[k] < 0x1100 ? 1 : 2;
    EXPECT_EQ(column, 31u) << lines[i];
  }
}

}  // namespace
}  // namespace qv::app
