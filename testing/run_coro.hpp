// Test support: runs a coroutine on an io_context of its own and
// waits (bounded) for its result.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/detached.hpp>

#include "base/clock.hpp"
#include "testing/fake_clock.hpp"

namespace qv::testing {

class CoroRunner {
 public:
  CoroRunner() : work_(asio_work()), thread_([this] { io_.run(); }) {}
  ~CoroRunner() {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  boost::asio::io_context& io() { return io_; }

  template <class T>
  std::future<T> start(boost::asio::awaitable<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    boost::asio::co_spawn(
        io_,
        [](boost::asio::awaitable<T> t, std::shared_ptr<std::promise<T>> p) -> boost::asio::awaitable<void> {
          try {
            p->set_value(co_await std::move(t));
          } catch (...) {
            p->set_exception(std::current_exception());
          }
        }(std::move(task), promise),
        boost::asio::detached);
    return future;
  }
  template <class T>
  T run(boost::asio::awaitable<T> task, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto f = start(std::move(task));
    if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("coroutine did not finish");
    return f.get();
  }

 private:
  using Work = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  Work asio_work() { return boost::asio::make_work_guard(io_); }
  boost::asio::io_context io_;
  std::optional<Work> work_;
  std::thread thread_;
};

// Waits (in real time, bounded) until a thread waits on `clock` for exactly
// `deadline`, so that advancing the clock hits the step under test.
inline bool wait_for_deadline(const qv::testing::FakeClock& clock, Clock::Instant deadline,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    auto next = clock.next_deadline();
    if (next && *next == deadline) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace qv::testing
