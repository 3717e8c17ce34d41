#include "platform/log_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "platform/console.hpp"  // write_all

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

bool write_file(const fs::path& path, int flags, std::string_view data) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write_all(fd, data);
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

std::string local_time_text(std::int64_t unix_ms, const char* strftime_format, bool with_millis) {
  const std::int64_t secs = unix_ms >= 0 ? unix_ms / 1000 : -((-unix_ms + 999) / 1000);
  const auto millis = static_cast<int>(unix_ms - secs * 1000);
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return "?";
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, strftime_format, &tm);
  std::string out(buf, n);
  if (with_millis) out += fmt::format(".{:03}", millis);
  return out;
}

bool append_file(const fs::path& path, std::string_view data) { return write_file(path, O_APPEND, data); }

bool replace_file_content(const fs::path& path, std::string_view data) { return write_file(path, O_TRUNC, data); }

void create_parent(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
}

fs::path rotated_log_path(const fs::path& path) {
  fs::path rotated = path;
  rotated.replace_extension("log.1");
  return rotated;
}

bool rotate_log_file(const fs::path& path) {
  const fs::path rotated = rotated_log_path(path);
  std::error_code ec;
  fs::remove(rotated, ec);
  fs::rename(path, rotated, ec);
  return !ec;
}

void check_lock(bool poisoned, std::string_view lock_name) {
  if (poisoned) panic(std::string(lock_name));
}

}  // namespace qv::platform
