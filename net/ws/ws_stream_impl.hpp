// Inside the websocket connection: Beast's websocket stream over our byte
// stream, shared by the connection's reads and writes (websocket.cpp) and the
// upgrade (ws_upgrade.cpp). Beast's websocket is slow to compile: only these
// two files include this header.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "net/ws/byte_stream.hpp"
#include "net/ws/ws_connection.hpp"

namespace qv::net {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// Beast closes a custom stream through these.
void beast_close_socket(AnyStream& stream);
void teardown(beast::role_type, AnyStream& stream, ErrorCode& ec);
template <class Handler>
void async_teardown(beast::role_type, AnyStream& stream, Handler&& handler) {
  stream.close();
  auto ex = asio::get_associated_executor(handler, stream.get_executor());
  asio::post(ex, [h = std::forward<Handler>(handler)]() mutable { std::move(h)(ErrorCode{}); });
}

namespace ws_detail {

inline constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
inline constexpr std::size_t kMaxMessage = 64u * 1024 * 1024;

// An asynchronous lock whose waiters are served in the order they came; a
// waiting lock can be cancelled.
class AsyncLock {
 public:
  using Completion = std::move_only_function<void(ErrorCode)>;

  template <class Token>
  auto async_lock(Token&& token) {
    return asio::async_initiate<Token, void(ErrorCode)>(
        [this](auto handler) {
          auto slot = asio::get_associated_cancellation_slot(handler);
          auto ex = asio::get_associated_executor(handler);
          Completion done = [handler = std::move(handler), ex](ErrorCode ec) mutable {
            asio::post(ex, [handler = std::move(handler), ec]() mutable {
              auto s = asio::get_associated_cancellation_slot(handler);
              if (s.is_connected()) s.clear();
              std::move(handler)(ec);
            });
          };
          start(std::move(done), slot);
        },
        token);
  }
  void unlock() {
    std::unique_lock lock(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    auto waiter = std::move(waiters_.front());
    waiters_.pop_front();
    lock.unlock();
    waiter->done(ErrorCode{});
  }

 private:
  struct Waiter {
    Completion done;
  };
  void start(Completion done, asio::cancellation_slot slot) {
    std::unique_lock lock(mutex_);
    if (!locked_) {
      locked_ = true;
      lock.unlock();
      done(ErrorCode{});
      return;
    }
    auto waiter = std::make_shared<Waiter>(Waiter{std::move(done)});
    waiters_.push_back(waiter);
    if (slot.is_connected()) {
      std::weak_ptr<Waiter> weak = waiter;
      slot.assign([this, weak](asio::cancellation_type) {
        auto w = weak.lock();
        if (!w) return;
        std::unique_lock l(mutex_);
        auto it = std::find(waiters_.begin(), waiters_.end(), w);
        if (it == waiters_.end()) return;
        waiters_.erase(it);
        l.unlock();
        w->done(asio::error::operation_aborted);
      });
    }
  }

  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace ws_detail

struct WsConnection::Impl {
  explicit Impl(AnyStream stream) : ws(std::move(stream)) {}
  websocket::stream<AnyStream> ws;
  ws_detail::AsyncLock write_lock;
  beast::flat_buffer read_buffer;
  std::function<void(WsFrame::Op, std::string_view)> observer;
  bool closed = false;
};

}  // namespace qv::net
