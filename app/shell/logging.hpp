// The process's logging set-up: the console filter from the environment, and
// the record hook that copies a fixed selection of records into the error log
// whatever the console filter says:
//   error and warn records of every target except "error_log" (those come
//   from the error log's own reports, already written), as "ERROR"/"WARN"
//   entries "{target}: {text}";
//   info records of exactly "book_transport" and "book_audit" as "INFO".
#pragma once

#include <memory>
#include <string_view>

#include "base/log.hpp"

namespace qv {
struct Switches;
}

namespace qv::platform {
class ErrorLog;
}

namespace qv::app {

class AppLogger final : public log::RecordHook {
 public:
  // `enabled`: whether the error log is on; when off nothing is forwarded.
  AppLogger(platform::ErrorLog& error_log, bool enabled) : error_log_(error_log), enabled_(enabled) {}
  bool wants(log::Level level, std::string_view target) const override;
  void on_record(const log::Record& record) override;

 private:
  platform::ErrorLog& error_log_;
  bool enabled_;
};

// Writes the record to `error_log` when it is one of the forwarded kinds.
void forward_record_to_error_log(const log::Record& record, platform::ErrorLog& error_log);

// Once, first, on the main thread: the console filter (SPDLOG_LEVEL, default
// "warn,footprint=debug"), the switches of the diagnostic log files, the
// AppLogger hook, and the panic hook when the error log is on.
void init_logging(const Switches& switches);

}  // namespace qv::app
