// Bounded multi-producer, single-consumer channels.
//
//   auto [tx, rx] = qv::make_channel<Update>(64);
//
// The capacity (at least 1) is the number of items the queue holds; a send
// into a full queue waits for room (or fails at once with try_send).
// kUnbounded makes a channel whose sends never wait: for producers that must
// not be held up by a consumer that drains at its own pace. Senders
// are copyable and counted: when the last one is gone the channel is closed,
// and the receiver still gets every queued item before it sees "closed". A
// send fails, handing its item back, only when the receiver is gone; senders
// waiting for room then wake and fail too. Per sender, items arrive in the
// order they were sent.
//
// Operations for each kind of caller:
//   UI thread (drains every frame, never blocks): try_recv, try_send
//   plain threads: recv_blocking, send_blocking, wait_ready (waits without
//     taking the item)
//   coroutines: co_await rx.recv(), co_await tx.send(item): these suspend
//     instead of blocking a worker thread, are declared here and defined in
//     base/channel_async.hpp (which pulls in Asio: include it only in
//     asynchronous code).
//
// All operations are thread-safe. Using a default-constructed or moved-from
// handle panics.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qv {

// The capacity of a channel whose queue has no bound.
inline constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

enum class TryRecvError {
  Empty,   // nothing queued yet, senders remain
  Closed,  // every sender is gone and the queue is drained
};
enum class RecvTimeoutError {
  Timeout,
  Closed,  // every sender is gone and the queue is drained
};
enum class TrySendErrorKind {
  Full,
  Disconnected,  // the receiver is gone
};

inline std::string_view to_string(TryRecvError e) { return e == TryRecvError::Empty ? "empty" : "closed"; }
inline std::string_view to_string(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? "timeout" : "closed";
}
inline std::string_view to_string(TrySendErrorKind e) {
  return e == TrySendErrorKind::Full ? "full" : "disconnected";
}

// A send that failed because the receiver is gone; the item comes back.
template <class T>
struct SendError {
  T item;
};

