// The error log "error.log": every error and warning of every session, kept
// whatever the console filter says.
//
//   error_log_report("DEPTH", fmt::format(...));           // from any thread
//   error_log_report_fmt("FEED", "stream {} stalled", id);
//
// File format (UTF-8, "\n" line ends):
//   session header   "\n=== Error log session {Y-m-d H:M:S} ===\nfile: {path}\n"
//   entry            "[{Y-m-d H:M:S.mmm}] [{category}] {message}{suffix}\n"
//                    suffix " (suppressed {n} repeats)" or empty
//   panic            "[{Y-m-d H:M:S.mmm}] [PANIC] {message} at {file:line:col}\n{backtrace}\n"
//
// An entry equal (category and message, byte for byte) to the last one within
// one second of its last written copy only counts a repeat; the next copy
// after that second carries the count. When an entry would take the file past
// 8 MiB, the file is first renamed to "error.log.1" (the one rotated file).
// At session start a file of 8 MiB or more is rotated, one over 16 MiB is
// emptied instead. The file is opened, appended and closed per entry, so
// several processes can share it line by line. No failure of the log ever
// reaches a caller: an entry that cannot be written is dropped.
//
// With the log switched off (QUORVANE_ERROR_LOG, log_switches.hpp) nothing
// touches the file; the report functions still emit their log record.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/clock.hpp"

namespace qv::platform {

inline constexpr std::uint64_t kErrorLogRotateBytes = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kErrorLogEmptyOnOpenBytes = std::uint64_t{16} << 20;

// One error log file with its writing state. The process has one (see
// error_log_state()); tests make their own over a temporary path.
class ErrorLog {
 public:
  explicit ErrorLog(std::filesystem::path path, Clock& clock = system_clock());

  const std::filesystem::path& path() const { return path_; }
  // "error.log.1" beside the file.
  std::filesystem::path rotated_path() const;

  // Writes one entry (opening the session first when needed), or counts it
  // as a repeat of the last one.
  void write_entry(std::string_view category, std::string_view message);
  // Start-up rotation, then the session header. Returns whether this call
  // opened the session. Does nothing once the session is open.
  bool open_session();
  // Appends a panic line. Never waits for the lock: when another thread (or
  // this one) holds it, the line goes straight to the file.
  void write_panic(std::string_view panic_text);

  // The file size this log believes the file has.
  std::uint64_t bytes_written() const;
  bool opened() const;

 private:
  bool open_session_locked();
  // The folder, the start-up rotation, then the size the file has.
  void start_file_locked();
  void append_locked(std::string_view data);

  std::filesystem::path path_;
  Clock& clock_;
  mutable std::mutex mutex_;
  std::uint64_t bytes_written_ = 0;
  std::optional<std::string> last_category_;
  std::string last_message_;
  Clock::Instant last_written_{};
  std::uint64_t suppressed_ = 0;
  bool opened_ = false;
};

// "error.log" beside the other log files (log_file_path).
std::filesystem::path error_log_path();

// The process's error log, created on first use at error_log_path().
ErrorLog& error_log_state();

// The process-wide operations; all return at once when the log is off.
void error_log_write_entry(std::string_view category, std::string_view message);
void error_log_open_session();
void error_log_write_panic(std::string_view panic_text);

// Writes the entry, then logs "[{category}] {message}" at error level under
// the target "error_log" (the console shows it; the error log does not take
// it a second time).
void error_log_report(std::string_view category, std::string message);
void error_log_report_str(std::string_view category, std::string_view message);
template <class... Args>
void error_log_report_fmt(std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
  error_log_report(category, fmt::format(format, std::forward<Args>(args)...));
}

// Routes panics into the error log: the panic hook of base/panic.hpp (every
// guarded thread or task) and the terminate handler (a panic nothing caught).
// Each writes the "[PANIC]" line and then does what the handler before it
// did. Installed once per process; later calls do nothing.
void install_panic_hook();

// True while this thread runs the panic hook's own console report, so that
// the error log's record forwarding does not write the panic twice.
bool in_panic_report();

}  // namespace qv::platform
