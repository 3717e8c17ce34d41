#include "app/workspace/workspace_template_save.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace qv::app {
namespace {

namespace fs = std::filesystem;

bool stem_char_kept(unsigned char c) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_';
}

std::string_view trim_ascii_space(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

fs::path template_file(const fs::path& folder, std::string_view stem) { return folder / (std::string(stem) + ".json"); }

// An entry of any kind; unreadable metadata counts as free.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

std::string template_file_stem(std::string_view name) {
  std::string out(trim_ascii_space(name));
  for (char& c : out) {
    if (!stem_char_kept(static_cast<unsigned char>(c))) c = '_';
  }
  out = std::string(trim_ascii_space(out));
  return out.empty() ? "untitled" : out;
}

std::optional<std::string> template_free_name(std::string_view stem,
                                              const std::function<bool(const std::string&)>& taken) {
  std::string_view base = stem;
  std::uint64_t k = 2;
  if (const auto dash = stem.rfind('-'); dash != std::string_view::npos && dash > 0) {
    const std::string_view tail = stem.substr(dash + 1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
    const bool digits = !tail.empty() && tail.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits && ec == std::errc{} && end == tail.data() + tail.size() && n >= 2) {
      if (n == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
      base = stem.substr(0, dash);
      k = n + 1;
    }
  }
  for (;; ++k) {
    std::string candidate = fmt::format("{}-{}", base, k);
    if (!taken(candidate)) return candidate;
    // The numbers end at the largest 64-bit value instead of wrapping.
    if (k == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  }
}

std::expected<std::string, std::string> save_workspace_template_as_new(const fs::path& folder, std::string_view requested,
                                                                       const TemplateSerializer& serialize) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const auto taken = [&](const std::string& stem) { return entry_exists(template_file(folder, stem)); };
  std::string name = template_file_stem(requested);
  std::string last_tried;
  if (taken(name)) {
    auto free = template_free_name(name, taken);
    if (!free) return std::unexpected(fmt::format("no free template name after \"{}\"", name));
    name = std::move(*free);
  }
  for (;;) {
    auto bytes = serialize(name);
    if (!bytes) return std::unexpected(bytes.error());
    const fs::path path = template_file(folder, name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int err = errno;
      if (err != EEXIST) return std::unexpected(errno_text(err));
      // Taken between the test and the create (or unreadable): the next
      // name, never the same one again.
      last_tried = name;
      auto free = template_free_name(name, [&](const std::string& s) { return s == last_tried || taken(s); });
      if (!free) return std::unexpected(fmt::format("no free template name after \"{}\"", name));
      name = std::move(*free);
      continue;
    }
    std::size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string why = n == 0 ? "failed to write whole buffer" : errno_text(errno);
        ::close(fd);
        fs::remove(path, ec);
        return std::unexpected(why);
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return name;
  }
}

}  // namespace qv::app
