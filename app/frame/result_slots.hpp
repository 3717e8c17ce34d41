// Hand-off structures between the UI thread and the threads that work for it
// (the shared-Core link's listener, connection and client threads, and
// background jobs).
//
//   PendingSlot<T>   the newest value only; the producer overwrites it, the
//                    update step takes it and leaves the slot empty
//   ResultQueue<T>   a queue of at most 128 entries with an overflow rule
//   SharedCell<T>    a record with a 64-bit epoch, replaced only when it
//                    really changed; T has a member `std::uint64_t epoch`
//   Inbox<T>         a list the update step empties in one step
//   MemberSubscriptions  what every connected window wants, and their union
//   HandoffFlag      an atomic switch raised by one side and taken (read and
//                    cleared in one sequentially consistent exchange) by the
//                    other
//
// Every lock is held only while a value is moved, compared or copied: no
// waiting, no I/O and never a second lock. A lock whose holder panicked is
// poisoned; the UI side then treats the structure as empty (takes give
// nothing and leave the value in place, publishes and pushes drop the new
// record) so the panic never reaches the UI thread.
//
// None of these is a channel (base/channel.hpp) or a one-shot
// (base/oneshot.hpp): those never overwrite or drop a queued item, have no
// poisoned state (their lock never runs outside code) and close when one
// end goes. Here:
//   PendingSlot and ResultQueue overwrite or drop by their rule where a
//     channel would make the sender wait or fail;
//   SharedCell is read without being taken, by any number of readers;
//   Inbox is an unbounded channel drained by try_recv but for its poisoned
//     branch and its lack of ends (a push never fails because a side left);
//   MemberSubscriptions is keyed state, not a queue;
//   HandoffFlag carries no value and takes no lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/guarded.hpp"

namespace qv::app {

// The epoch after `previous`: previous + 1, and 1 after the largest value.
// Epoch 0 means "nothing published yet" and is never produced.
constexpr std::uint64_t next_epoch(std::uint64_t previous) noexcept {
  return previous == std::numeric_limits<std::uint64_t>::max() ? 1 : previous + 1;
}

template <class T>
class PendingSlot {
 public:
  // Producer side: replaces whatever the slot held. Dropped when poisoned.
  void put(T value) {
    auto access = cell_.lock();
    if (access.poisoned()) return;
    *access = std::move(value);
  }

  // UI side: the newest value, once; nothing when the slot is empty or poisoned.
  std::optional<T> take() {
    auto access = cell_.lock();
    if (access.poisoned()) return std::nullopt;
    return std::exchange(*access, std::nullopt);
  }

  Guarded<std::optional<T>>& guarded() { return cell_; }

 private:
  Guarded<std::optional<T>> cell_;
};

// What happens to a record pushed onto a full queue (or, for KeepNewest, onto
// any queue).
enum class Overflow : std::uint8_t {
  // At the bound the oldest entry makes room for the new one.
  DropOldest,
  // At the bound the new record is dropped. A record that resets the queue
  // (see ResultQueue::push) first empties it.
  DropNew,
  // The queue is emptied before every push: it holds the newest record only.
  KeepNewest,
};

// The outcome of handing a record to the shared Core.
enum class PushOutcome : std::uint8_t {
  Queued,     // the record is in the queue
  Dropped,    // the queue was full (or its lock poisoned): the record is lost
  NotMember,  // this process is not a member of a shared Core: do the work here
};

template <class T>
class ResultQueue {
 public:
  static constexpr std::size_t kBound = 128;

  explicit ResultQueue(Overflow rule) : rule_(rule) {}

  // Appends `record` by the queue's rule. `resets` marks a record that
  // supersedes everything queued before it (a full state replacement): the
  // queue is emptied first, so such a record is never dropped.
  PushOutcome push(T record, bool resets = false) {
    auto access = queue_.lock();
    if (access.poisoned()) return PushOutcome::Dropped;
    auto& q = *access;
    if (resets || rule_ == Overflow::KeepNewest) q.clear();
    if (q.size() >= kBound) {
      if (rule_ == Overflow::DropNew) return PushOutcome::Dropped;
      q.pop_front();
    }
    q.push_back(std::move(record));
    return PushOutcome::Queued;
  }

  // Consumer side: every queued record in order; empty when poisoned.
  std::vector<T> take_all() {
    std::vector<T> out;
    auto access = queue_.lock();
    if (access.poisoned()) return out;
    out.reserve(access->size());
    for (auto& r : *access) out.push_back(std::move(r));
    access->clear();
    return out;
  }

