// The footprint timing log "footprint_profile.log": short time-stamped lines
// tagged with a phase (TRIGGER, BG_*, RX, RENDER, ...) that follow a footprint
// request from the chart's ask to the drawn bars. Switched on by
// QUORVANE_FP_PROFILE (log_switches.hpp); most entries also emit a record of
// the program log under the target "footprint", whether or not the file is on.
//
//   session header  "=== Footprint Profile Session {Y-m-d H:M:S} ===\nfile: {path}\n
//                    hint: phases TRIGGER → BG_* → RX → RENDER; ZOOM = lod/fit/clamp (see [ZOOM])\n
//                    disable: QUORVANE_FP_PROFILE=0\n\n"
//   line            "[{H:M:S.mmm}] [{phase right-aligned in 10}] {message}\n"
//   rotation        at 8 MiB to "footprint_profile.log.1"; the new file starts with
//                   "=== Footprint Profile Rotated {Y-m-d H:M:S} ===\nfile: {path}\n\n"
//
// Lines go through a 64 KiB buffer that reaches the file when it fills, at
// rotation, or with the first line written a second or more after the last
// write-out. No failure ever reaches a caller.
//
// The entries, lightest first:
//   fp_trace          the line + Info "[FPTRACE][{phase}] {message}"
//   fp_trace_event    the line only
//   fp_trace_timed    "{message} | {ms}ms"; Info below the slow threshold,
//                     Warn "[FPTRACE][SLOW][{phase}] ..." at or above it
//   fp_time           times a piece of work; logged from its quiet threshold
//   FpSpan            times a scope; logged from its quiet threshold, then at
//                     most once a second per (phase, label)
// Timed blocks and spans of 250 ms or more also emit a Warn record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "base/clock.hpp"
#include "base/guarded.hpp"

namespace qv::platform {

inline constexpr std::uint64_t kFootprintProfileRotateBytes = std::uint64_t{8} << 20;
inline constexpr std::size_t kFootprintProfileBufferBytes = 65536;
// Timed blocks and spans at least this long are reported as slow.
inline constexpr std::uint64_t kFootprintProfileSlowMs = 250;

// The timing log. The process has one (footprint_profile_log()); tests build
// their own with a given switch, path and clock.
class FootprintProfileLog {
 public:
  FootprintProfileLog(bool enabled, std::filesystem::path path, Clock& clock = system_clock());
  // Closes the file, writing out what is still buffered.
  ~FootprintProfileLog();
  FootprintProfileLog(const FootprintProfileLog&) = delete;
  FootprintProfileLog& operator=(const FootprintProfileLog&) = delete;

  bool enabled() const { return enabled_; }
  const std::filesystem::path& path() const { return path_; }
  Clock& clock() const { return clock_; }

  // Starts the file afresh with the session header.
  void open();
  // Appends one line (opening the file first when it is not open).
  void write(std::string_view phase, std::string_view message);

  void trace(std::string_view phase, std::string_view message);
  void trace_event(std::string_view phase, std::string_view message);
  void trace_timed(std::string_view phase, std::string_view message, std::uint64_t elapsed_ms, std::uint64_t slow_ms);

  // Runs `work` and returns its result; `label` is a text or a function that
  // builds it (called only when the line is written).
  template <class Label, class Work>
  decltype(auto) time(std::string_view phase, Label&& label, std::uint64_t quiet_ms, Work&& work) {
    if (!enabled_) return std::forward<Work>(work)();
    const Clock::Instant start = clock_.now();
    if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
      std::forward<Work>(work)();
      finish_timed(phase, label, quiet_ms, start);
    } else {
      decltype(auto) result = std::forward<Work>(work)();
      finish_timed(phase, label, quiet_ms, start);
      return result;
    }
  }

  // The end of a span that started at `start` (see FpSpan).
  void finish_span(std::uint64_t quiet_ms, std::string_view phase, std::string_view label, Clock::Instant start);

  // What the log has counted in the current file, and whether it is open.
  std::uint64_t bytes_written();
  bool is_open();

 private:
  struct State;
  class Writer;

  template <class Label>
  void finish_timed(std::string_view phase, Label& label, std::uint64_t quiet_ms, Clock::Instant start) {
    const std::uint64_t elapsed = whole_ms(start, clock_.now());
    if (quiet_ms != 0 && elapsed < quiet_ms) return;
    if constexpr (std::is_invocable_v<Label&>) {
      const std::string text(label());
      write_timed(phase, text, elapsed);
    } else {
      write_timed(phase, std::string_view(label), elapsed);
    }
  }
  void write_timed(std::string_view phase, std::string_view label, std::uint64_t elapsed_ms);
  bool open_locked(State& state);
  void write_locked(State& state, std::string_view phase, std::string_view message);
  void rotate_locked(State& state);

  const bool enabled_;
  const std::filesystem::path path_;
  Clock& clock_;
  std::unique_ptr<Guarded<State>> state_;
  Guarded<std::map<std::pair<std::string, std::string>, Clock::Instant>> quiet_span_throttle_;
};

// The process's timing log, built on first use; never destroyed.
FootprintProfileLog& footprint_profile_log();

void fp_profile_open();
void fp_profile_write(std::string_view phase, std::string_view message);
void fp_trace(std::string_view phase, std::string_view message);
void fp_trace_event(std::string_view phase, std::string_view message);
void fp_trace_timed(std::string_view phase, std::string_view message, std::uint64_t elapsed_ms, std::uint64_t slow_ms);
template <class Label, class Work>
decltype(auto) fp_time(std::string_view phase, Label&& label, std::uint64_t quiet_ms, Work&& work) {
  return footprint_profile_log().time(phase, std::forward<Label>(label), quiet_ms, std::forward<Work>(work));
}

// A timed span: measures from its creation to the end of its scope.
class FpSpan {
 public:
  FpSpan(std::uint64_t quiet_ms, std::string_view phase, std::string_view label,
         FootprintProfileLog& log = footprint_profile_log())
      : log_(log), quiet_ms_(quiet_ms), phase_(phase), label_(label), start_(log.clock().now()) {}
  ~FpSpan() { finish(); }
  FpSpan(const FpSpan&) = delete;
  FpSpan& operator=(const FpSpan&) = delete;

  // Ends the span now; later calls (and the scope's end) do nothing.
  void finish() {
    if (finished_) return;
    finished_ = true;
    log_.finish_span(quiet_ms_, phase_, label_, start_);
  }

 private:
  FootprintProfileLog& log_;
  std::uint64_t quiet_ms_;
  std::string_view phase_;
  std::string_view label_;
  Clock::Instant start_;
  bool finished_ = false;
};

}  // namespace qv::platform
