#include "testing/fake_clock.hpp"

#include <algorithm>
#include <limits>

#include "base/panic.hpp"

namespace qv::testing {
namespace {

constexpr std::int64_t kNanosPerMilli = 1'000'000;

// Both locks as one lockable, so that the condition variable releases and
// takes them together: a waiter cannot miss an advance that happens between
// checking the time and blocking. Order: the caller's lock, then the clock's.
class BothLocks {
 public:
  BothLocks(std::unique_lock<std::mutex>& outer, std::unique_lock<std::mutex>& inner)
      : outer_(outer), inner_(inner) {}
  void lock() {
    outer_.lock();
    inner_.lock();
  }
  void unlock() {
    inner_.unlock();
    outer_.unlock();
  }

 private:
  std::unique_lock<std::mutex>& outer_;
  std::unique_lock<std::mutex>& inner_;
};

std::int64_t millis_to_nanos(std::int64_t unix_millis) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / kNanosPerMilli;
  if (unix_millis > kMax || unix_millis < -kMax)
    panicf("FakeClock: wall time {} ms out of range", unix_millis);
  return unix_millis * kNanosPerMilli;
}

}  // namespace

FakeClock::FakeClock(std::int64_t unix_millis) : wall_nanos_(millis_to_nanos(unix_millis)) {}

Clock::Instant FakeClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::int64_t FakeClock::unix_millis() const {
  std::lock_guard lock(mutex_);
  return std::chrono::floor<std::chrono::milliseconds>(std::chrono::nanoseconds(wall_nanos_)).count();
}

void FakeClock::sleep_until(Instant deadline) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  while (wait_until(cv, lock, deadline) != std::cv_status::timeout) {
  }
}

std::cv_status FakeClock::wait_until(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                                     Instant deadline) {
  std::unique_lock inner(mutex_);
  if (now_ >= deadline) return std::cv_status::timeout;
  Waiter self{deadline, &cv};
  waiters_.push_back(&self);
  waiters_changed_.notify_all();
  BothLocks both(lock, inner);
  cv.wait(both);
  std::erase(waiters_, &self);
  waiters_changed_.notify_all();
  return now_ >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
}

void FakeClock::advance(Duration step) {
  std::lock_guard lock(mutex_);
  advance_locked(step);
}

void FakeClock::advance_to(Instant instant) {
  std::lock_guard lock(mutex_);
  advance_locked(instant - now_);
}

void FakeClock::advance_locked(Duration step) {
  if (step < Duration::zero()) panic("FakeClock: the monotonic clock cannot go back");
  now_ += step;
  wall_nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
  for (Waiter* w : waiters_) {
    if (w->deadline <= now_) w->cv->notify_all();
  }
}

void FakeClock::set_unix_millis(std::int64_t unix_millis) {
  std::int64_t nanos = millis_to_nanos(unix_millis);
  std::lock_guard lock(mutex_);
  wall_nanos_ = nanos;
}

std::size_t FakeClock::waiters() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::optional<Clock::Instant> FakeClock::next_deadline() const {
  std::lock_guard lock(mutex_);
  if (waiters_.empty()) return std::nullopt;
  return (*std::min_element(waiters_.begin(), waiters_.end(),
                            [](const Waiter* a, const Waiter* b) { return a->deadline < b->deadline; }))
      ->deadline;
}

bool FakeClock::wait_for_waiters(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return waiters_changed_.wait_for(lock, timeout, [&] { return waiters_.size() >= count; });
}

}  // namespace qv::testing