// A try_send that failed; the item comes back.
template <class T>
struct TrySendError {
  TrySendErrorKind kind;
  T item;
};

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {

class WaitList;
// Tests define this to look inside a channel; nothing else does.
struct ChannelProbe;

// A parked operation on a channel: a blocked thread or a suspended coroutine.
// Every field is guarded by the channel's mutex.
struct ChannelWaiter {
  ChannelWaiter* prev = nullptr;
  ChannelWaiter* next = nullptr;
  WaitList* list = nullptr;  // the wait list it is linked into, if any
  // A blocked thread's condition variable. The waiter lives on that thread's
  // stack, so it is notified under the channel's lock: once the lock is
  // released the thread may return and the waiter be gone.
  std::condition_variable* cv = nullptr;

  // A suspended coroutine's waiter (cv == nullptr) finishes here, after the
  // channel's lock has been released.
  virtual void complete() noexcept {}

 protected:
  ~ChannelWaiter() = default;
};

class WaitList {
 public:
  bool empty() const noexcept { return head_ == nullptr; }
  ChannelWaiter* front() const noexcept { return head_; }

// A blocked thread links a waiter on its stack and always unlinks it before
// it returns; GCC cannot see that and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
  void push_back(ChannelWaiter* w) noexcept {
    w->list = this;
    w->next = nullptr;
    w->prev = tail_;
    (tail_ ? tail_->next : head_) = w;
    tail_ = w;
  }
#pragma GCC diagnostic pop

  void erase(ChannelWaiter* w) noexcept {
    (w->prev ? w->prev->next : head_) = w->next;
    (w->next ? w->next->prev : tail_) = w->prev;
    w->prev = w->next = nullptr;
    w->list = nullptr;
  }

  ChannelWaiter* pop_front() noexcept {
    ChannelWaiter* w = head_;
    if (w) erase(w);
    return w;
  }

 private:
  ChannelWaiter* head_ = nullptr;
  ChannelWaiter* tail_ = nullptr;
};

// Collects the waiters woken under a channel's lock. Blocked threads are
// notified at once (under the lock); suspended coroutines complete when this
// object goes away. Declare it before the lock so that it goes away after the
// lock has been released.
class Wakeups {
 public:
  Wakeups() = default;
  Wakeups(const Wakeups&) = delete;
  Wakeups& operator=(const Wakeups&) = delete;
  ~Wakeups() {
    while (ChannelWaiter* w = head_) {
      head_ = w->next;
      w->next = nullptr;
      w->complete();
    }
  }

  // `w` is already out of its wait list.
  void wake(ChannelWaiter* w) noexcept {
    if (w->cv) {
      w->cv->notify_one();
      return;
    }
    w->next = nullptr;
    (tail_ ? tail_->next : head_) = w;
    tail_ = w;
  }

 private:
  ChannelWaiter* head_ = nullptr;
  ChannelWaiter* tail_ = nullptr;
};

// A steady-clock deadline `timeout` from now; nullopt when it lies beyond
// what the clock can represent (treated as no timeout).
std::optional<std::chrono::steady_clock::time_point> deadline_after(
    std::chrono::steady_clock::duration timeout);

// The state shared by a channel's senders and its receiver.
template <class T>
class ChannelState {
 public:
  // A waiting receive. After it has been woken, `item` holds what it got, or
  // nothing when the channel closed.
  struct RecvWaiter : ChannelWaiter {
    std::optional<T> item;
    std::optional<T> take_result() { return std::move(item); }
  };
  // A waiting send holding its item. After it has been woken, `item` is empty
  // when the item went into the queue and still holds it when the receiver
  // went away.
  struct SendWaiter : ChannelWaiter {
    std::optional<T> item;
    std::expected<void, SendError<T>> take_result() {
      if (item) return std::unexpected(SendError<T>{std::move(*item)});
      return {};
    }
  };
  // A thread waiting for an item or the close without taking anything.
  struct ReadyWaiter : ChannelWaiter {};

  explicit ChannelState(std::size_t capacity) : capacity_(capacity) {}
  ChannelState(const ChannelState&) = delete;
  ChannelState& operator=(const ChannelState&) = delete;

  std::size_t capacity() const noexcept { return capacity_; }
  std::mutex& mutex() noexcept { return mutex_; }

  void add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
  }

  void drop_sender() {
    Wakeups wakeups;
    std::lock_guard lock(mutex_);
    // Receives wait only on an empty queue, so closing wakes them all empty.
    if (--senders_ == 0) {
      wake_all_locked(recv_waiters_, wakeups);
      wake_all_locked(ready_waiters_, wakeups);
    }
  }

  void drop_receiver() {
    std::deque<T> dropped;  // destroyed after the lock is released
    Wakeups wakeups;
    std::lock_guard lock(mutex_);
    receiver_alive_ = false;
    dropped.swap(queue_);
    wake_all_locked(send_waiters_, wakeups);
    wake_all_locked(recv_waiters_, wakeups);
  }

  bool receiver_gone() {
    std::lock_guard lock(mutex_);
    return !receiver_alive_;
  }

  std::expected<void, TrySendError<T>> try_send(T&& item) {
    Wakeups wakeups;
    std::lock_guard lock(mutex_);
    if (!receiver_alive_) return std::unexpected(TrySendError<T>{TrySendErrorKind::Disconnected, std::move(item)});
    if (!has_room_locked()) return std::unexpected(TrySendError<T>{TrySendErrorKind::Full, std::move(item)});
    push_locked(std::move(item), wakeups);
    return {};
  }

  std::expected<void, SendError<T>> send_blocking(T&& item) {
    Wakeups wakeups;
    std::unique_lock lock(mutex_);
    SendWaiter waiter;
    waiter.item.emplace(std::move(item));
    if (send_or_park_locked(waiter, wakeups)) return waiter.take_result();
    std::condition_variable cv;
    waiter.cv = &cv;
    cv.wait(lock, [&] { return waiter.list == nullptr; });
    return waiter.take_result();
  }

  std::expected<T, TryRecvError> try_recv() {
    Wakeups wakeups;
    std::lock_guard lock(mutex_);
    return pop_locked(wakeups);
  }

  // Without a deadline it waits until an item comes or the channel closes.
  std::expected<T, RecvTimeoutError> recv_blocking(
      std::optional<std::chrono::steady_clock::time_point> deadline) {
    Wakeups wakeups;
    std::unique_lock lock(mutex_);
    RecvWaiter waiter;
    if (!recv_or_park_locked(waiter, wakeups)) {
      std::condition_variable cv;
      waiter.cv = &cv;
      auto woken = [&] { return waiter.list == nullptr; };
      if (!deadline) {
        cv.wait(lock, woken);
      } else if (!cv.wait_until(lock, *deadline, woken)) {
        recv_waiters_.erase(&waiter);
        return std::unexpected(RecvTimeoutError::Timeout);
      }
    }
    if (waiter.item) return std::move(*waiter.item);
    return std::unexpected(RecvTimeoutError::Closed);
  }

  // Waits until an item is queued or the channel is closed, taking nothing;
  // false when the deadline passed first. Without a deadline it waits as long
  // as that takes.
  bool wait_ready(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    ReadyWaiter waiter;
    std::condition_variable cv;
    waiter.cv = &cv;
    auto woken = [&] { return waiter.list == nullptr; };
    // An item handed straight to a waiting receive leaves the queue empty:
    // wait again then.
    while (!ready_locked()) {
      ready_waiters_.push_back(&waiter);
      if (!deadline) {
        cv.wait(lock, woken);
      } else if (!cv.wait_until(lock, *deadline, woken)) {
        ready_waiters_.erase(&waiter);
        return false;
      }
    }
    return true;
  }

  // The building blocks of the waiting operations; call with the lock held.

  // Completes a receive at once (filling `waiter.item`, or leaving it empty
  // when the channel is closed) and returns true, or parks `waiter` and
  // returns false.
  bool recv_or_park_locked(RecvWaiter& waiter, Wakeups& wakeups) {
    auto item = pop_locked(wakeups);
    if (item) {
      waiter.item.emplace(std::move(*item));
      return true;
    }
    if (item.error() == TryRecvError::Closed || !receiver_alive_) return true;
    recv_waiters_.push_back(&waiter);
    return false;
  }

  // Completes a send at once (queueing `waiter.item`, or keeping it when the
  // receiver is gone) and returns true, or parks `waiter` and returns false.
  bool send_or_park_locked(SendWaiter& waiter, Wakeups& wakeups) {
    if (!receiver_alive_) return true;
    if (has_room_locked()) {
      push_locked(std::move(*waiter.item), wakeups);
      waiter.item.reset();
      return true;
    }
    send_waiters_.push_back(&waiter);
    return false;
  }

  // Takes a parked waiter out of its wait list; false when it had already
  // been woken.
  static bool unpark_locked(ChannelWaiter& waiter) noexcept {
    if (waiter.list == nullptr) return false;
    waiter.list->erase(&waiter);
    return true;
  }

 private:
  friend struct ChannelProbe;

  bool has_room_locked() const noexcept { return queue_.size() < capacity_; }
  // A receive would not wait: an item is queued, or the channel is closed.
  bool ready_locked() const noexcept { return !queue_.empty() || senders_ == 0; }

  // Hands the item to a waiting receive, or queues it. The caller checked
  // that there is room (a receive waits only on an empty queue).
  void push_locked(T&& item, Wakeups& wakeups) {
    if (auto* w = static_cast<RecvWaiter*>(recv_waiters_.pop_front())) {
      w->item.emplace(std::move(item));
      wakeups.wake(w);
    } else {
      queue_.push_back(std::move(item));
      wake_all_locked(ready_waiters_, wakeups);
    }
  }

  // Takes the next item; the first waiting send moves into the freed slot,
  // so waiting sends go in the order they came.
  std::expected<T, TryRecvError> pop_locked(Wakeups& wakeups) {
    if (queue_.empty()) return std::unexpected(senders_ == 0 ? TryRecvError::Closed : TryRecvError::Empty);
    std::expected<T, TryRecvError> item(std::move(queue_.front()));
    queue_.pop_front();
    if (auto* w = static_cast<SendWaiter*>(send_waiters_.pop_front())) {
      queue_.push_back(std::move(*w->item));
      w->item.reset();
      wakeups.wake(w);
    }
    return item;
  }

  static void wake_all_locked(WaitList& list, Wakeups& wakeups) noexcept {
    while (ChannelWaiter* w = list.pop_front()) wakeups.wake(w);
  }

  const std::size_t capacity_;
  std::mutex mutex_;
  std::deque<T> queue_;
  WaitList recv_waiters_;
  WaitList send_waiters_;
  WaitList ready_waiters_;
  std::size_t senders_ = 1;
  bool receiver_alive_ = true;
};

