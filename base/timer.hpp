// Asynchronous waits on the injectable clock (base/clock.hpp), for coroutines
// on an Asio executor.
//
//   co_await qv::sleep_until(clock, clock.now() + 15s);
//   auto r = co_await qv::with_deadline(clock, 10s, connect(...));   // nullopt: timed out
//
// On the system clock a wait is an Asio steady timer. On any other clock (a
// FakeClock in tests) a helper thread blocks in clock.wait_until() and
// resumes the coroutine when the clock reaches the deadline, so a test moves
// time with FakeClock::advance() after wait_for_waiters().
//
// Waits honour Asio cancellation: a cancelled wait ends with
// operation_aborted (thrown from the awaitable), which is what makes the
// losing side of `a || b` go away.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/clock.hpp"

namespace qv {

boost::asio::awaitable<void> sleep_until(Clock& clock, Clock::Instant deadline);

inline boost::asio::awaitable<void> sleep_for(Clock& clock, Clock::Duration duration) {
  return sleep_until(clock, clock.now() + duration);
}

// Runs `op` with a deadline `duration` from now: the value, or nullopt when
// the deadline passed first (the operation is then cancelled and dropped).
// An operation that completes wins even when the deadline has just passed.
template <class T>
boost::asio::awaitable<std::optional<T>> with_deadline(Clock& clock, Clock::Duration duration,
                                                       boost::asio::awaitable<T> op) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto deadline = clock.now() + duration;
  auto r = co_await (std::move(op) || sleep_until(clock, deadline));
  if (r.index() == 0) co_return std::optional<T>(std::move(std::get<0>(r)));
  co_return std::nullopt;
}

// One-shot deadlines of a task: each start() runs `fire` on the executor when
// the clock reaches its deadline, unless cancelled first. Before the set goes
// away its owner awaits drain(), which cancels what is left and returns once
// every wait has finished (a wait on a test clock runs on a helper thread that
// must be done with the clock).
class DeadlineTimers {
 public:
  DeadlineTimers(Clock& clock, boost::asio::any_io_executor executor);
  ~DeadlineTimers();
  DeadlineTimers(const DeadlineTimers&) = delete;
  DeadlineTimers& operator=(const DeadlineTimers&) = delete;

  void start(Clock::Instant deadline, std::move_only_function<void()> fire);
  void cancel_all();
  boost::asio::awaitable<void> drain();

 private:
  struct Wait;
  Clock& clock_;
  boost::asio::any_io_executor executor_;
  std::list<std::shared_ptr<Wait>> waits_;
  std::shared_ptr<struct DeadlineTimersState> state_;
};

}  // namespace qv