  // Consumer side: the oldest record, if any.
  std::optional<T> pop() {
    auto access = queue_.lock();
    if (access.poisoned() || access->empty()) return std::nullopt;
    std::optional<T> out(std::move(access->front()));
    access->pop_front();
    return out;
  }

  std::size_t size() {
    auto access = queue_.lock();
    return access->size();
  }

  Guarded<std::deque<T>>& guarded() { return queue_; }

 private:
  Overflow rule_;
  Guarded<std::deque<T>> queue_;
};

// Pushes onto the queue of a member link; `queue` is null when this process
// is not a member of a shared Core.
template <class T>
PushOutcome push_to(ResultQueue<T>* queue, T record, bool resets = false) {
  if (queue == nullptr) return PushOutcome::NotMember;
  return queue->push(std::move(record), resets);
}

// How a cell decides that a published record changed.
enum class CellChange : std::uint8_t {
  Always,         // every publish counts (the sign-in state)
  WhenDifferent,  // only when a field other than the epoch differs (operator==)
};

template <class T>
class SharedCell {
 public:
  explicit SharedCell(CellChange rule, T initial = T{}) : rule_(rule), record_(std::move(initial)) {}

  // Stores `record` with the next epoch when it counts as changed; returns
  // whether it was stored. The record's own epoch is ignored.
  bool publish(T record) {
    auto access = record_.lock();
    if (access.poisoned()) return false;
    const std::uint64_t stored = access->epoch;
    if (rule_ == CellChange::WhenDifferent) {
      record.epoch = stored;
      if (record == *access) return false;
    }
    record.epoch = next_epoch(stored);
    *access = std::move(record);
    return true;
  }

  // The stored epoch; 0 when nothing was published or the lock is poisoned.
  std::uint64_t epoch() {
    auto access = record_.lock();
    return access.poisoned() ? 0 : access->epoch;
  }

  // A copy of the stored record for a reader whose last seen epoch is
  // `seen`: nothing when the epoch did not move (or the lock is poisoned).
  std::optional<T> newer_than(std::uint64_t seen) {
    auto access = record_.lock();
    if (access.poisoned() || access->epoch == seen) return std::nullopt;
    return *access;
  }

  Guarded<T>& guarded() { return record_; }

 private:
  CellChange rule_;
  Guarded<T> record_;
};

template <class T>
class Inbox {
 public:
  void push(T item) {
    auto access = items_.lock();
    if (access.poisoned()) return;
    access->push_back(std::move(item));
  }

  // Everything in arrival order, leaving the inbox empty; empty when poisoned.
  std::vector<T> take_all() {
    auto access = items_.lock();
    if (access.poisoned()) return {};
    return std::exchange(*access, {});
  }

  Guarded<std::vector<T>>& guarded() { return items_; }

 private:
  Guarded<std::vector<T>> items_;
};

class HandoffFlag {
 public:
  void raise() noexcept { flag_.store(true, std::memory_order_seq_cst); }
  void set(bool value) noexcept { flag_.store(value, std::memory_order_seq_cst); }
  // Reads and clears in one exchange: a raise is acted on exactly once.
  bool take() noexcept { return flag_.exchange(false, std::memory_order_seq_cst); }
  // Reads without clearing.
  bool peek() const noexcept { return flag_.load(std::memory_order_seq_cst); }

 private:
  std::atomic<bool> flag_{false};
};

// What each connected window wants, by connection: written by the
// connection threads, read by the update step as the union over all windows.
template <class Connection, class Subscriptions>
class MemberSubscriptions {
 public:
  void set(const Connection& connection, Subscriptions subscriptions) {
    auto access = map_.lock();
    if (access.poisoned()) return;
    (*access)[connection] = std::move(subscriptions);
  }
  void remove(const Connection& connection) {
    auto access = map_.lock();
    if (access.poisoned()) return;
    access->erase(connection);
  }
  // The union over every window of one member list; empty when poisoned.
  template <class List>
  std::set<typename List::value_type> union_of(List Subscriptions::*member) {
    std::set<typename List::value_type> out;
    auto access = map_.lock();
    if (access.poisoned()) return out;
    for (const auto& [connection, subs] : *access) out.insert((subs.*member).begin(), (subs.*member).end());
    return out;
  }

  Guarded<std::map<Connection, Subscriptions>>& guarded() { return map_; }

 private:
  Guarded<std::map<Connection, Subscriptions>> map_;
};

// A set's elements as an ascending list, the form in which subscription sets
// are compared and sent (two sets with the same elements give equal lists
// whatever their iteration order).
template <class Set>
auto sorted_list(const Set& set) {
  std::vector<typename Set::value_type> out(set.begin(), set.end());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qv::app
