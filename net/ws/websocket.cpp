// The websocket connection: reads and writes over Beast's websocket stream
// (the upgrade that opens one is in ws_upgrade.cpp).
#include <boost/asio/experimental/awaitable_operators.hpp>

#include <fmt/format.h>

#include "base/timer.hpp"
#include "net/ws/ws_stream_impl.hpp"

namespace qv::net {

using ws_detail::AsyncLock;
using ws_detail::kNoThrow;

void beast_close_socket(AnyStream& stream) { stream.close(); }
void teardown(beast::role_type, AnyStream& stream, ErrorCode& ec) {
  stream.close();
  ec = {};
}

WsFrame WsFrame::close(std::uint16_t code, std::string_view reason) {
  reason = reason.substr(0, std::min<std::size_t>(reason.size(), 123));
  std::string payload;
  payload.reserve(2 + reason.size());
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xff);
  payload += reason;
  return {Op::Close, std::move(payload)};
}

std::string close_text(std::uint16_t code, std::string_view reason) {
  if (code == 0) return "Connection closed";
  if (reason.empty()) return fmt::format("Connection closed (code {})", code);
  return fmt::format("Connection closed (code {}, reason {:?})", code, reason);
}

WsConnection::WsConnection(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
WsConnection::WsConnection(WsConnection&&) noexcept = default;
WsConnection& WsConnection::operator=(WsConnection&&) noexcept = default;
WsConnection::~WsConnection() {
  if (impl_) impl_->ws.next_layer().close();
}

void WsConnection::close() {
  if (impl_) impl_->ws.next_layer().close();
}

std::function<void()> WsConnection::closer() const {
  return [weak = std::weak_ptr<Impl>(impl_)] {
    if (auto impl = weak.lock()) impl->ws.next_layer().close();
  };
}

void WsConnection::set_control_observer(std::function<void(WsFrame::Op, std::string_view)> observer) {
  auto impl = impl_;
  impl->observer = std::move(observer);
  impl->ws.control_callback([raw = impl.get()](websocket::frame_type kind, beast::string_view payload) {
    if (!raw->observer) return;
    if (kind == websocket::frame_type::ping) raw->observer(WsFrame::Op::Ping, payload);
    if (kind == websocket::frame_type::pong) raw->observer(WsFrame::Op::Pong, payload);
  });
}

Task<std::expected<void, std::string>> WsConnection::write_frame(WsFrame frame) {
  auto impl = impl_;
  auto [lec] = co_await impl->write_lock.async_lock(kNoThrow);
  if (lec) co_return std::unexpected(lec.message());
  struct Unlock {
    AsyncLock& lock;
    ~Unlock() { lock.unlock(); }
  } unlock{impl->write_lock};
  if (impl->closed) co_return std::unexpected(std::string("Connection is closed"));
  ErrorCode ec;
  switch (frame.op) {
    case WsFrame::Op::Text:
    case WsFrame::Op::Binary: {
      impl->ws.binary(frame.op == WsFrame::Op::Binary);
      auto [wec, n] = co_await impl->ws.async_write(asio::buffer(frame.payload), kNoThrow);
      ec = wec;
      break;
    }
    case WsFrame::Op::Ping: {
      auto [wec] = co_await impl->ws.async_ping(websocket::ping_data(frame.payload), kNoThrow);
      ec = wec;
      break;
    }
    case WsFrame::Op::Pong: {
      auto [wec] = co_await impl->ws.async_pong(websocket::ping_data(frame.payload), kNoThrow);
      ec = wec;
      break;
    }
    case WsFrame::Op::Close: {
      impl->closed = true;
      websocket::close_reason reason(websocket::close_code::normal);
      if (frame.payload.size() >= 2) {
        reason.code = static_cast<std::uint16_t>((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                                 static_cast<unsigned char>(frame.payload[1]));
        reason.reason.assign(frame.payload.data() + 2, frame.payload.size() - 2);
      }
      auto [wec] = co_await impl->ws.async_close(reason, kNoThrow);
      ec = wec;
      break;
    }
  }
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>{};
}

Task<std::expected<void, std::string>> WsConnection::write_frame_with_timeout(Clock& clock, Clock::Duration limit,
                                                                              WsFrame frame) {
  using namespace boost::asio::experimental::awaitable_operators;
  // On expiry the connection is dropped before the write is cancelled: the
  // websocket layer writes a frame in several socket writes, and a
  // cancellation that arrives between two of them would be lost, leaving the
  // write (and this wait) hanging on a peer that never reads.
  auto expire = [](Clock& clock, Clock::Instant deadline, std::shared_ptr<Impl> impl) -> Task<void> {
    co_await sleep_until(clock, deadline);
    impl->ws.next_layer().close();
  };
  auto r = co_await (write_frame(std::move(frame)) || expire(clock, clock.now() + limit, impl_));
  if (r.index() == 1) co_return std::unexpected(std::string("WebSocket write timeout"));
  co_return std::move(std::get<0>(r));
}

Task<std::expected<WsMessage, WsReadError>> WsConnection::read_message() {
  auto impl = impl_;
  impl->read_buffer.clear();
  auto [ec, n] = co_await impl->ws.async_read(impl->read_buffer, kNoThrow);
  if (ec == websocket::error::closed) {
    const auto& why = impl->ws.reason();
    WsReadError closed;
    closed.closed_by_peer = true;
    closed.close_code = why.code == websocket::close_code::none ? 0 : static_cast<std::uint16_t>(why.code);
    closed.close_reason.assign(why.reason.data(), why.reason.size());
    closed.text = close_text(closed.close_code, closed.close_reason);
    co_return std::unexpected(std::move(closed));
  }
  if (ec) {
    WsReadError failed;
    failed.text = ec.message();
    co_return std::unexpected(std::move(failed));
  }
  auto data = impl->read_buffer.cdata();
  co_return WsMessage{!impl->ws.got_text(), std::string(static_cast<const char*>(data.data()), data.size())};
}

}  // namespace qv::net
