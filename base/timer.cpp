#include "base/timer.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <list>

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
};

// The waits on test clocks started on one execution context. When the
// context shuts down (it is being destroyed) the helper threads are woken and
// awaited: none may post into the context or touch the clock afterwards, and
// the handlers they hold (coroutine frames) are destroyed on the shutting-down
// thread, like the context's own pending operations.
struct ClockWaitRegistry {
  std::mutex mutex;
  std::condition_variable cv;
  bool shut_down = false;
  std::size_t active = 0;
  std::list<std::shared_ptr<ClockWait>> waits;
  std::vector<Handler> orphans;
};

class ClockWaitService : public asio::execution_context::service {
 public:
  using key_type = ClockWaitService;
  static inline asio::execution_context::id id;

  explicit ClockWaitService(asio::execution_context& context)
      : asio::execution_context::service(context), registry_(std::make_shared<ClockWaitRegistry>()) {}

  const std::shared_ptr<ClockWaitRegistry>& registry() const { return registry_; }

 private:
  void shutdown() override {
    std::vector<Handler> orphans;
    {
      std::unique_lock lock(registry_->mutex);
      registry_->shut_down = true;
      for (auto& wait : registry_->waits) {
        std::lock_guard wait_lock(wait->mutex);
        wait->cancelled = true;
        wait->cv.notify_all();
      }
      registry_->cv.wait(lock, [&] { return registry_->active == 0; });
      orphans = std::move(registry_->orphans);
    }
    orphans.clear();
  }

  std::shared_ptr<ClockWaitRegistry> registry_;
};

// One helper thread per wait; only clocks other than the system clock (test
// clocks) take this road.
void start_clock_wait(Clock& clock, Clock::Instant deadline, asio::any_io_executor executor, Handler handler) {
  auto registry = asio::use_service<ClockWaitService>(asio::query(executor, asio::execution::context)).registry();
  auto state = std::make_shared<ClockWait>();
  std::list<std::shared_ptr<ClockWait>>::iterator entry;
  {
    std::lock_guard lock(registry->mutex);
    if (registry->shut_down) return;  // the handler goes with the context
    entry = registry->waits.insert(registry->waits.end(), state);
    ++registry->active;
  }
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
  std::thread([registry, entry, state, &clock, deadline, handler = std::move(handler), work = std::move(work)]() mutable {
    bool cancelled;
    {
      std::unique_lock lock(state->mutex);
      clock.wait_until(state->cv, lock, deadline, [&] { return state->cancelled; });
      cancelled = state->cancelled;
    }
    {
      std::lock_guard lock(registry->mutex);
      registry->waits.erase(entry);
      if (registry->shut_down) {
        registry->orphans.push_back(std::move(handler));
      } else {
        asio::post(work, [handler = std::move(handler), cancelled]() mutable {
          auto slot = asio::get_associated_cancellation_slot(handler);
          if (slot.is_connected()) slot.clear();
          boost::system::error_code ec;
          if (cancelled) ec = asio::error::operation_aborted;
          std::move(handler)(ec);
        });
      }
    }
    work = asio::any_io_executor();
    std::lock_guard lock(registry->mutex);
    --registry->active;
    registry->cv.notify_all();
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
