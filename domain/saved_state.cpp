#include "domain/saved_state.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace qv::domain {
namespace fs = std::filesystem;

namespace {

// Saved states are far below this; a larger file is treated as unreadable.
constexpr std::size_t kMaxStateBytes = 512u << 20;

std::string name_with_suffix(std::string_view file_name, std::string_view suffix) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return fmt::format("{}{}", file_name, suffix);
  return fmt::format("{}{}{}", file_name.substr(0, dot), suffix, file_name.substr(dot));
}

// Renames without ever replacing an existing target.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing target.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

void back_up(const fs::path& path) {
  auto moved = move_to_backup(path);
  if (moved) {
    QV_LOG_INFO(log_target::kDomain, "Backed up corrupted state file to '{}'. It can be restored manually.", moved->string());
  } else {
    QV_LOG_WARN(log_target::kDomain, "Failed to backup corrupted state file '{}' to '{}': {}", path.string(),
                (path.parent_path() / backup_file_name(path.filename().string())).string(), moved.error());
  }
}

}  // namespace

std::string backup_file_name(std::string_view file_name) { return name_with_suffix(file_name, "_old"); }

std::expected<fs::path, std::string> move_to_backup(const fs::path& path) {
  const std::string name = path.filename().string();
  int last_error = 0;
  for (unsigned n = 1; n <= 10000; ++n) {
    const std::string backup = n == 1 ? backup_file_name(name) : name_with_suffix(name, fmt::format("_old_{}", n));
    const fs::path target = path.parent_path() / backup;
    last_error = rename_no_replace(path, target);
    if (last_error == 0) return target;
    if (last_error != EEXIST) break;
  }
  return std::unexpected(std::error_code(last_error, std::generic_category()).message());
}

namespace detail {

std::expected<void, SavedStateError> load_saved_state_bytes(
    const fs::path& data_dir, std::string_view file_name,
    const std::function<std::expected<void, std::string>(std::string_view)>& parse) {
  const fs::path path = data_dir / file_name;
  auto bytes = read_file(path, kMaxStateBytes);
  if (!bytes) {
    if (bytes.error().code == std::errc::no_such_file_or_directory) {
      return std::unexpected(SavedStateError{SavedStateError::Kind::NotFound, bytes.error().to_string()});
    }
    // The file is there but unreadable now: keep it out of reach of the state
    // writer, which would otherwise replace it with defaults.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec))) back_up(path);
    return std::unexpected(SavedStateError{SavedStateError::Kind::Io, bytes.error().to_string()});
  }
  auto parsed = parse(*bytes);
  if (parsed) return {};
  back_up(path);
  return std::unexpected(SavedStateError{SavedStateError::Kind::Parse, std::move(parsed.error())});
}

}  // namespace detail
}  // namespace qv::domain
