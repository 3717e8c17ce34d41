#include "app/shell/command_line.hpp"

#include "base/text.hpp"

namespace qv::app {

Command parse_command_line(std::span<const std::string> args) {
  if (args.empty()) return GuiCommand{};
  const std::string& first = args.front();
  if (first == "-h" || first == "--help") return HelpCommand{};
  if (first != "login") return GuiCommand{};

  LoginCommand login;
  for (const std::string& arg : args.subspan(1)) {
    if (!is_valid_utf8(arg)) return UsageError{std::string(kInvalidEmailChars)};
    if (arg == "-h" || arg == "--help") return HelpCommand{};
    if (arg == "--direct" && !login.direct) {
      login.direct = true;
      continue;
    }
    if (login.email || (!arg.empty() && arg.front() == '-')) return UsageError{std::string(kLoginUsage)};
    login.email = arg;
  }
  return login;
}

std::string_view usage_text() {
  // The descriptions start at display column 31 (a Chinese character takes
  // two columns).
  return "Zeltrix 桌面应用\n"
         "\n"
         "用法：\n"
         "  app                          打开图形界面\n"
         "  app login [邮箱]             登录账号后打开图形界面\n"
         "  app login --direct [邮箱]    本次登录不使用已保存的代理\n"
         "\n"
         "登录密码只在终端中隐藏输入，不支持通过命令参数传入。\n";
}

void print_usage(std::FILE* out) {
  const std::string_view text = usage_text();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace qv::app
