// Small pieces shared by the test peers: a failure helper, a list that one
// thread appends to while another waits on it with a bounded timeout, and a
// script of scripted answers (one-shot answers in order, then a standing one).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing::detail {

// Logs `message` under target "testing" and panics with it. Test peers use it
// for broken set-ups (a port that cannot be bound, OpenSSL refusing a key).
[[noreturn]] void fail(const std::string& message);

template <class T>
class WaitList {
 public:
  void push(T item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
      ++pushed_;
    }
    changed_.notify_all();
  }

  std::vector<T> snapshot() const {
    std::lock_guard lock(mutex_);
    return {items_.begin(), items_.end()};
  }

  // Waits until `n` items have been pushed in total (taken ones included).
  bool wait_pushed(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pushed_ >= n; });
  }

  // Removes and returns the first item for which `pred` holds, waiting up to
  // `timeout` for one to arrive.
  template <class Pred>
  std::optional<T> take_first(Pred pred, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<T> found;
    changed_.wait_for(lock, timeout, [&] {
      for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (pred(*it)) {
          found.emplace(std::move(*it));
          items_.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<T> items_;
  std::size_t pushed_ = 0;
};

template <class T>
class Script {
 public:
  void push(T answer) {
    std::lock_guard lock(mutex_);
    once_.push_back(std::move(answer));
  }
  void set_standing(std::optional<T> answer) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(answer);
  }
  // The next one-shot answer, else the standing one, else nothing.
  std::optional<T> next() {
    std::lock_guard lock(mutex_);
    if (!once_.empty()) {
      std::optional<T> answer(std::move(once_.front()));
      once_.pop_front();
      return answer;
    }
    return standing_;
  }

 private:
  std::mutex mutex_;
  std::deque<T> once_;
  std::optional<T> standing_;
};

}  // namespace qv::testing::detail
