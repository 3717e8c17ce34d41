// The program's command line:
//   (nothing), or any first argument but the three below   → open the GUI
//   -h | --help                                            → print the usage text
//   login [--direct] [e-mail], in either order             → console sign-in, then the GUI
// Arguments are raw operating-system bytes; only those after "login" must be
// UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qv::app {

struct GuiCommand {
  bool operator==(const GuiCommand&) const = default;
};
struct HelpCommand {
  bool operator==(const HelpCommand&) const = default;
};
struct LoginCommand {
  std::optional<std::string> email;
  bool direct = false;
  bool operator==(const LoginCommand&) const = default;
};
// A text for standard error; the process then ends with exit code 2.
struct UsageError {
  std::string text;
  bool operator==(const UsageError&) const = default;
};

using Command = std::variant<GuiCommand, HelpCommand, LoginCommand, UsageError>;

inline constexpr std::string_view kInvalidEmailChars = "邮箱包含无效字符";
inline constexpr std::string_view kLoginUsage = "用法：app login [--direct] [邮箱]（密码将在终端中安全输入）";

// `args`: the process arguments without the program path.
Command parse_command_line(std::span<const std::string> args);

// The usage text, eight lines each ending in "\n".
std::string_view usage_text();
void print_usage(std::FILE* out = stdout);

}  // namespace qv::app
