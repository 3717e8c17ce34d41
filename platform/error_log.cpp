#include "platform/error_log.hpp"

#include <atomic>
#include <exception>
#include <system_error>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "base/panic.hpp"
#include "platform/log_files.hpp"
#include "platform/log_switches.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

// Set while this thread holds an ErrorLog's lock: a panic raised meanwhile
// must not try to take it again.
thread_local bool t_holding_log_lock = false;
thread_local bool t_in_panic_report = false;

struct HoldingFlag {
  HoldingFlag() { t_holding_log_lock = true; }
  ~HoldingFlag() { t_holding_log_lock = false; }
};

std::string local_time_text(std::int64_t unix_ms, bool with_millis) {
  return platform::local_time_text(unix_ms, "%Y-%m-%d %H:%M:%S", with_millis);
}

std::uint64_t file_size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::string panic_line(std::int64_t unix_ms, std::string_view panic_text) {
  while (panic_text.ends_with('\n')) panic_text.remove_suffix(1);
  return fmt::format("[{}] [PANIC] {}\n", local_time_text(unix_ms, true), panic_text);
}

std::atomic<ErrorLog*> g_state{nullptr};

}  // namespace

ErrorLog::ErrorLog(fs::path path, Clock& clock) : path_(std::move(path)), clock_(clock) {}

fs::path ErrorLog::rotated_path() const { return rotated_log_path(path_); }

std::uint64_t ErrorLog::bytes_written() const {
  std::lock_guard lock(mutex_);
  return bytes_written_;
}

bool ErrorLog::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void ErrorLog::append_locked(std::string_view data) {
  const std::uint64_t len = data.size();
  std::uint64_t new_size = saturating_add(bytes_written_, len);
  if (bytes_written_ != 0 && new_size > kErrorLogRotateBytes) {
    if (!rotate_log_file(path_)) {
      std::error_code ec;
      fs::resize_file(path_, 0, ec);
      if (ec) return;
    }
    bytes_written_ = 0;
    new_size = len;
  }
  if (append_file(path_, data)) bytes_written_ = new_size;
}

void ErrorLog::start_file_locked() {
  create_parent(path_);
  std::error_code ec;
  const auto size = fs::file_size(path_, ec);
  if (!ec && size > kErrorLogEmptyOnOpenBytes) {
    fs::resize_file(path_, 0, ec);
  } else if (!ec && size >= kErrorLogRotateBytes) {
    (void)rotate_log_file(path_);
  }
  bytes_written_ = file_size_or_zero(path_);
}

bool ErrorLog::open_session_locked() {
  if (opened_) return false;
  start_file_locked();
  last_category_.reset();
  append_locked(fmt::format("\n=== Error log session {} ===\nfile: {}\n", local_time_text(clock_.unix_millis(), false),
                            path_.string()));
  if (bytes_written_ == 0) return false;
  opened_ = true;
  return true;
}

bool ErrorLog::open_session() {
  bool newly_opened = false;
  {
    std::lock_guard lock(mutex_);
    HoldingFlag holding;
    newly_opened = open_session_locked();
  }
  if (newly_opened) QV_LOG_INFO(log_target::kErrorLog, "error log → {}", path_.string());
  return newly_opened;
}

void ErrorLog::write_entry(std::string_view category, std::string_view message) {
  std::unique_lock lock(mutex_);
  if (!opened_) {
    lock.unlock();
    open_session();
    lock.lock();
    if (!opened_) return;
  }
  HoldingFlag holding;
  const Clock::Instant now = clock_.now();
  std::string suffix;
  if (last_category_ && *last_category_ == category && last_message_ == message) {
    if (now - last_written_ < std::chrono::seconds(1)) {
      suppressed_ = saturating_add(suppressed_, 1);
      return;
    }
    if (suppressed_ > 0) suffix = fmt::format(" (suppressed {} repeats)", suppressed_);
    suppressed_ = 0;
    last_written_ = now;
  } else {
    last_category_ = std::string(category);
    last_message_ = std::string(message);
    last_written_ = now;
    suppressed_ = 0;
  }
  append_locked(fmt::format("[{}] [{}] {}{}\n", local_time_text(clock_.unix_millis(), true), category, message,
                            suffix));
}

void ErrorLog::write_panic(std::string_view panic_text) {
  const std::string line = panic_line(clock_.unix_millis(), panic_text);
  if (!t_holding_log_lock && mutex_.try_lock()) {
    std::lock_guard lock(mutex_, std::adopt_lock);
    HoldingFlag holding;
    if (!opened_) {
      start_file_locked();
      opened_ = true;
    }
    append_locked(line);
    return;
  }
  create_parent(path_);
  (void)append_file(path_, line);
}

fs::path error_log_path() { return log_file_path("error.log"); }

ErrorLog& error_log_state() {
  // Never destroyed: threads may report while the process exits.
  static ErrorLog* const state = [] {
    auto* created = new ErrorLog(error_log_path());
    g_state.store(created, std::memory_order_release);
    return created;
  }();
  return *state;
}

void error_log_write_entry(std::string_view category, std::string_view message) {
  if (!error_log_enabled()) return;
  error_log_state().write_entry(category, message);
}

void error_log_open_session() {
  if (!error_log_enabled()) return;
  error_log_state().open_session();
}

void error_log_write_panic(std::string_view panic_text) {
  if (!error_log_enabled()) return;
  if (ErrorLog* state = g_state.load(std::memory_order_acquire)) {
    state->write_panic(panic_text);
    return;
  }
  const fs::path path = error_log_path();
  create_parent(path);
  (void)append_file(path, panic_line(system_clock().unix_millis(), panic_text));
}

void error_log_report(std::string_view category, std::string message) {
  error_log_report_str(category, message);
}

void error_log_report_str(std::string_view category, std::string_view message) {
  error_log_write_entry(category, message);
  QV_LOG_ERROR(log_target::kErrorLog, "[{}] {}", category, message);
}

bool in_panic_report() { return t_in_panic_report; }

namespace {

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void terminate_handler() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const Panic& p) {
      error_log_write_panic(p.text());
    } catch (const std::exception& e) {
      error_log_write_panic(Panic(std::string("uncaught exception: ") + e.what()).text());
    } catch (...) {
      error_log_write_panic(Panic("non-string panic payload").text());
    }
  }
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_panic_hook([](const PanicReport& report) {
      error_log_write_panic(report.panic.text());
      // What the default hook does: one error record for the console.
      t_in_panic_report = true;
      QV_LOG_ERROR(log_target::kPanic, "[PANIC] {}: {}", report.context, report.panic.text());
      t_in_panic_report = false;
    });
    g_previous_terminate = std::set_terminate(terminate_handler);
  });
}

}  // namespace qv::platform
