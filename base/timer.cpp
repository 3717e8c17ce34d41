#include "base/timer.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace qv {
namespace {

namespace asio = boost::asio;
using Handler = asio::any_completion_handler<void(boost::system::error_code)>;

struct ClockWait {
  std::mutex mutex;
  std::condition_variable_any cv;
  bool cancelled = false;
};

// One helper thread per wait; only clocks other than the system clock (test
// clocks) take this road.
void start_clock_wait(Clock& clock, Clock::Instant deadline, asio::any_io_executor executor, Handler handler) {
  auto state = std::make_shared<ClockWait>();
  auto slot = asio::get_associated_cancellation_slot(handler);
  if (slot.is_connected()) {
    slot.assign([state](asio::cancellation_type) {
      std::lock_guard lock(state->mutex);
      state->cancelled = true;
      state->cv.notify_all();
    });
  }
  // Keeps the context running while the helper thread waits.
  asio::any_io_executor work = asio::prefer(executor, asio::execution::outstanding_work.tracked);
  std::thread([state, &clock, deadline, handler = std::move(handler), work = std::move(work)]() mutable {
    bool cancelled;
    {
      std::unique_lock lock(state->mutex);
      clock.wait_until(state->cv, lock, deadline, [&] { return state->cancelled; });
      cancelled = state->cancelled;
    }
    asio::post(work, [handler = std::move(handler), cancelled]() mutable {
      auto slot = asio::get_associated_cancellation_slot(handler);
      if (slot.is_connected()) slot.clear();
      boost::system::error_code ec;
      if (cancelled) ec = asio::error::operation_aborted;
      std::move(handler)(ec);
    });
    work = asio::any_io_executor();
  }).detach();
}

}  // namespace

asio::awaitable<void> sleep_until(Clock& clock, Clock::Instant deadline) {
  if (&clock == &system_clock()) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    co_await timer.async_wait(asio::use_awaitable);
    co_return;
  }
  auto executor = co_await asio::this_coro::executor;
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      [&clock, deadline, executor](auto handler) {
        start_clock_wait(clock, deadline, executor, Handler(std::move(handler)));
      },
      asio::use_awaitable);
}

}  // namespace qv
