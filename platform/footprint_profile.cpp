#include "platform/footprint_profile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "platform/console.hpp"  // write_all
#include "platform/log_files.hpp"
#include "platform/log_switches.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = log_target::kFootprint;

std::string date_time_text(Clock& clock) { return local_time_text(clock.unix_millis(), "%Y-%m-%d %H:%M:%S", false); }

}  // namespace

// A file with a write buffer of kFootprintProfileBufferBytes.
class FootprintProfileLog::Writer {
 public:
  explicit Writer(int fd) : fd_(fd) { buffer_.reserve(kFootprintProfileBufferBytes); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // Writes out the buffer and closes the file; errors are ignored.
  ~Writer() {
    (void)flush();
    ::close(fd_);
  }

  // Copies `data` into the buffer when it fits; otherwise writes the buffer
  // out and then buffers `data` (or writes it straight when it is larger
  // than the whole buffer).
  bool write(std::string_view data) {
    if (buffer_.size() + data.size() > kFootprintProfileBufferBytes) {
      if (!flush()) return false;
      if (data.size() >= kFootprintProfileBufferBytes) return write_all(fd_, data);
    }
    buffer_.append(data);
    return true;
  }
  // Text that could not be written is dropped with the error.
  bool flush() {
    const bool ok = write_all(fd_, buffer_);
    buffer_.clear();
    return ok;
  }

 private:
  int fd_;
  std::string buffer_;
};

struct FootprintProfileLog::State {
  std::optional<Writer> writer;
  Clock::Instant last_flush;
  std::uint64_t bytes_written = 0;
};

namespace {
constexpr std::string_view kStateLockName = "footprint profile mutex";
constexpr std::string_view kThrottleLockName = "footprint quiet span throttle";
}  // namespace

FootprintProfileLog::FootprintProfileLog(bool enabled, fs::path path, Clock& clock)
    : enabled_(enabled), path_(std::move(path)), clock_(clock), state_(std::make_unique<Guarded<State>>()) {
  state_->lock()->last_flush = clock_.now();
}

FootprintProfileLog::~FootprintProfileLog() = default;

bool FootprintProfileLog::open_locked(State& state) {
  state.writer.reset();
  const std::string header = fmt::format(
      "=== Footprint Profile Session {} ===\nfile: {}\nhint: phases TRIGGER → BG_* → RX → RENDER; ZOOM = "
      "lod/fit/clamp (see [ZOOM])\ndisable: QUORVANE_FP_PROFILE=0\n\n",
      date_time_text(clock_), path_.string());
  create_parent(path_);
  if (!replace_file_content(path_, header)) return false;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  state.writer.emplace(fd);
  state.last_flush = clock_.now();
  state.bytes_written = header.size();
  return true;
}

void FootprintProfileLog::open() {
  if (!enabled_) return;
  bool opened = false;
  {
    auto state = state_->lock();
    check_lock(state.poisoned(), kStateLockName);
    opened = open_locked(*state);
  }
  if (opened) QV_LOG_INFO(kTarget, "footprint profile → {}", path_.string());
}

void FootprintProfileLog::rotate_locked(State& state) {
  state.writer.reset();
  (void)rotate_log_file(path_);
  state.bytes_written = 0;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string header =
      fmt::format("=== Footprint Profile Rotated {} ===\nfile: {}\n\n", date_time_text(clock_), path_.string());
  if (!write_all(fd, header)) {
    ::close(fd);
    return;
  }
  state.writer.emplace(fd);
  state.last_flush = clock_.now();
  state.bytes_written = header.size();
}

void FootprintProfileLog::write_locked(State& state, std::string_view phase, std::string_view message) {
  const std::string line = fmt::format("[{}] [{:>10}] {}\n", local_time_text(clock_.unix_millis(), "%H:%M:%S", true),
                                       phase, message);
  if (state.bytes_written != 0 && saturating_add(state.bytes_written, line.size()) > kFootprintProfileRotateBytes) {
    rotate_locked(state);
    if (!state.writer) return;
  }
  if (state.writer->write(line)) state.bytes_written = saturating_add(state.bytes_written, line.size());
  const Clock::Instant now = clock_.now();
  if (now - state.last_flush >= std::chrono::seconds(1)) {
    (void)state.writer->flush();
    state.last_flush = now;
  }
}

void FootprintProfileLog::write(std::string_view phase, std::string_view message) {
  if (!enabled_) return;
  {
    auto state = state_->lock();
    check_lock(state.poisoned(), kStateLockName);
    if (state->writer) {
      write_locked(*state, phase, message);
      return;
    }
  }
  // Opening takes the lock itself; the line is dropped when it fails.
  open();
  auto state = state_->lock();
  check_lock(state.poisoned(), kStateLockName);
  if (state->writer) write_locked(*state, phase, message);
}

void FootprintProfileLog::trace(std::string_view phase, std::string_view message) {
  write(phase, message);
  QV_LOG_INFO(kTarget, "[FPTRACE][{}] {}", phase, message);
}

void FootprintProfileLog::trace_event(std::string_view phase, std::string_view message) { write(phase, message); }

void FootprintProfileLog::trace_timed(std::string_view phase, std::string_view message, std::uint64_t elapsed_ms,
                                      std::uint64_t slow_ms) {
  const std::string text = fmt::format("{} | {}ms", message, elapsed_ms);
  write(phase, text);
  if (elapsed_ms < slow_ms) {
    QV_LOG_INFO(kTarget, "[FPTRACE][{}] {}", phase, text);
  } else {
    QV_LOG_WARN(kTarget, "[FPTRACE][SLOW][{}] {}", phase, text);
  }
}

void FootprintProfileLog::write_timed(std::string_view phase, std::string_view label, std::uint64_t elapsed_ms) {
  write(phase, fmt::format("{} | {}ms", label, elapsed_ms));
  if (elapsed_ms >= kFootprintProfileSlowMs) {
    QV_LOG_WARN(kTarget, "[FPTRACE][SLOW][{}] {} | {}ms", phase, label, elapsed_ms);
  }
}

void FootprintProfileLog::finish_span(std::uint64_t quiet_ms, std::string_view phase, std::string_view label,
                                      Clock::Instant start) {
  if (!enabled_) return;
  const std::uint64_t elapsed = whole_ms(start, clock_.now());
  if (quiet_ms != 0) {
    if (elapsed < quiet_ms) return;
    auto throttle = quiet_span_throttle_.lock();
    check_lock(throttle.poisoned(), kThrottleLockName);
    const Clock::Instant now = clock_.now();
    auto [it, inserted] = throttle->try_emplace({std::string(phase), std::string(label)}, now);
    if (!inserted) {
      if (whole_ms(it->second, now) < 1000) return;
      it->second = now;
    }
  }
  write_timed(phase, label, elapsed);
}

std::uint64_t FootprintProfileLog::bytes_written() { return state_->lock()->bytes_written; }

bool FootprintProfileLog::is_open() { return state_->lock()->writer.has_value(); }

FootprintProfileLog& footprint_profile_log() {
  static FootprintProfileLog* const log =
      new FootprintProfileLog(fp_profile_enabled(), log_file_path("footprint_profile.log"));
  return *log;
}

void fp_profile_open() { footprint_profile_log().open(); }
void fp_profile_write(std::string_view phase, std::string_view message) {
  footprint_profile_log().write(phase, message);
}
void fp_trace(std::string_view phase, std::string_view message) { footprint_profile_log().trace(phase, message); }
void fp_trace_event(std::string_view phase, std::string_view message) {
  footprint_profile_log().trace_event(phase, message);
}
void fp_trace_timed(std::string_view phase, std::string_view message, std::uint64_t elapsed_ms,
                    std::uint64_t slow_ms) {
  footprint_profile_log().trace_timed(phase, message, elapsed_ms, slow_ms);
}

}  // namespace qv::platform
