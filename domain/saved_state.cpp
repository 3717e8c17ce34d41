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
#include "base/text.hpp"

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

// The n-th backup name of `file_name` (n from 1).
std::string nth_backup_name(std::string_view file_name, unsigned n) {
  return n == 1 ? backup_file_name(file_name) : name_with_suffix(file_name, fmt::format("_old_{}", n));
}

// Tries the backup names in turn with `place` (an errno, EEXIST: taken).
template <class Place>
std::expected<fs::path, std::string> to_free_backup(const fs::path& path, Place&& place) {
  const std::string name = path.filename().string();
  int last_error = 0;
  for (unsigned n = 1; n <= 10000; ++n) {
    const fs::path target = path.parent_path() / nth_backup_name(name, n);
    last_error = place(target);
    if (last_error == 0) return target;
    if (last_error != EEXIST) break;
  }
  return std::unexpected(std::error_code(last_error, std::generic_category()).message());
}

// A copy that never replaces an existing file: a hard link, or the bytes
// written to a new file where links are not supported.
int copy_no_replace(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
    return ec == std::errc::file_exists ? EEXIST : (ec.value() != 0 ? ec.value() : EIO);
  }
  return 0;
}

}  // namespace

std::optional<fs::path> back_up_unreadable(const fs::path& path) {
  auto moved = move_to_backup(path);
  if (moved) {
    QV_LOG_INFO(log_target::kDomain, "Backed up corrupted state file to '{}'. It can be restored manually.", moved->string());
    return *moved;
  }
  QV_LOG_WARN(log_target::kDomain, "Failed to backup corrupted state file '{}' to '{}': {}", path.string(),
              (path.parent_path() / backup_file_name(path.filename().string())).string(), moved.error());
  return std::nullopt;
}

std::string backup_file_name(std::string_view file_name) { return name_with_suffix(file_name, "_old"); }

std::expected<fs::path, std::string> move_to_backup(const fs::path& path) {
  return to_free_backup(path, [&](const fs::path& target) { return rename_no_replace(path, target); });
}

std::expected<fs::path, std::string> copy_to_backup(const fs::path& path) {
  auto copied = to_free_backup(path, [&](const fs::path& target) { return copy_no_replace(path, target); });
  if (copied) {
    QV_LOG_INFO(log_target::kDomain, "Kept a copy of the partly unreadable state file as '{}'.", copied->string());
  } else {
    QV_LOG_WARN(log_target::kDomain, "Failed to keep a copy of the state file '{}': {}", path.string(), copied.error());
  }
  return copied;
}

std::expected<std::string, SavedStateError> read_saved_state_bytes(const fs::path& path) {
  auto bytes = read_file(path, kMaxStateBytes);
  if (!bytes) {
    if (bytes.error().code == std::errc::no_such_file_or_directory) {
      return std::unexpected(SavedStateError{SavedStateError::Kind::NotFound, bytes.error().to_string(), {}});
    }
    // The file is there but unreadable now: keep it out of reach of the state
    // writer, which would otherwise replace it with defaults.
    SavedStateError error{SavedStateError::Kind::Io, bytes.error().to_string(), {}};
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec))) error.backup = back_up_unreadable(path);
    return std::unexpected(std::move(error));
  }
  if (!is_valid_utf8(*bytes)) {
    SavedStateError error{SavedStateError::Kind::Parse, "the file is not valid UTF-8", {}};
    error.backup = back_up_unreadable(path);
    return std::unexpected(std::move(error));
  }
  return std::move(*bytes);
}

namespace detail {

std::expected<void, SavedStateError> load_saved_state_bytes(
    const fs::path& data_dir, std::string_view file_name,
    const std::function<std::expected<void, std::string>(std::string_view)>& parse) {
  const fs::path path = data_dir / file_name;
  auto bytes = read_saved_state_bytes(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto parsed = parse(*bytes);
  if (parsed) return {};
  SavedStateError error{SavedStateError::Kind::Parse, std::move(parsed.error()), {}};
  error.backup = back_up_unreadable(path);
  return std::unexpected(std::move(error));
}

}  // namespace detail
}  // namespace qv::domain