// Panics (base/panic.hpp) for misuse, kept out of line so that this header
// stays light.
[[noreturn]] void panic_empty_channel_handle(std::string_view what);
[[noreturn]] void panic_zero_channel_capacity();
[[noreturn]] void panic_used_oneshot();

// What a Sender and a Receiver share: the channel they belong to.
template <class T, bool IsSender>
class ChannelEnd {
  static_assert(std::is_nothrow_move_constructible_v<T>, "channel items must be nothrow-movable");

 public:
  // False for a default-constructed or moved-from handle.
  explicit operator bool() const noexcept { return state_ != nullptr; }

  std::size_t capacity() const { return state().capacity(); }

 protected:
  friend struct ChannelProbe;

  ChannelEnd() = default;
  explicit ChannelEnd(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}

  ChannelState<T>& state() const { return *shared_state(); }
  const std::shared_ptr<ChannelState<T>>& shared_state() const {
    if (!state_) panic_empty_channel_handle(IsSender ? "Sender" : "Receiver");
    return state_;
  }

  std::shared_ptr<ChannelState<T>> state_;
};

}  // namespace detail

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

template <class T>
class Sender : public detail::ChannelEnd<T, true> {
  using End = detail::ChannelEnd<T, true>;
  using End::state;
  using End::state_;

