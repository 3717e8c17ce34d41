// Reading the saved-state file. Only a file that does not exist means a first
// start; a file that exists but cannot be read, is not UTF-8 or cannot be
// parsed is moved aside under a backup name that never replaces an earlier
// backup, so that the defaults the program goes on with can never overwrite
// the user's data. A file that is only partly recovered is copied aside the
// same way before anything replaces it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::domain {

struct SavedStateError {
  enum class Kind { NotFound, Io, Parse };
  Kind kind = Kind::NotFound;
  std::string text;  // the file-system error or the JSON reader's error
  // Where the file was moved (Io, Parse); none when it stayed in place.
  std::optional<std::filesystem::path> backup;
  // No file yet: the program starts fresh and may write its state.
  bool first_start() const { return kind == Kind::NotFound; }
  const std::string& to_string() const { return text; }
};

// "{stem}_old{ext}" from the last "."; "{name}_old" without one.
std::string backup_file_name(std::string_view file_name);

// Moves `path` to a free backup name in its folder: the plain backup name, or
// "{stem}_old_2{ext}", "{stem}_old_3{ext}", ... when that is taken. Returns
// the path used.
std::expected<std::filesystem::path, std::string> move_to_backup(const std::filesystem::path& path);

// Keeps a copy of `path` under a free backup name (as move_to_backup names
// it) and leaves the file in place. Returns the path used.
std::expected<std::filesystem::path, std::string> copy_to_backup(const std::filesystem::path& path);

// move_to_backup with its outcome logged; the backup path, none when the
// file could not be moved.
std::optional<std::filesystem::path> back_up_unreadable(const std::filesystem::path& path);

// The bytes of the state file at `path`, checked to be UTF-8. Not found: a
// first start. Any other read error, or bytes that are not UTF-8, move the
// file aside first (Io, Parse).
std::expected<std::string, SavedStateError> read_saved_state_bytes(const std::filesystem::path& path);

// Reads and parses the file `file_name` of the data directory `data_dir`.
// `parse` returns the record or the reader's error text.
template <class State>
using StateParser = std::function<std::expected<State, std::string>(std::string_view)>;

namespace detail {
// The untyped part: reads the bytes, backs the file up on a read error, and
// calls `parse`, backing up again when it fails.
std::expected<void, SavedStateError> load_saved_state_bytes(
    const std::filesystem::path& data_dir, std::string_view file_name,
    const std::function<std::expected<void, std::string>(std::string_view)>& parse);
}  // namespace detail

template <class State>
std::expected<State, SavedStateError> load_saved_state(const std::filesystem::path& data_dir, std::string_view file_name,
                                                       const StateParser<State>& parse) {
  std::expected<State, std::string> parsed = std::unexpected(std::string());
  auto done = detail::load_saved_state_bytes(data_dir, file_name, [&](std::string_view bytes) -> std::expected<void, std::string> {
    parsed = parse(bytes);
    if (!parsed) return std::unexpected(parsed.error());
    return {};
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(*parsed);
}

}  // namespace qv::domain
