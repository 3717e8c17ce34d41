// Reading the saved-state file. Only a file that does not exist means a first
// start; a file that exists but cannot be read or parsed is moved aside under
// a backup name that never replaces an earlier backup, so that the defaults
// the program goes on with can never overwrite the user's data.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qv::domain {

struct SavedStateError {
  enum class Kind { NotFound, Io, Parse };
  Kind kind = Kind::NotFound;
  std::string text;  // the file-system error or the JSON reader's error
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