 public:
  Sender() = default;
  Sender(const Sender& other) : End(other.state_) {
    if (state_) state_->add_sender();
  }
  Sender(Sender&& other) noexcept = default;
  // Copies and moves alike: the old channel loses this sender.
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() {
    if (state_) state_->drop_sender();
  }

  // Queues the item when there is room; fails at once when the queue is full
  // or the receiver is gone.
  std::expected<void, TrySendError<T>> try_send(T item) { return state().try_send(std::move(item)); }

  // Blocks the calling thread until there is room; fails only when the
  // receiver is gone (also while waiting). Never call it on a worker thread
  // of the runtime: use co_await send() there.
  std::expected<void, SendError<T>> send_blocking(T item) { return state().send_blocking(std::move(item)); }

  // co_await send(item) -> std::expected<void, SendError<T>>: suspends until
  // there is room; fails only when the receiver is gone. Defined in
  // base/channel_async.hpp.
  auto send(T item);
  // The same with any Asio completion token, completing with
  // (boost::system::error_code, std::expected<void, SendError<T>>); the error
  // code is operation_aborted when the operation was cancelled (its item is
  // then dropped).
  template <class Token>
  auto async_send(T item, Token&& token);

  bool receiver_gone() const { return state().receiver_gone(); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
  using End::End;
};

template <class T>
class Receiver : public detail::ChannelEnd<T, false> {
  using End = detail::ChannelEnd<T, false>;
  using End::state;
  using End::state_;

 public:
  Receiver() = default;
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      Receiver old(std::move(*this));
      state_ = std::move(other.state_);
    }
    return *this;
  }
  // Dropping the receiver drops the queued items and fails every sender.
  ~Receiver() {
    if (state_) state_->drop_receiver();
  }

  // The next item, or Empty, or Closed (every sender gone, queue drained).
  // Never blocks: for the UI thread, which drains its channels every frame.
  std::expected<T, TryRecvError> try_recv() { return state().try_recv(); }

  // Blocks the calling thread until an item comes (nullopt: closed).
  std::optional<T> recv_blocking() {
    auto item = state().recv_blocking(std::nullopt);
    if (!item) return std::nullopt;
    return std::move(*item);
  }

  // Blocks the calling thread for at most `timeout`.
  std::expected<T, RecvTimeoutError> recv_blocking(std::chrono::steady_clock::duration timeout) {
    return state().recv_blocking(detail::deadline_after(timeout));
  }

  // Blocks the calling thread for at most `timeout` until an item is queued
  // or the channel is closed, and takes nothing: true when try_recv would
  // now give an item or Closed, false on timeout.
  bool wait_ready(std::chrono::steady_clock::duration timeout) {
    return state().wait_ready(detail::deadline_after(timeout));
  }

  // co_await recv() -> std::optional<T>: suspends until an item comes;
  // nullopt once the channel is closed and drained. Defined in
  // base/channel_async.hpp.
  auto recv();
  // The same with any Asio completion token, completing with
  // (boost::system::error_code, std::optional<T>); the error code is
  // operation_aborted when the operation was cancelled before an item came.
  template <class Token>
  auto async_recv(Token&& token);

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
  using End::End;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  if (capacity == 0) detail::panic_zero_channel_capacity();
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(std::move(state))};
}

}  // namespace qv
