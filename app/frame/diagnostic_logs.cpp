#include "app/frame/diagnostic_logs.hpp"

#include <cmath>
#include <cstdint>

#include "base/numbers.hpp"
#include "platform/error_log.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/log_switches.hpp"
#include "platform/pipeline_log.hpp"

namespace qv::app {

DiagnosticLogs process_diagnostic_logs() {
  return {&platform::footprint_profile_log(), &platform::kline_history_log_file(),
          &platform::footprint_pipeline_log_file(),
          platform::error_log_enabled() ? &platform::error_log_state() : nullptr};
}

namespace {

// Whole milliseconds, truncated, as the timing log counts them.
std::uint64_t whole_ms(double ms) { return ms > 0 ? saturating_cast<std::uint64_t>(std::floor(ms)) : 0; }

}  // namespace

// A line goes to its log's entry: the pipeline logs write it (a keyed line
// at most once per interval, by the log's own throttle) and mirror it as an
// info record; the timing log writes plain and timed traces.
void write_trace_line(const DiagnosticLogs& logs, const TraceLine& line) {
  switch (line.target) {
    case LogTarget::KlineHistory:
    case LogTarget::FootprintPipeline: {
      platform::PipelineLog& log =
          line.target == LogTarget::KlineHistory ? *logs.kline_history : *logs.footprint_pipeline;
      if (line.throttle_key.empty()) {
        log.log(line.stage, line.text);
      } else {
        log.throttle(line.stage, line.throttle_key, line.text, line.throttle);
      }
      return;
    }
    case LogTarget::FootprintTrace:
      if (line.elapsed_ms) {
        logs.footprint_profile->trace_timed(line.stage, line.text, whole_ms(*line.elapsed_ms), whole_ms(line.slow_ms));
      } else {
        logs.footprint_profile->trace(line.stage, line.text);
      }
      return;
  }
}

void open_diagnostic_sessions(const DiagnosticLogs& logs) {
  logs.footprint_profile->open();
  logs.kline_history->begin_session();
  if (logs.error_log != nullptr) logs.error_log->open_session();
  // Not built yet: installing the seed scripts, which comes here.
  logs.footprint_pipeline->begin_session();
}

}  // namespace qv::app
