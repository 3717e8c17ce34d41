#include "base/channel.hpp"

#include "base/channel_async.hpp"
#include "base/oneshot.hpp"
#include "base/panic.hpp"
#include "base/runtime.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qv::detail {

// Looks at a channel's wait lists and queue.
struct ChannelProbe {
  template <class T, bool IsSender>
  static std::size_t waiting_sends(const ChannelEnd<T, IsSender>& end) {
    return count(*end.state_, end.state_->send_waiters_);
  }
  template <class T, bool IsSender>
  static std::size_t waiting_recvs(const ChannelEnd<T, IsSender>& end) {
    return count(*end.state_, end.state_->recv_waiters_);
  }
  template <class T, bool IsSender>
  static std::size_t waiting_ready(const ChannelEnd<T, IsSender>& end) {
    return count(*end.state_, end.state_->ready_waiters_);
  }
  template <class T, bool IsSender>
  static std::size_t queued(const ChannelEnd<T, IsSender>& end) {
    std::lock_guard lock(end.state_->mutex());
    return end.state_->queue_.size();
  }

 private:
  template <class T>
  static std::size_t count(ChannelState<T>& state, const WaitList& list) {
    std::lock_guard lock(state.mutex());
    std::size_t n = 0;
    for (ChannelWaiter* w = list.front(); w; w = w->next) ++n;
    return n;
  }
};

}  // namespace qv::detail

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using qv::detail::ChannelProbe;

// Bound for waiting on things that happen promptly.
constexpr auto kWait = 30s;

// Waits until `done()` holds, checking between short pauses; false after
// `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The one item type of the asynchronous tests: every item type instantiates
// the asynchronous operations anew, which is slow to compile.
struct Item {
  int producer;
  int seq;
  bool operator==(const Item&) const = default;
};

enum class Side { Blocking, Async };

class ManyProducers : public ::testing::TestWithParam<std::tuple<Side, Side>> {};

TEST_P(ManyProducers, EveryItemArrivesInPerProducerOrder) {
  auto [producer_side, receiver_side] = GetParam();
  constexpr int kProducers = 8;
  constexpr int kItems = 10'000;
  qv::Runtime rt({.name = "chan-many", .worker_threads = 3, .blocking_threads = 0});
  auto [tx, rx] = qv::make_channel<Item>(4);

  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    if (producer_side == Side::Blocking) {
      threads.emplace_back([tx, p]() mutable {
        for (int i = 0; i < kItems; ++i) {
          if (!tx.send_blocking(Item{p, i})) return;
        }
      });
    } else {
      rt.spawn("producer", [](qv::Sender<Item> tx, int p) -> asio::awaitable<void> {
        for (int i = 0; i < kItems; ++i) {
          if (!co_await tx.send(Item{p, i})) co_return;
        }
      }(tx, p));
    }
  }
  tx = {};  // the producers hold the remaining senders

  std::vector<int> next(kProducers, 0);
  int received = 0;
  int out_of_order = 0;
  auto take = [&](const Item& item) {
    if (item.seq != next[item.producer]) ++out_of_order;
    next[item.producer] = item.seq + 1;
    ++received;
  };
  if (receiver_side == Side::Blocking) {
    for (;;) {
      auto item = rx.recv_blocking(kWait);
      if (!item) {
        EXPECT_EQ(item.error(), qv::RecvTimeoutError::Closed);
        break;
      }
      take(*item);
    }
  } else {
    auto [done_tx, done_rx] = qv::make_oneshot<bool>();
    rt.spawn("receiver",
             [](qv::Receiver<Item> rx, std::function<void(const Item&)> take,
                qv::OneshotSender<bool> done) -> asio::awaitable<void> {
               while (auto item = co_await rx.recv()) take(*item);
               (void)done.send(true);
             }(std::move(rx), take, std::move(done_tx)));
    EXPECT_TRUE(done_rx.recv_blocking(kWait).has_value());
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(received, kProducers * kItems);
  EXPECT_EQ(out_of_order, 0);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kItems) << "producer " << p;
}

INSTANTIATE_TEST_SUITE_P(Channel, ManyProducers,
                         ::testing::Combine(::testing::Values(Side::Blocking, Side::Async),
                                            ::testing::Values(Side::Blocking, Side::Async)),
                         [](const auto& info) {
                           auto name = [](Side s) { return s == Side::Blocking ? "Blocking" : "Async"; };
                           return std::string(name(std::get<0>(info.param))) + "Producers" +
                                  name(std::get<1>(info.param)) + "Receiver";
                         });

