// A shared cancel flag. Copies share one state, so a flag handed to a worker
// and kept by its owner is the same flag; once cancelled it stays cancelled.
//
// Waiting: a plain thread blocks in wait_for(); other code registers a
// callback with `std::stop_callback cb(flag.token(), fn)`, which runs on the
// cancelling thread (or at once when the flag is already cancelled) and is
// unregistered when `cb` goes away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace qv {

class CancelFlag {
 public:
  CancelFlag() = default;
  // Copies share the state. There is deliberately no move: a moved-from flag
  // would have no state, so moving copies instead.
  CancelFlag(const CancelFlag&) = default;
  CancelFlag& operator=(const CancelFlag&) = default;

  // Cancels; true when this call did it, false when it was already cancelled.
  bool cancel() noexcept { return source_.request_stop(); }
  bool is_cancelled() const noexcept { return source_.stop_requested(); }

  // For std::stop_callback registrations and APIs that take a stop token.
  std::stop_token token() const noexcept { return source_.get_token(); }

  // Blocks until the flag is cancelled.
  void wait() const {
    wait_until_cancelled([](std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                            const bool& woken) { cv.wait(lock, [&] { return woken; }); });
  }

  // Blocks until the flag is cancelled or `timeout` has passed; returns
  // is_cancelled().
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> timeout) const {
    return wait_until_cancelled([&](std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                    const bool& woken) {
      cv.wait_for(lock, timeout, [&] { return woken; });
    });
  }

  // Whether both share one state.
  friend bool operator==(const CancelFlag&, const CancelFlag&) = default;

 private:
  // Runs `wait(cv, lock, woken)` with a callback that sets `woken` on cancel.
  template <class Wait>
  bool wait_until_cancelled(Wait wait) const {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    std::stop_callback wake(source_.get_token(), [&] {
      std::lock_guard lock(mutex);
      woken = true;
      cv.notify_all();
    });
    std::unique_lock lock(mutex);
    wait(cv, lock, woken);
    return woken;
  }

  std::stop_source source_;
};

}  // namespace qv
