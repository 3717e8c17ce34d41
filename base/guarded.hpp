// A mutex-protected value that notices when a critical section ends by
// unwinding (a panic): the value may then be half-updated, so the guard is
// "poisoned" from then on. lock() still gives access; the caller checks
// poisoned() and decides whether to repair the value (then clear_poison()) or
// to give up.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace qv {

template <class T>
class Guarded {
 public:
  // Holds the lock for its lifetime. If it is destroyed while an exception
  // that was thrown after it took the lock unwinds (std::uncaught_exceptions
  // cannot tell a Panic from other exceptions, and by our conventions any
  // exception crossing a critical section is a fault), the guard is poisoned.
  class Access {
   public:
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    ~Access() {
      if (std::uncaught_exceptions() > uncaught_on_entry_) {
        owner_.poisoned_.store(true, std::memory_order_release);
      }
    }

    T& operator*() const noexcept { return owner_.value_; }
    T* operator->() const noexcept { return &owner_.value_; }
    // Whether an earlier holder panicked inside its critical section.
    bool poisoned() const noexcept { return owner_.poisoned(); }

   private:
    friend class Guarded;
    explicit Access(Guarded& owner)
        : lock_(owner.mutex_), owner_(owner), uncaught_on_entry_(std::uncaught_exceptions()) {}

    std::unique_lock<std::mutex> lock_;
    Guarded& owner_;
    int uncaught_on_entry_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Blocks until the value is free; gives access even when poisoned.
  [[nodiscard]] Access lock() { return Access(*this); }

  bool poisoned() const noexcept { return poisoned_.load(std::memory_order_acquire); }
  void clear_poison() noexcept { poisoned_.store(false, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace qv