TEST(Channel, ClosesOnlyWhenTheLastSenderIsGoneAndTheQueueIsDrained) {
  auto [tx, rx] = qv::make_channel<int>(3);
  EXPECT_EQ(rx.try_recv(), std::unexpected(qv::TryRecvError::Empty));
  EXPECT_EQ(rx.recv_blocking(1ms), std::unexpected(qv::RecvTimeoutError::Timeout));

  auto tx2 = tx;
  ASSERT_TRUE(tx.try_send(1));
  ASSERT_TRUE(tx2.try_send(2));
  ASSERT_TRUE(tx2.try_send(3));
  auto full = tx.try_send(4);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, qv::TrySendErrorKind::Full);
  EXPECT_EQ(full.error().item, 4);

  tx = {};  // one sender left: still open
  EXPECT_EQ(rx.try_recv(), 1);
  tx2 = {};  // closed, with two items still queued: both still arrive
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.recv_blocking(kWait), 3);
  EXPECT_EQ(rx.try_recv(), std::unexpected(qv::TryRecvError::Closed));
  EXPECT_EQ(rx.recv_blocking(kWait), std::unexpected(qv::RecvTimeoutError::Closed));
  EXPECT_EQ(rx.recv_blocking(), std::nullopt);
}

TEST(Channel, WaitReadyWakesOnAnItemOrTheCloseAndTakesNothing) {
  struct Case {
    const char* what;
    std::function<void(qv::Sender<int>&)> settle;
    std::expected<int, qv::TryRecvError> then;
  };
  const Case cases[] = {
      {"an item", [](qv::Sender<int>& tx) { ASSERT_TRUE(tx.try_send(7)); }, 7},
      {"the last sender gone", [](qv::Sender<int>& tx) { tx = {}; }, std::unexpected(qv::TryRecvError::Closed)},
      {"a one-shot reply",
       [](qv::Sender<int>& tx) {
         auto last = std::move(tx);
         ASSERT_TRUE(last.try_send(9));
       },
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [tx, rx] = qv::make_channel<int>(1);
    EXPECT_FALSE(rx.wait_ready(1ms));
    bool ready = false;
    std::thread waiter([&, &rx = rx] { ready = rx.wait_ready(kWait); });
    ASSERT_TRUE(eventually([&] { return ChannelProbe::waiting_ready(rx) == 1; }));
    c.settle(tx);
    waiter.join();
    EXPECT_TRUE(ready);
    EXPECT_EQ(ChannelProbe::waiting_ready(rx), 0u);
    EXPECT_TRUE(rx.wait_ready(0ms)) << "still ready: nothing was taken";
    EXPECT_EQ(rx.try_recv(), c.then);
  }
}

TEST(Channel, UnboundedSendsNeverWait) {
  auto [tx, rx] = qv::make_channel<int>(qv::kUnbounded);
  constexpr int kItems = 10000;
  for (int i = 0; i < kItems; ++i) ASSERT_TRUE(tx.try_send(i));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(rx.try_recv(), i);
  EXPECT_EQ(rx.try_recv(), std::unexpected(qv::TryRecvError::Empty));
}

TEST(Channel, ReceiverGoneFailsSendersAndWakesWaitingOnes) {
  using Result = std::expected<void, qv::SendError<Item>>;
  constexpr int kThread = 1;
  constexpr int kTask = 2;
  qv::Runtime rt({.name = "chan-gone", .worker_threads = 2, .blocking_threads = 0});
  auto [tx, rx] = qv::make_channel<Item>(1);
  ASSERT_TRUE(tx.try_send(Item{0, 0}));

  auto [thread_tx, thread_rx] = qv::make_oneshot<Result>();
  std::thread blocked([tx, out = std::move(thread_tx)]() mutable {
    (void)out.send(tx.send_blocking(Item{kThread, 0}));
  });
  auto [task_tx, task_rx] = qv::make_oneshot<Result>();
  rt.spawn("sender", [](qv::Sender<Item> tx, qv::OneshotSender<Result> out) -> asio::awaitable<void> {
    (void)out.send(co_await tx.send(Item{kTask, 0}));
  }(tx, std::move(task_tx)));
  ASSERT_TRUE(eventually([&] { return ChannelProbe::waiting_sends(tx) == 2; }));

  rx = {};
  for (auto [reply, producer] : {std::pair{&thread_rx, kThread}, std::pair{&task_rx, kTask}}) {
    auto result = reply->recv_blocking(kWait);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().item, (Item{producer, 0}));
  }
  blocked.join();

  EXPECT_TRUE(tx.receiver_gone());
  auto late = tx.try_send(Item{3, 0});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, qv::TrySendErrorKind::Disconnected);
  EXPECT_EQ(late.error().item, (Item{3, 0}));
  EXPECT_EQ(tx.send_blocking(Item{3, 1}).error().item, (Item{3, 1}));
}

TEST(ChannelAsync, SendWaitsForRoomWithoutHoldingAWorkerThread) {
  constexpr int kProducers = 4;  // more than the worker threads
  constexpr int kItems = 50;
  qv::Runtime rt({.name = "chan-bp", .worker_threads = 2, .blocking_threads = 0});
  auto [tx, rx] = qv::make_channel<Item>(2);
  for (int p = 0; p < kProducers; ++p) {
    rt.spawn("producer", [](qv::Sender<Item> tx, int p) -> asio::awaitable<void> {
      for (int i = 0; i < kItems; ++i) co_await tx.send(Item{p, i});
    }(tx, p));
  }

  // Nobody receives yet: the queue fills and every producer waits for room.
  ASSERT_TRUE(eventually([&] { return ChannelProbe::waiting_sends(tx) == kProducers; }));
  EXPECT_EQ(ChannelProbe::queued(tx), 2u);

  // The waiting producers hold no worker thread: another task still runs.
  auto [pong_tx, pong_rx] = qv::make_oneshot<int>();
  rt.spawn("ping", [](qv::OneshotSender<int> pong) -> asio::awaitable<void> {
    (void)pong.send(42);
    co_return;
  }(std::move(pong_tx)));
  EXPECT_EQ(pong_rx.recv_blocking(kWait), 42);

  tx = {};
  std::vector<int> next(kProducers, 0);
  while (auto item = rx.recv_blocking()) {
    EXPECT_EQ(item->seq, next[item->producer]);
    next[item->producer] = item->seq + 1;
  }
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kItems);
}

