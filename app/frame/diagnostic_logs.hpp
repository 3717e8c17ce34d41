// The diagnostic logs the application object writes: the footprint timing
// log, the two pipeline logs and the error log. The process's own by
// default; tests hand the application logs of their own.
#pragma once

#include "app/intake/intake_outcome.hpp"

namespace qv::platform {
class ErrorLog;
class FootprintProfileLog;
class PipelineLog;
}  // namespace qv::platform

namespace qv::app {

struct DiagnosticLogs {
  platform::FootprintProfileLog* footprint_profile = nullptr;
  platform::PipelineLog* kline_history = nullptr;
  platform::PipelineLog* footprint_pipeline = nullptr;
  platform::ErrorLog* error_log = nullptr;  // none: switched off
};

// The process-wide logs (the error log only when it is switched on).
DiagnosticLogs process_diagnostic_logs();

// Starts the sessions in start-up order: timing log, kline history log, error
// log, footprint pipeline log.
void open_diagnostic_sessions(const DiagnosticLogs& logs);

// Writes a line of an intake to its log: a kline history or footprint
// pipeline line through that log's entry (its throttled entry when the line
// has a key), a footprint trace through the timing log's plain or timed trace.
void write_trace_line(const DiagnosticLogs& logs, const TraceLine& line);

}  // namespace qv::app
