// Durable file operations. State files are replaced atomically (a temporary
// file in the target's folder, written in full, flushed to disk, renamed over
// the target, then the folder flushed), files that hold secrets are created
// exclusively and owner-only, and every read has a size cap.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qv {

struct IoError {
  std::error_code code;
  std::filesystem::path path;
  std::string operation;  // "open", "write", "fsync", "rename", ...

  // "{operation} {path}: {message}", e.g. "rename /a/b: Permission denied".
  std::string to_string() const;
};

// Replaces `path` with `bytes` so that a reader (or a crash) sees either the
// old or the new contents, never a mix. On failure before the rename the
// temporary file is removed and the target is untouched. An existing target's
// permission bits are kept; a new file is owner-only (0600). A failure to
// flush the folder after the rename is reported although the new contents are
// already in place.
std::expected<void, IoError> atomic_replace(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` with `bytes`, failing when anything (a file, a symbolic link)
// already exists there; mode 0600 whatever the umask, contents and folder
// flushed to disk. For files that hold secrets. A file that could not be
// written in full is removed again.
std::expected<void, IoError> create_exclusive_owner_only(const std::filesystem::path& path,
                                                         std::string_view bytes);

// Creates the folder `path` (and missing parents, with default permissions) and
// sets it to 0700. A symbolic link or a non-folder at `path` is an error.
std::expected<void, IoError> ensure_dir_owner_only(const std::filesystem::path& path);

// Reads the whole file; a file larger than `max_bytes` is an error (EFBIG)
// without reading more than max_bytes + 1 bytes of it.
std::expected<std::string, IoError> read_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace qv

template <>
struct fmt::formatter<qv::IoError> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const qv::IoError& e, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