TEST(ChannelAsync, CancelledReceiveTakesNoItem) {
  asio::io_context io;
  auto [tx, rx] = qv::make_channel<Item>(4);
  asio::cancellation_signal cancel;
  std::optional<boost::system::error_code> outcome;
  asio::co_spawn(io, [](qv::Receiver<Item>& rx) -> asio::awaitable<void> { co_await rx.recv(); }(rx),
                 asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e) {
                   try {
                     if (e) std::rethrow_exception(e);
                     outcome.emplace();
                   } catch (const boost::system::system_error& error) {
                     outcome = error.code();
                   }
                 }));
  io.poll();
  ASSERT_EQ(ChannelProbe::waiting_recvs(rx), 1u);

  cancel.emit(asio::cancellation_type::terminal);
  io.poll();
  EXPECT_EQ(outcome, boost::system::error_code(asio::error::operation_aborted));
  EXPECT_EQ(ChannelProbe::waiting_recvs(rx), 0u);

  ASSERT_TRUE(tx.try_send(Item{7, 0}));
  EXPECT_EQ(rx.try_recv(), (Item{7, 0}));
}

TEST(ChannelAsync, ShuttingTheContextDownDestroysWaitingCoroutines) {
  auto [full_tx, full_rx] = qv::make_channel<Item>(1);
  ASSERT_TRUE(full_tx.try_send(Item{0, 0}));
  auto [idle_tx, idle_rx] = qv::make_channel<Item>(1);
  auto frames = std::make_shared<int>();  // each coroutine frame holds a copy
  {
    asio::io_context io;
    asio::co_spawn(io, [](qv::Sender<Item> tx, std::shared_ptr<int>) -> asio::awaitable<void> {
      co_await tx.send(Item{1, 0});
    }(full_tx, frames), asio::detached);
    asio::co_spawn(io, [](qv::Receiver<Item> rx, std::shared_ptr<int>) -> asio::awaitable<void> {
      co_await rx.recv();
    }(std::move(idle_rx), frames), asio::detached);
    io.poll();
    ASSERT_EQ(ChannelProbe::waiting_sends(full_tx), 1u);
    ASSERT_EQ(frames.use_count(), 3);
  }
  EXPECT_EQ(frames.use_count(), 1);
  // The destroyed send left nothing behind; the destroyed receive's receiver
  // went with its frame.
  EXPECT_EQ(full_rx.try_recv(), (Item{0, 0}));
  EXPECT_EQ(full_rx.try_recv(), std::unexpected(qv::TryRecvError::Empty));
  EXPECT_TRUE(idle_tx.receiver_gone());
}

// Senders on another thread wake receives parked on a context while that
// context is destroyed: every parked operation is either completed or
// destroyed exactly once (ASan and LSan watch).
TEST(ChannelAsync, WakingWhileTheContextShutsDownIsSafe) {
  constexpr int kRounds = 200;
  constexpr int kReceivers = 4;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<qv::Sender<Item>> senders;
    auto frames = std::make_shared<int>();
    std::thread waker;
    {
      asio::io_context io;
      for (int r = 0; r < kReceivers; ++r) {
        auto [tx, rx] = qv::make_channel<Item>(1);
        senders.push_back(std::move(tx));
        asio::co_spawn(io, [](qv::Receiver<Item> rx, std::shared_ptr<int>) -> asio::awaitable<void> {
          while (co_await rx.recv()) {
          }
        }(std::move(rx), frames), asio::detached);
      }
      io.poll();
      waker = std::thread([&senders] {
        for (auto& tx : senders) (void)tx.try_send(Item{0, 0});
      });
    }
    waker.join();
    ASSERT_EQ(frames.use_count(), 1) << "round " << round;
  }
}

TEST(Channel, MisuseIsAPanic) {
  auto panic_message = [](auto&& body) -> std::string {
    try {
      body();
    } catch (const qv::Panic& p) {
      return p.message();
    }
    return "(no panic)";
  };
  EXPECT_EQ(panic_message([] { qv::make_channel<int>(0); }), "a channel needs a capacity of at least 1");
  EXPECT_EQ(panic_message([] { qv::Sender<int>().try_send(1); }),
            "use of an empty channel Sender (default-constructed or moved from)");
  EXPECT_EQ(panic_message([] { qv::Receiver<int>().try_recv(); }),
            "use of an empty channel Receiver (default-constructed or moved from)");
}

}  // namespace
