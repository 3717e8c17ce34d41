#include "platform/console.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace qv::platform {
namespace {

// Reads byte by byte so that nothing after the line is taken from the input.
bool read_line_into(int fd, std::string& line) {
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0 || c == '\n') break;
    line.push_back(c);
  }
  if (line.ends_with('\r')) line.pop_back();
  return true;
}

}  // namespace

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<std::string> read_line(int fd) {
  std::string line;
  if (!read_line_into(fd, line)) return std::nullopt;
  return line;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<SecretString> read_hidden_line(int in_fd, int out_fd, std::string_view prompt) {
  termios saved{};
  if (!is_terminal(in_fd) || ::tcgetattr(in_fd, &saved) != 0) return std::nullopt;
  termios hidden = saved;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
  if (::tcsetattr(in_fd, TCSANOW, &hidden) != 0) return std::nullopt;
  std::string line;
  const bool ok = write_all(out_fd, prompt) && read_line_into(in_fd, line);
  ::tcsetattr(in_fd, TCSANOW, &saved);
  (void)write_all(out_fd, "\n");
  SecretString secret(std::move(line));
  if (!ok) return std::nullopt;
  return secret;
}

}  // namespace qv::platform
