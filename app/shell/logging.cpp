#include "app/shell/logging.hpp"

#include <fmt/format.h>

#include <mutex>

#include "base/log_targets.hpp"
#include "platform/error_log.hpp"
#include "platform/log_switches.hpp"

namespace qv::app {
namespace {

bool is_book_target(std::string_view target) {
  return target == log_target::kBookTransport || target == log_target::kBookAudit;
}

// The records copied into the error log.
bool forwarded(log::Level level, std::string_view target) {
  if (level == log::Level::Error || level == log::Level::Warn) return target != log_target::kErrorLog;
  return level == log::Level::Info && is_book_target(target);
}

}  // namespace

bool AppLogger::wants(log::Level level, std::string_view target) const { return enabled_ && forwarded(level, target); }

void AppLogger::on_record(const log::Record& record) {
  if (enabled_) forward_record_to_error_log(record, error_log_);
}

void forward_record_to_error_log(const log::Record& record, platform::ErrorLog& error_log) {
  // The panic hook has written its own line already.
  if (platform::in_panic_report() || !forwarded(record.level, record.target)) return;
  const std::string_view category = record.level == log::Level::Error  ? "ERROR"
                                     : record.level == log::Level::Warn ? "WARN"
                                                                        : "INFO";
  error_log.write_entry(category, fmt::format("{}: {}", record.target, record.text));
}

void init_logging(const Switches& switches) {
  static std::once_flag once;
  std::call_once(once, [&] {
    log::init_from_switches(switches);
    platform::install_log_switches(platform::log_switches(switches));
    const bool on = platform::error_log_enabled();
    if (on) {
      log::set_hook(std::make_shared<AppLogger>(platform::error_log_state(), true));
      platform::install_panic_hook();
    }
  });
}

}  // namespace qv::app
