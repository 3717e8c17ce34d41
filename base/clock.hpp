// Clocks. Everything that waits, times out or stamps a time takes a
// `qv::Clock&` instead of reading the system clocks, so that tests can drive
// time with a fake clock (testing/fake_clock.hpp).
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

}  // namespace qv
