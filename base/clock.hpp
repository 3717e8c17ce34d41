// Clocks. Everything that waits, times out or stamps a time takes a
// `qv::Clock&` instead of reading the system clocks, so that tests can drive
// time with a fake clock (testing/fake_clock.hpp).
//
// Below the clock, the one way to turn a duration into a count of
// milliseconds for logs and statistics:
//
//   auto started = clock.now();
//   ...
//   QV_LOG_INFO(kTarget, "fetch_ms={}", whole_ms(started, clock.now()));
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace qv {

class Clock {
 public:
  // Monotonic instants share steady_clock's type, whatever clock made them.
  using Instant = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;

  // The monotonic time.
  virtual Instant now() const = 0;
  // The wall-clock time in Unix milliseconds (UTC).
  virtual std::int64_t unix_millis() const = 0;

  // Blocks until this clock reaches `deadline`.
  virtual void sleep_until(Instant deadline) = 0;
  void sleep_for(Duration duration) { sleep_until(now() + duration); }

  // A timed condition wait on this clock: releases `lock` and blocks until
  // `cv` is notified, this clock reaches `deadline` or a spurious wake-up,
  // then takes `lock` again. Returns timeout when the deadline has passed.
  virtual std::cv_status wait_until(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                                    Instant deadline) = 0;

  // Waits until `pred()` holds or the deadline passes; returns `pred()`.
  template <class Predicate>
  bool wait_until(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  Predicate pred) {
    while (!pred()) {
      if (wait_until(cv, lock, deadline) == std::cv_status::timeout) return pred();
    }
    return true;
  }
  template <class Predicate>
  bool wait_for(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, Duration timeout,
                Predicate pred) {
    return wait_until(cv, lock, now() + timeout, std::move(pred));
  }
};

// The process's real clock (steady_clock and system_clock).
Clock& system_clock();

// --- milliseconds of a duration ----------------------------------------------
//
// Whole milliseconds are truncated toward zero (1.999 ms -> 1, -1.5 ms -> -1).
// The two whole forms differ only below zero:
//   whole_ms(d), whole_ms(from, to)  time spent or waited (u64): a negative
//                                    duration (to before from) gives 0
//   signed_whole_ms(d)               keeps the sign (i64), for offsets that may
//                                    lie before their origin (Unix time)
//   fractional_ms(from, to)          to - from in milliseconds, not rounded
//                                    (timing lines that show fractions)

constexpr std::int64_t signed_whole_ms(Clock::Duration d) noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

constexpr std::uint64_t whole_ms(Clock::Duration d) noexcept {
  const std::int64_t ms = signed_whole_ms(d);
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

constexpr std::uint64_t whole_ms(Clock::Instant from, Clock::Instant to) noexcept { return whole_ms(to - from); }

constexpr double fractional_ms(Clock::Instant from, Clock::Instant to) noexcept {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace qv
