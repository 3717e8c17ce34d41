#include "base/timer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include "testing/fake_clock.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using testing::FakeClock;

struct Loop {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread{[this] { io.run(); }};
  ~Loop() {
    work.reset();
    thread.join();
  }
};

// A context destroyed while a coroutine still waits on a test clock takes
// the waiting coroutine with it: the helper thread is done before the context
// is gone, so nothing is posted into freed memory or waits on a dead clock.
TEST(Timer, DestroyedContextEndsAPendingClockWait) {
  FakeClock clock;
  std::atomic<bool> frame_gone{false};
  struct Guard {
    std::atomic<bool>* flag;
    ~Guard() { flag->store(true); }
  };
  {
    auto io = std::make_unique<asio::io_context>();
    auto work = asio::make_work_guard(*io);
    std::thread thread([&] { io->run(); });
    asio::co_spawn(
        *io,
        [](FakeClock& c, std::atomic<bool>* flag) -> asio::awaitable<void> {
          Guard guard{flag};
          co_await sleep_until(c, c.now() + 1h);
        }(clock, &frame_gone),
        asio::detached);
    ASSERT_TRUE(clock.wait_for_waiters(1));
    work.reset();
    io->stop();
    thread.join();
    EXPECT_FALSE(frame_gone.load());
    io.reset();
  }
  EXPECT_TRUE(frame_gone.load());
  EXPECT_EQ(clock.waiters(), 0u);
}

TEST(Timer, SleepsUntilTheFakeClockGetsThere) {
  FakeClock clock;
  Loop loop;
  auto done = asio::co_spawn(loop.io, sleep_until(clock, clock.now() + 15s), asio::use_future);
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(14s);
  EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
  clock.advance(1s);
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST(Timer, WithDeadlineTimesOutOrYieldsTheValue) {
  FakeClock clock;
  Loop loop;
  auto never = [](Clock& c) -> asio::awaitable<int> {
    co_await sleep_until(c, c.now() + 1h);
    co_return 1;
  };
  auto late = asio::co_spawn(loop.io, with_deadline(clock, 10s, never(clock)), asio::use_future);
  ASSERT_TRUE(clock.wait_for_waiters(2));
  clock.advance(10s);
  ASSERT_EQ(late.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(late.get(), std::nullopt);

  auto quick = [](Clock&) -> asio::awaitable<int> { co_return 7; };
  auto on_time = asio::co_spawn(loop.io, with_deadline(clock, 10s, quick(clock)), asio::use_future);
  ASSERT_EQ(on_time.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(on_time.get(), 7);
}

TEST(Timer, DeadlineTimersFireAndDrainCancelsTheRest) {
  FakeClock clock;
  Loop loop;
  std::atomic<int> fired{0};
  auto run = [](Clock& c, std::atomic<int>& count) -> asio::awaitable<void> {
    DeadlineTimers timers(c, co_await asio::this_coro::executor);
    timers.start(c.now() + 1s, [&] { count += 1; });
    timers.start(c.now() + 2s, [&] { count += 10; });
    timers.start(c.now() + 1h, [&] { count += 100; });
    co_await sleep_until(c, c.now() + 5s);
    co_await timers.drain();
  };
  auto done = asio::co_spawn(loop.io, run(clock, fired), asio::use_future);
  ASSERT_TRUE(clock.wait_for_waiters(4));
  clock.advance(2s);
  for (int i = 0; i < 10'000'000 && fired.load() != 11; ++i) std::this_thread::yield();
  EXPECT_EQ(fired.load(), 11);
  clock.advance(3s);
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(fired.load(), 11);
}

}  // namespace
}  // namespace qv
