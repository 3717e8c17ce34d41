// A clock that tests move by hand. Both the monotonic and the wall clock stand
// still until advanced; advancing wakes every thread blocked in sleep_until or
// wait_until on this clock whose deadline has passed.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/clock.hpp"

namespace qv::testing {

class FakeClock final : public Clock {
 public:
  static constexpr std::int64_t kDefaultUnixMillis = 1'700'000'000'000;  // 2023-11-14T22:13:20Z
  // The monotonic clock starts one hour after steady_clock's epoch, so that
  // code subtracting short durations from "now" stays after the epoch.
  static constexpr Instant kStart = Instant(std::chrono::hours(1));

  explicit FakeClock(std::int64_t unix_millis = kDefaultUnixMillis);

  Instant now() const override;
  std::int64_t unix_millis() const override;
  void sleep_until(Instant deadline) override;
  std::cv_status wait_until(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                            Instant deadline) override;
  using Clock::wait_until;

  // Moves both clocks forward by `step` (never backward: panics on a negative
  // step) and wakes the waiters whose deadline has passed.
  void advance(Duration step);
  // Moves the monotonic clock to `instant` (panics when that is earlier) and
  // the wall clock forward by the same amount.
  void advance_to(Instant instant);
  // Sets the wall clock alone; like a real one it may jump either way.
  void set_unix_millis(std::int64_t unix_millis);

  // The number of threads blocked on this clock now.
  std::size_t waiters() const;
  // The earliest deadline among the blocked threads.
  std::optional<Instant> next_deadline() const;
  // Blocks (in real time, at most `timeout`) until at least `count` threads
  // are blocked on this clock; false on timeout. Lets a test advance the clock
  // only once the thread under test is waiting.
  bool wait_for_waiters(std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void advance_locked(Duration step);

  struct Waiter {
    Instant deadline;
    std::condition_variable_any* cv;
  };

  mutable std::mutex mutex_;
  mutable std::condition_variable waiters_changed_;
  Instant now_ = kStart;
  std::int64_t wall_nanos_;
  std::vector<Waiter*> waiters_;
};

}  // namespace qv::testing
