// The two opt-in pipeline logs, "footprint_pipeline.log" and
// "kline_history.log": one tagged line per pipeline event, so that a user can
// follow why a chart shows or lacks bars. Both work the same way; what sets
// them apart (file name, header, stage width, record target) is data in a
// PipelineLogKind.
//
//   session header   "=== {title} Session {Y-m-d H:M:S} ===\nfile: {path}\n{legend lines}\n"
//                    written as the whole file: each session starts afresh
//   line             "[{H:M:S.mmm}] [{stage right-aligned, 10 or 14 wide}] {text}\n"
//                    (a longer stage is written whole)
//
// A line that would take the file past 8 MiB first moves it to "*.log.1"
// (replacing an older one) and starts an empty file without a header. The
// file is opened and closed for each line under the log's lock. No failure
// ever reaches a caller: a line that cannot be written is dropped.
//
// `log` also emits an info record "[{stage}] {text}" under the log's target,
// whether or not the file is switched on (the kline history log keeps its
// two per-frame UI stages in the file only). `throttle` writes a key's line
// at most once per interval and nothing at all while the file is off.
//
// The kline history log adds a table of in-flight history jobs
// (KlineHistoryWaits): a job still pending after 5 s gets a STILL_WAITING
// line, one more every 5 s, and its done event a JOB_END line.
//
// The process has one of each (footprint_pipeline_log_file(),
// kline_history_log_file(), kline_history_waits()); tests build their own
// with a given switch, path and clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/clock.hpp"
#include "base/guarded.hpp"

namespace qv::platform {

inline constexpr std::uint64_t kPipelineLogRotateBytes = std::uint64_t{8} << 20;

// What sets one pipeline log apart.
struct PipelineLogKind {
  std::string_view file_name;                 // "footprint_pipeline.log"
  std::string_view title;                     // "Footprint Pipeline" in the session line
  std::span<const std::string_view> legend;   // header lines after "file: {}"
  std::size_t stage_width = 10;
  std::string_view target;                    // of the info records
  std::string_view opened_text;               // "{opened_text} → {path}" after a header
  std::span<const std::string_view> file_only_stages;
  std::string_view file_lock_name;            // panic texts of a poisoned lock
  std::string_view throttle_lock_name;
};

extern const PipelineLogKind kFootprintPipelineLogKind;
extern const PipelineLogKind kKlineHistoryLogKind;

// The file record of one pipeline log.
struct PipelineLogFile {
  std::filesystem::path path;
  // Bytes written since the header or the last rotation (saturating).
  std::uint64_t written_bytes = 0;
  // Set once the session header has been written.
  bool session_started = false;
};

class PipelineLog {
 public:
  PipelineLog(const PipelineLogKind& kind, bool enabled, std::filesystem::path path, Clock& clock = system_clock());
  PipelineLog(const PipelineLog&) = delete;
  PipelineLog& operator=(const PipelineLog&) = delete;

  const PipelineLogKind& kind() const { return kind_; }
  bool enabled() const { return enabled_; }
  const std::filesystem::path& path() const { return path_; }
  Clock& clock() const { return clock_; }

  // Writes the session header as the whole file (switch on only).
  void begin_session();
  // One line to the file only.
  void append(std::string_view stage, std::string_view text);
  // The line, then the info record (see the top of this file).
  void log(std::string_view stage, std::string_view text);
  // `log` at most once per key and interval; nothing while switched off.
  void throttle(std::string_view stage, std::string_view key, std::string_view text, Clock::Duration interval);

  // A copy of the file record.
  PipelineLogFile file_state();

 private:
  void append_locked(PipelineLogFile& file, std::string_view line);

  const PipelineLogKind& kind_;
  const bool enabled_;
  const std::filesystem::path path_;
  Clock& clock_;
  Guarded<PipelineLogFile> file_;
  Guarded<std::unordered_map<std::string, Clock::Instant>> throttle_;
};

// One in-flight kline history job.
struct KlineWaitEntry {
  Clock::Instant started;
  Clock::Instant last_reported;
};

// The kline history log's table of in-flight history jobs, keyed by the job
// label "{symbol}/{timeframe}". Does nothing while the log is switched off.
class KlineHistoryWaits {
 public:
  explicit KlineHistoryWaits(PipelineLog& log) : log_(log) {}

  // A dispatched job (re)starts its clock.
  void job_start(std::string_view label);
  // The job's done event: "JOB_END" "{label} waited {ms}ms" when it had an
  // entry, nothing otherwise.
  void job_end(std::string_view label);
  // Once per frame with the labels of every pending job: forgets the others
  // and writes "STILL_WAITING" for jobs pending 5 s (then every 5 s).
  void report_waits(std::span<const std::string> pending);

  std::size_t size();

 private:
  PipelineLog& log_;
  Guarded<std::unordered_map<std::string, KlineWaitEntry>> waits_;
};

// The process's logs, built on first use from their switches and the log
// file folder (log_switches.hpp); never destroyed.
PipelineLog& footprint_pipeline_log_file();
PipelineLog& kline_history_log_file();
KlineHistoryWaits& kline_history_waits();

// The process-wide operations.
void footprint_pipeline_log_begin_session();
void footprint_pipeline_log_append(std::string_view stage, std::string_view text);
void footprint_pipeline_log(std::string_view stage, std::string_view text);
void footprint_pipeline_log_raw(std::string_view stage, std::string_view text);
void ui_log_footprint_throttle(std::string_view stage, std::string_view key, std::string_view text,
                               Clock::Duration interval);

void kline_history_log_begin_session();
void kline_history_log_append(std::string_view stage, std::string_view text);
void kline_history_log(std::string_view stage, std::string_view text);
void kline_history_log_throttle(std::string_view stage, std::string_view key, std::string_view text,
                                Clock::Duration interval);
void kline_history_job_start(std::string_view label);
void kline_history_job_end(std::string_view label);
void kline_history_report_waits(std::span<const std::string> pending);

}  // namespace qv::platform
