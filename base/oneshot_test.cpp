#include "base/oneshot.hpp"

#include "base/channel_async.hpp"
#include "base/panic.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kWait = 30s;

TEST(Oneshot, DeliversTheReplyOnceThenReportsClosed) {
  auto [tx, rx] = qv::make_oneshot<std::string>();
  EXPECT_EQ(rx.try_recv(), std::unexpected(qv::TryRecvError::Empty));
  EXPECT_FALSE(tx.requester_gone());

  std::thread worker([tx = std::move(tx)]() mutable { ASSERT_TRUE(tx.send("quote")); });
  EXPECT_EQ(rx.recv_blocking(kWait), "quote");
  worker.join();
  EXPECT_EQ(rx.try_recv(), std::unexpected(qv::TryRecvError::Closed));
}

TEST(Oneshot, SenderCanTellTheRequesterHasGone) {
  auto [tx, rx] = qv::make_oneshot<std::unique_ptr<int>>();
  rx = {};
  EXPECT_TRUE(tx.requester_gone());
  auto sent = tx.send(std::make_unique<int>(5));
  ASSERT_FALSE(sent);
  ASSERT_NE(sent.error().item, nullptr);
  EXPECT_EQ(*sent.error().item, 5);
  EXPECT_FALSE(tx) << "a sender sends once, even when the send fails";
}

TEST(Oneshot, SenderGoneWithoutReplyWakesTheRequester) {
  // A requester waiting asynchronously (here with a callback on an executor;
  // `co_await rx.recv()` is the same operation).
  asio::io_context io;
  auto [tx, rx] = qv::make_oneshot<int>();
  std::optional<std::optional<int>> got;
  rx.async_recv(asio::bind_executor(io, [&](boost::system::error_code ec, std::optional<int> reply) {
    EXPECT_FALSE(ec);
    got = reply;
  }));
  io.poll();
  ASSERT_FALSE(got) << "the requester waits for the reply";
  tx = {};
  EXPECT_FALSE(got) << "completions run on the requester's executor, not inline";
  io.poll();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, std::nullopt);

  // A requester on a plain thread.
  auto [tx2, rx2] = qv::make_oneshot<int>();
  std::thread worker([tx = std::move(tx2)] {});
  EXPECT_EQ(rx2.recv_blocking(kWait), std::unexpected(qv::RecvTimeoutError::Closed));
  worker.join();
}

TEST(Oneshot, SendingTwiceIsAPanic) {
  auto [tx, rx] = qv::make_oneshot<int>();
  ASSERT_TRUE(tx.send(1));
  EXPECT_THROW((void)tx.send(2), qv::Panic);
  EXPECT_EQ(rx.try_recv(), 1);
}

}  // namespace
