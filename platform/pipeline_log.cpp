#include "platform/pipeline_log.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "platform/log_files.hpp"
#include "platform/log_switches.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFootprintLegend[] = {
    "flow: SEAL → FILL/WINDOW → CACHE → SCHED → AGG → SNAPSHOT → UI",
    "stages:",
    "SEAL      tick seal / meta seed",
    "FILL      manual Tick 填补",
    "WINDOW    viewport auto hydrate trigger",
    "CACHE     disk footprints/ read or write",
    "SCHED     schedule_footprint_hydrate",
    "AGG       tick→footprint aggregate (background)",
    "SNAPSHOT  apply_footprint_bars (memory)",
    "UI        bars visible to FootprintChart",
    "CLEAR     memory cache wiped",
    "disable: QUORVANE_FOOTPRINT_PIPELINE_LOG=0",
};

constexpr std::string_view kKlineLegend[] = {
    "stages: UI_IDLE / UI_NO_REQUEST / UI_REQUEST → VIEWPORT → DISK_* / SKIP_* → APPLY",
    "pan: drag toward older bars (content moves right) loads history; drag toward newer does not",
    "UI reason skip:not_near_oldest = left edge still >80 bars from oldest RAM bar",
    "skip:exhausted_flag only applies away from the left edge — near-oldest still requests REST",
    "if you pan and nothing appears, look for the last stage and STILL_WAITING",
    "disable: QUORVANE_KLINE_HISTORY_LOG=0",
};

// The per-frame UI stages the kline history log keeps out of the program log.
constexpr std::string_view kKlineFileOnlyStages[] = {"UI_IDLE", "UI_NO_REQUEST"};

std::int64_t whole_seconds(Clock::Duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

}  // namespace

const PipelineLogKind kFootprintPipelineLogKind{
    .file_name = "footprint_pipeline.log",
    .title = "Footprint Pipeline",
    .legend = kFootprintLegend,
    .stage_width = 10,
    .target = log_target::kFootprintPipeline,
    .opened_text = "footprint pipeline log",
    .file_only_stages = {},
    .file_lock_name = "footprint pipeline log mutex",
    .throttle_lock_name = "footprint pipeline throttle",
};

const PipelineLogKind kKlineHistoryLogKind{
    .file_name = "kline_history.log",
    .title = "Kline History",
    .legend = kKlineLegend,
    .stage_width = 14,
    .target = log_target::kKlineHistory,
    .opened_text = "kline history log",
    .file_only_stages = kKlineFileOnlyStages,
    .file_lock_name = "kline history log mutex",
    .throttle_lock_name = "kline history throttle",
};

PipelineLog::PipelineLog(const PipelineLogKind& kind, bool enabled, fs::path path, Clock& clock)
    : kind_(kind), enabled_(enabled), path_(path), clock_(clock), file_(PipelineLogFile{std::move(path), 0, false}) {}

PipelineLogFile PipelineLog::file_state() {
  auto file = file_.lock();
  return *file;
}

void PipelineLog::begin_session() {
  if (!enabled_) return;
  bool started = false;
  {
    auto file = file_.lock();
    check_lock(file.poisoned(), kind_.file_lock_name);
    std::string header = fmt::format("=== {} Session {} ===\nfile: {}\n", kind_.title,
                                     local_time_text(clock_.unix_millis(), "%Y-%m-%d %H:%M:%S", false),
                                     path_.string());
    for (std::string_view line : kind_.legend) {
      header += line;
      header += '\n';
    }
    header += '\n';
    create_parent(path_);
    if (replace_file_content(path_, header)) {
      file->session_started = true;
      file->written_bytes = header.size();
      started = true;
    }
  }
  if (started) QV_LOG_INFO(kind_.target, "{} → {}", kind_.opened_text, path_.string());
}

void PipelineLog::append_locked(PipelineLogFile& file, std::string_view line) {
  if (file.written_bytes != 0 && saturating_add(file.written_bytes, line.size()) > kPipelineLogRotateBytes) {
    if (!rotate_log_file(path_) && !replace_file_content(path_, {})) return;
    file.written_bytes = 0;
  }
  if (append_file(path_, line)) file.written_bytes = saturating_add(file.written_bytes, line.size());
}

void PipelineLog::append(std::string_view stage, std::string_view text) {
  if (!enabled_) return;
  const std::string line = fmt::format("[{}] [{:>{}}] {}\n",
                                       local_time_text(clock_.unix_millis(), "%H:%M:%S", true), stage,
                                       kind_.stage_width, text);
  {
    auto file = file_.lock();
    check_lock(file.poisoned(), kind_.file_lock_name);
    if (file->session_started) {
      append_locked(*file, line);
      return;
    }
  }
  // A session whose header could not be written is retried first; the line
  // is dropped while that keeps failing.
  begin_session();
  auto file = file_.lock();
  check_lock(file.poisoned(), kind_.file_lock_name);
  if (file->session_started) append_locked(*file, line);
}

