// Small pieces shared by the program's log files: local wall-clock texts and
// whole-write file appends that never report more than success.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::platform {

// The local wall-clock time of a Unix millisecond time in `strftime_format`,
// followed by ".mmm" when `with_millis`; "?" when it cannot be converted.
// The local zone is the process's (TZ); a test that changes TZ calls tzset().
std::string local_time_text(std::int64_t unix_ms, const char* strftime_format, bool with_millis);

// Opens `path` for appending (creating it), writes every byte (retrying
// interrupted writes) and closes it. False on any failure.
bool append_file(const std::filesystem::path& path, std::string_view data);

// Creates or truncates `path` and writes `data` as its whole content.
bool replace_file_content(const std::filesystem::path& path, std::string_view data);

// Creates the folder that holds `path`; failures are ignored.
void create_parent(const std::filesystem::path& path);

// The path with its extension replaced by "log.1" ("x.log" → "x.log.1").
std::filesystem::path rotated_log_path(const std::filesystem::path& path);

// Renames `path` to its rotated_log_path, replacing an older rotated file.
// False when the rename failed.
bool rotate_log_file(const std::filesystem::path& path);

// Panics with `lock_name` when a log's lock was poisoned (an earlier holder
// failed inside it).
void check_lock(bool poisoned, std::string_view lock_name);

}  // namespace qv::platform
