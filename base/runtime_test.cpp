#include "base/runtime.hpp"

#include "base/cancel.hpp"
#include "base/channel_async.hpp"
#include "base/panic.hpp"
#include "base/thread_name.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kWait = 30s;

// Collects panic reports as "context|message" while it lives.
class PanicReports {
 public:
  PanicReports() : PanicReports(qv::make_channel<std::string>(64)) {}
  ~PanicReports() { qv::set_panic_hook(nullptr); }

  std::string next() { return rx_.recv_blocking(kWait).value_or("(no report)"); }
  bool none_left() { return rx_.try_recv() == std::unexpected(qv::TryRecvError::Empty); }

 private:
  explicit PanicReports(std::pair<qv::Sender<std::string>, qv::Receiver<std::string>> channel)
      : rx_(std::move(channel.second)) {
    qv::set_panic_hook([tx = std::move(channel.first)](const qv::PanicReport& r) mutable {
      (void)tx.try_send(std::string(r.context) + "|" + r.panic.message());
    });
  }

  qv::Receiver<std::string> rx_;
};

std::string task_thread_name(qv::Runtime& rt) {
  auto [tx, rx] = qv::make_oneshot<std::string>();
  rt.spawn("name", [](qv::OneshotSender<std::string> out) -> asio::awaitable<void> {
    (void)out.send(qv::current_thread_name());
    co_return;
  }(std::move(tx)));
  return rx.recv_blocking(kWait).value_or("(no reply)");
}

std::string job_thread_name(qv::Runtime& rt) {
  return rt.spawn_blocking("name", [] { return qv::current_thread_name(); }).recv_blocking(kWait).value_or("(no reply)");
}

TEST(ThreadName, CutsToFifteenBytesOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string os_name;
  };
  const Case cases[] = {
      {"market", "market"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"a-much-longer-thread-name", "a-much-longer-t"},
      {"ab行情线程名", "ab行情线程"},  // 17 bytes; byte 15 is inside 名
      {std::string("nul\0tail", 8), "nul"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::os_thread_name(c.name), c.os_name);
    std::string seen;
    std::thread([&] {
      qv::set_current_thread_name(c.name);
      seen = qv::current_thread_name();
    }).join();
    EXPECT_EQ(seen, c.os_name);
  }
}

TEST(Runtime, NamesItsThreads) {
  {
    qv::Runtime rt({.name = "market-stream", .worker_threads = 1, .blocking_threads = 1});
    EXPECT_EQ(task_thread_name(rt), "market-stream");
    EXPECT_EQ(job_thread_name(rt), "market-stream-b");  // "market-stream-blk", cut by the OS limit
  }
  qv::Runtime rt({.name = "rt", .worker_threads = 2, .blocking_threads = 2});
  EXPECT_TRUE((std::set<std::string>{"rt-0", "rt-1"}.contains(task_thread_name(rt))));
  EXPECT_TRUE((std::set<std::string>{"rt-blk-0", "rt-blk-1"}.contains(job_thread_name(rt))));
}

TEST(Runtime, PanicsEndOnlyTheirTaskOrJobAndAreReportedOnce) {
  PanicReports reports;
  qv::Runtime rt({.name = "rt-panic", .worker_threads = 1, .blocking_threads = 1});

  rt.spawn("doomed-task", []() -> asio::awaitable<void> {
    qv::panic("task boom");
    co_return;
  }());
  EXPECT_EQ(reports.next(), "doomed-task|task boom");

  rt.spawn("throwing-task", []() -> asio::awaitable<void> {
    throw std::runtime_error("oops");
    co_return;
  }());
  EXPECT_EQ(reports.next(), "throwing-task|uncaught exception: oops");

  auto reply = rt.spawn_blocking("doomed-job", []() -> int { qv::panic("job boom"); });
  EXPECT_EQ(reply.recv_blocking(kWait), std::unexpected(qv::RecvTimeoutError::Closed));
  EXPECT_EQ(reports.next(), "doomed-job|job boom");

  // A handler outside any task, on the only worker thread.
  asio::post(rt.io_context(), [] { qv::panic("handler boom"); });
  EXPECT_EQ(reports.next(), "rt-panic|handler boom");

  // The same threads go on serving.
  EXPECT_EQ(task_thread_name(rt), "rt-panic");
  EXPECT_EQ(job_thread_name(rt), "rt-panic-blk");
  rt.stop();
  EXPECT_TRUE(reports.none_left());
}

TEST(Runtime, BlockingJobsHandTheirResultsBack) {
  qv::Runtime rt({.name = "rt-jobs", .worker_threads = 2, .blocking_threads = 2});
  std::vector<qv::OneshotReceiver<int>> replies;
  for (int i = 0; i < 16; ++i) replies.push_back(rt.spawn_blocking("square", [i] { return i * i; }));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(replies[i].recv_blocking(kWait), i * i);

  EXPECT_EQ(rt.spawn_blocking("void", [] {}).recv_blocking(kWait), std::monostate{});

  // Awaited from a task, without holding its worker thread.
  auto [tx, rx] = qv::make_oneshot<int>();
  rt.spawn("awaiter", [](qv::Runtime& rt, qv::OneshotSender<int> out) -> asio::awaitable<void> {
    auto answer = co_await rt.spawn_blocking("answer", [] { return 42; }).recv();
    (void)out.send(answer.value_or(-1));
  }(rt, std::move(tx)));
  EXPECT_EQ(rx.recv_blocking(kWait), 42);
}