void PipelineLog::log(std::string_view stage, std::string_view text) {
  append(stage, text);
  if (std::find(kind_.file_only_stages.begin(), kind_.file_only_stages.end(), stage) != kind_.file_only_stages.end()) {
    return;
  }
  QV_LOG_INFO(kind_.target, "[{}] {}", stage, text);
}

void PipelineLog::throttle(std::string_view stage, std::string_view key, std::string_view text,
                           Clock::Duration interval) {
  if (!enabled_) return;
  {
    auto table = throttle_.lock();
    check_lock(table.poisoned(), kind_.throttle_lock_name);
    const Clock::Instant now = clock_.now();
    auto it = table->find(std::string(key));
    if (it != table->end()) {
      if (now - it->second < interval) return;
      it->second = now;
    } else {
      table->emplace(std::string(key), now);
    }
  }
  log(stage, text);
}

// --- kline history waits ---

namespace {
constexpr std::string_view kWaitsLockName = "kline history waits";
}

void KlineHistoryWaits::job_start(std::string_view label) {
  if (!log_.enabled()) return;
  auto waits = waits_.lock();
  check_lock(waits.poisoned(), kWaitsLockName);
  const Clock::Instant now = log_.clock().now();
  waits->insert_or_assign(std::string(label), KlineWaitEntry{now, now});
}

void KlineHistoryWaits::job_end(std::string_view label) {
  if (!log_.enabled()) return;
  auto waits = waits_.lock();
  check_lock(waits.poisoned(), kWaitsLockName);
  auto it = waits->find(std::string(label));
  if (it == waits->end()) return;
  const std::uint64_t waited = whole_ms(log_.clock().now() - it->second.started);
  waits->erase(it);
  // Written under the table's lock: the table may be held while the file is
  // locked, never the reverse.
  log_.log("JOB_END", fmt::format("{} waited {}ms", label, waited));
}

void KlineHistoryWaits::report_waits(std::span<const std::string> pending) {
  if (!log_.enabled()) return;
  const std::unordered_set<std::string_view> pending_set(pending.begin(), pending.end());
  std::vector<std::string> messages;
  {
    auto waits = waits_.lock();
    check_lock(waits.poisoned(), kWaitsLockName);
    const Clock::Instant now = log_.clock().now();
    std::erase_if(*waits, [&](const auto& entry) { return !pending_set.contains(entry.first); });
    for (const std::string& label : pending) {
      auto [it, inserted] = waits->try_emplace(label, KlineWaitEntry{now, now});
      KlineWaitEntry& entry = it->second;
      if (whole_seconds(now - entry.started) >= 5 && whole_seconds(now - entry.last_reported) >= 5) {
        entry.last_reported = now;
        messages.push_back(
            fmt::format("{} no done event yet · {}ms — chart will not request again until this job finishes", label,
                        whole_ms(now - entry.started)));
      }
    }
  }
  for (const std::string& message : messages) log_.log("STILL_WAITING", message);
}

std::size_t KlineHistoryWaits::size() {
  auto waits = waits_.lock();
  return waits->size();
}

// --- the process's logs ---

PipelineLog& footprint_pipeline_log_file() {
  static PipelineLog* const log = new PipelineLog(kFootprintPipelineLogKind, footprint_pipeline_log_enabled(),
                                                  log_file_path(kFootprintPipelineLogKind.file_name));
  return *log;
}

PipelineLog& kline_history_log_file() {
  static PipelineLog* const log =
      new PipelineLog(kKlineHistoryLogKind, kline_history_log_enabled(), log_file_path(kKlineHistoryLogKind.file_name));
  return *log;
}

KlineHistoryWaits& kline_history_waits() {
  static KlineHistoryWaits* const waits = new KlineHistoryWaits(kline_history_log_file());
  return *waits;
}

void footprint_pipeline_log_begin_session() { footprint_pipeline_log_file().begin_session(); }
void footprint_pipeline_log_append(std::string_view stage, std::string_view text) {
  footprint_pipeline_log_file().append(stage, text);
}
void footprint_pipeline_log(std::string_view stage, std::string_view text) {
  footprint_pipeline_log_file().log(stage, text);
}
void footprint_pipeline_log_raw(std::string_view stage, std::string_view text) { footprint_pipeline_log(stage, text); }
void ui_log_footprint_throttle(std::string_view stage, std::string_view key, std::string_view text,
                               Clock::Duration interval) {
  footprint_pipeline_log_file().throttle(stage, key, text, interval);
}

void kline_history_log_begin_session() { kline_history_log_file().begin_session(); }
void kline_history_log_append(std::string_view stage, std::string_view text) {
  kline_history_log_file().append(stage, text);
}
void kline_history_log(std::string_view stage, std::string_view text) { kline_history_log_file().log(stage, text); }
void kline_history_log_throttle(std::string_view stage, std::string_view key, std::string_view text,
                                Clock::Duration interval) {
  kline_history_log_file().throttle(stage, key, text, interval);
}
void kline_history_job_start(std::string_view label) { kline_history_waits().job_start(label); }
void kline_history_job_end(std::string_view label) { kline_history_waits().job_end(label); }
void kline_history_report_waits(std::span<const std::string> pending) { kline_history_waits().report_waits(pending); }

}  // namespace qv::platform
