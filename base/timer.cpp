#include "base/timer.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/query.hpp>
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
  bool finished = false;  // the helper thread is done with the clock and the context
};

// The clock waits of one execution context. Shutting the context down ends
// every wait still running and waits until its helper thread has let go of
// the clock and of the context, so that neither may go away under it.
class ClockWaitService final : public asio::execution_context::service {
 public:
  using key_type = ClockWaitService;
  static asio::execution_context::id id;

  explicit ClockWaitService(asio::execution_context& context) : asio::execution_context::service(context) {}

  // False once the context is shutting down.
  bool add(const std::shared_ptr<ClockWait>& wait) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    std::erase_if(waits_, [](const std::weak_ptr<ClockWait>& w) { return w.expired(); });
    waits_.push_back(wait);
    return true;
  }

 private:
  void shutdown() override {
    std::vector<std::weak_ptr<ClockWait>> waits;
    {
      std::lock_guard lock(mutex_);
      shut_down_ = true;
      waits.swap(waits_);
    }
    for (auto& weak : waits) {
      auto wait = weak.lock();
      if (!wait) continue;
      std::unique_lock lock(wait->mutex);
      wait->cancelled = true;
      wait->cv.notify_all();
      wait->cv.wait(lock, [&] { return wait->finished; });
    }
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<ClockWait>> waits_;
  bool shut_down_ = false;
};

asio::execution_context::id ClockWaitService::id;

// One helper thread per wait; only clocks other than the system clock (test
// clocks) take this road.
void start_clock_wait(Clock& clock, Clock::Instant deadline, asio::any_io_executor executor, Handler handler) {
  auto state = std::make_shared<ClockWait>();
  auto& service = asio::use_service<ClockWaitService>(asio::query(executor, asio::execution::context));
  if (!service.add(state)) return;  // the context is going away: so does the handler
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
    std::unique_lock lock(state->mutex);
    clock.wait_until(state->cv, lock, deadline, [&] { return state->cancelled; });
    const bool cancelled = state->cancelled;
    // Posted while the context's shutdown (if any) waits for this thread: its
    // scheduler is still there, and destroys the completion if it never runs.
    asio::post(work, [handler = std::move(handler), cancelled]() mutable {
      auto slot = asio::get_associated_cancellation_slot(handler);
      if (slot.is_connected()) slot.clear();
      boost::system::error_code ec;
      if (cancelled) ec = asio::error::operation_aborted;
      std::move(handler)(ec);
    });
    work = asio::any_io_executor();
    state->finished = true;
    state->cv.notify_all();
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

struct DeadlineTimersState {
  asio::any_io_executor executor;
  std::size_t live = 0;
  std::optional<asio::any_completion_handler<void()>> idle;  // drain() waiting
};

struct DeadlineTimers::Wait {
  asio::cancellation_signal signal;
  bool done = false;
};

DeadlineTimers::DeadlineTimers(Clock& clock, asio::any_io_executor executor)
    : clock_(clock), executor_(std::move(executor)), state_(std::make_shared<DeadlineTimersState>()) {
  state_->executor = executor_;
}

DeadlineTimers::~DeadlineTimers() = default;

void DeadlineTimers::start(Clock::Instant deadline, std::move_only_function<void()> fire) {
  std::erase_if(waits_, [](const std::shared_ptr<Wait>& w) { return w->done; });
  auto wait = std::make_shared<Wait>();
  waits_.push_back(wait);
  ++state_->live;
  asio::co_spawn(
      executor_,
      [](Clock& clock, Clock::Instant at, std::move_only_function<void()> f) -> asio::awaitable<void> {
        try {
          co_await sleep_until(clock, at);
        } catch (const boost::system::system_error&) {
          co_return;  // cancelled
        }
        f();
      }(clock_, deadline, std::move(fire)),
      asio::bind_cancellation_slot(wait->signal.slot(), [wait, state = state_](std::exception_ptr) {
        // The wait's signal is kept until here: its slot is in use until the
        // coroutine has finished.
        wait->done = true;
        if (--state->live == 0 && state->idle) {
          auto handler = std::move(*state->idle);
          state->idle.reset();
          // Never inline: the owner may go away as soon as drain() returns.
          asio::post(state->executor, [h = std::move(handler)]() mutable { std::move(h)(); });
        }
      }));
}

void DeadlineTimers::cancel_all() {
  for (auto& w : waits_) {
    if (!w->done) w->signal.emit(asio::cancellation_type::terminal);
  }
}

asio::awaitable<void> DeadlineTimers::drain() {
  // Not a coroutine itself: the wait starts when the caller awaits it.
  cancel_all();
  return asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [state = state_](auto handler) {
        if (state->live == 0) {
          asio::post(state->executor, [h = std::move(handler)]() mutable { std::move(h)(); });
          return;
        }
        state->idle.emplace(std::move(handler));
      },
      asio::use_awaitable);
}

}  // namespace qv
