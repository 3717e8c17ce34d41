// What one intake phase of the update step hands back to it: the repaint it
// asks for, the pipeline trace lines it wants written, the notices it wants
// shown and whether it changed what the saved state holds. Intakes touch only the state they are given, so the update
// step calls each with one line and then forwards the outcome.
#pragma once

#include "base/clock.hpp"
#include "renderer/ui/toast_kind.hpp"

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::app {

// Where a line goes.
enum class LogTarget : std::uint8_t { FootprintTrace, FootprintPipeline, KlineHistory };

// One line for one of the pipeline logs.
struct TraceLine {
  std::string stage;
  std::string text;
  // Timed lines carry their duration and the threshold above which the
  // line counts as slow.
  std::optional<double> elapsed_ms;
  double slow_ms = 0;
  // Non-empty for lines written at most once per key and interval.
  std::string throttle_key;
  Clock::Duration throttle{};
  LogTarget target = LogTarget::FootprintTrace;
  friend bool operator==(const TraceLine&, const TraceLine&) = default;
};

// The notice kinds are those of the notice list the application shows.
using NoticeKind = renderer::ToastKind;

struct IntakeNotice {
  NoticeKind kind = NoticeKind::Info;
  std::string text;
  friend bool operator==(const IntakeNotice&, const IntakeNotice&) = default;
};

struct IntakeOutcome {
  // The earliest repaint asked for; zero means at once.
  std::optional<Clock::Duration> repaint_after;
  std::vector<TraceLine> lines;
  std::vector<IntakeNotice> notices;
  // The saved state is to be written again.
  bool state_changed = false;

  void repaint(Clock::Duration after = Clock::Duration::zero()) {
    if (!repaint_after || after < *repaint_after) repaint_after = after;
  }
  void line(std::string stage, std::string text) {
    lines.push_back({std::move(stage), std::move(text), {}, 0, {}, {}, LogTarget::FootprintTrace});
  }
  void timed(std::string stage, std::string text, double elapsed_ms, double slow_ms) {
    lines.push_back({std::move(stage), std::move(text), elapsed_ms, slow_ms, {}, {}, LogTarget::FootprintTrace});
  }
  // Lines of the footprint pipeline log.
  void log(std::string stage, std::string text, LogTarget target = LogTarget::FootprintPipeline) {
    lines.push_back({std::move(stage), std::move(text), {}, 0, {}, {}, target});
  }
  void throttled_log(std::string stage, std::string key, Clock::Duration every, std::string text) {
    lines.push_back({std::move(stage), std::move(text), {}, 0, std::move(key), every, LogTarget::FootprintPipeline});
  }
  void notice(NoticeKind kind, std::string text) { notices.push_back({kind, std::move(text)}); }
};

// The per-frame time budget of an intake, measured on the injected clock.
inline constexpr Clock::Duration kIntakeTimeBudget = std::chrono::milliseconds(2);

class FrameBudget {
 public:
  FrameBudget(Clock& clock, std::size_t max_count) : clock_(clock), start_(clock.now()), max_count_(max_count) {}
  // True while another item may be taken: fewer than the count taken and
  // less than 2 ms passed (the clock is read on every call).
  bool allows(std::size_t taken) const { return taken < max_count_ && clock_.now() - start_ < kIntakeTimeBudget; }
  Clock::Instant start() const { return start_; }
  double elapsed() const { return fractional_ms(start_, clock_.now()); }

 private:
  Clock& clock_;
  Clock::Instant start_;
  std::size_t max_count_;
};

}  // namespace qv::app