TEST(Runtime, StopEndsPendingWorkAndJoins) {
  using JobResult = std::expected<int, qv::RecvTimeoutError>;
  qv::Runtime rt({.name = "rt-stop", .worker_threads = 2, .blocking_threads = 1, .stop_grace = 200ms});
  auto frames = std::make_shared<int>();  // each task's frame holds a copy
  auto [started_tx, started_rx] = qv::make_channel<std::string>(8);

  // A task waiting on a channel nobody feeds.
  auto [idle_tx, idle_rx] = qv::make_channel<int>(1);
  rt.spawn("waiting", [](qv::Receiver<int> rx, qv::Sender<std::string> started,
                         std::shared_ptr<int>) -> asio::awaitable<void> {
    (void)started.try_send("waiting");
    co_await rx.recv();
  }(std::move(idle_rx), started_tx, frames));

  // A task waiting on a long timer.
  rt.spawn("sleeper", [](qv::Sender<std::string> started, std::shared_ptr<int>) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
    (void)started.try_send("sleeper");
    co_await timer.async_wait(asio::use_awaitable);
  }(started_tx, frames));

  // A task that shrugs off the stop's cancellation and waits again: the
  // stop ends it after the grace. It holds the sender a blocking job waits on.
  auto [stubborn_tx, stubborn_rx] = qv::make_channel<int>(1);
  auto [feed_tx, feed_rx] = qv::make_channel<int>(1);
  rt.spawn("stubborn", [](qv::Receiver<int> rx, qv::Sender<int>, qv::Sender<std::string> started,
                          std::shared_ptr<int>) -> asio::awaitable<void> {
    (void)started.try_send("stubborn");
    try {
      co_await rx.recv();
    } catch (const boost::system::system_error&) {
    }
    co_await asio::this_coro::reset_cancellation_state();
    co_await rx.recv();
  }(std::move(stubborn_rx), std::move(feed_tx), started_tx, frames));

  // A blocking job waiting on the channel whose sender the stubborn task
  // holds, and a job queued behind it on the only blocking thread.
  auto watcher = rt.spawn_blocking("watcher", [rx = std::move(feed_rx), started = started_tx]() mutable {
    (void)started.try_send("watcher");
    return rx.recv_blocking(kWait);
  });
  auto queued = rt.spawn_blocking("queued", [] { return 1; });
  started_tx = {};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(started_rx.recv_blocking(kWait).has_value());

  rt.stop();
  EXPECT_TRUE(rt.stop_flag().is_cancelled());
  EXPECT_EQ(frames.use_count(), 1) << "every task's frame is gone";
  EXPECT_TRUE(idle_tx.receiver_gone());
  EXPECT_TRUE(stubborn_tx.receiver_gone());
  auto watched = watcher.try_recv();
  ASSERT_TRUE(watched.has_value());
  EXPECT_EQ(*watched, JobResult(std::unexpected(qv::RecvTimeoutError::Closed)));
  EXPECT_EQ(queued.try_recv(), std::unexpected(qv::TryRecvError::Closed)) << "a queued job is dropped";

  // Stopping again does nothing; a stopped runtime refuses work.
  rt.stop();
  EXPECT_FALSE(rt.spawn("late", []() -> asio::awaitable<void> { co_return; }()));
  EXPECT_EQ(rt.spawn_blocking("late", [] { return 1; }).try_recv(), std::unexpected(qv::TryRecvError::Closed));
}

TEST(Runtime, StopFromItsOwnThreadIsAPanic) {
  PanicReports reports;
  qv::Runtime rt({.name = "rt-self", .worker_threads = 1, .blocking_threads = 1});
  auto reply = rt.spawn_blocking("self-stop", [&rt] {
    rt.stop();
    return 0;
  });
  EXPECT_EQ(reply.recv_blocking(kWait), std::unexpected(qv::RecvTimeoutError::Closed));
  EXPECT_EQ(reports.next(), "self-stop|runtime \"rt-self\" stopped from one of its own threads");
}

TEST(CancelFlag, CopiesShareOneFlagAndWakeWaiters) {
  qv::CancelFlag flag;
  qv::CancelFlag copy = flag;
  EXPECT_EQ(copy, flag);
  EXPECT_NE(qv::CancelFlag(), flag);
  EXPECT_FALSE(copy.wait_for(1ms));

  bool called = false;
  std::stop_callback on_cancel(copy.token(), [&] { called = true; });
  std::thread canceller([flag]() mutable { EXPECT_TRUE(flag.cancel()); });
  EXPECT_TRUE(copy.wait_for(kWait));
  canceller.join();
  EXPECT_TRUE(called);
  EXPECT_TRUE(flag.is_cancelled());
  EXPECT_FALSE(copy.cancel()) << "already cancelled";
  copy.wait();  // returns at once
}

}  // namespace
