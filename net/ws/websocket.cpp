// The websocket upgrade and the websocket connection: the one place that uses
// Beast's websocket (slow to compile; TLS is in tls.cpp).
#include <algorithm>
#include <deque>
#include <functional>
#include <list>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <fmt/format.h>

#include "base/offline.hpp"
#include "base/text.hpp"
#include "base/timer.hpp"
#include "net/ws/byte_stream.hpp"
#include "net/url.hpp"
#include "net/ws/ws_connection.hpp"

namespace qv::net {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// Beast closes a custom stream through these.
void beast_close_socket(AnyStream& stream) { stream.close(); }
void teardown(beast::role_type, AnyStream& stream, ErrorCode& ec) {
  stream.close();
  ec = {};
}
template <class Handler>
void async_teardown(beast::role_type, AnyStream& stream, Handler&& handler) {
  stream.close();
  auto ex = asio::get_associated_executor(handler, stream.get_executor());
  asio::post(ex, [h = std::forward<Handler>(handler)]() mutable { std::move(h)(ErrorCode{}); });
}

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kMaxMessage = 64u * 1024 * 1024;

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

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto la = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : a[i];
    auto lb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : b[i];
    if (la != lb) return false;
  }
  return true;
}

}  // namespace

struct WsConnection::Impl {
  explicit Impl(AnyStream stream) : ws(std::move(stream)) {}
  websocket::stream<AnyStream> ws;
  AsyncLock write_lock;
  beast::flat_buffer read_buffer;
  std::function<void(WsFrame::Op, std::string_view)> observer;
  bool closed = false;
};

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
      auto [wec] = co_await impl->ws.async_close(websocket::close_code::normal, kNoThrow);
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
  if (ec == websocket::error::closed) co_return std::unexpected(WsReadError{true, "Connection closed"});
  if (ec) co_return std::unexpected(WsReadError{false, ec.message()});
  auto data = impl->read_buffer.cdata();
  co_return WsMessage{!impl->ws.got_text(), std::string(static_cast<const char*>(data.data()), data.size())};
}

Task<std::expected<WsConnection, NetError>> connect_websocket(
    Clock& clock, std::string domain, std::string url, std::vector<std::pair<std::string, std::string>> extra_headers,
    std::optional<Proxy> proxy) {
  co_return co_await connect_websocket(clock, ConnectTimeouts{}, std::move(domain), std::move(url),
                                       std::move(extra_headers), std::move(proxy));
}

namespace {

// The upgrade exchange on a websocket stream over `stream`.
asio::awaitable<std::expected<WsConnection, NetError>> upgrade(
    AnyStream stream, const std::string& domain, const std::string& target,
    const std::vector<std::pair<std::string, std::string>>& extra_headers) {
  using Result = std::expected<WsConnection, NetError>;
  auto impl = std::make_shared<WsConnection::Impl>(std::move(stream));
  auto& ws = impl->ws;
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  websocket::stream_base::timeout none{};
  none.handshake_timeout = websocket::stream_base::none();
  none.idle_timeout = websocket::stream_base::none();
  none.keep_alive_pings = false;
  ws.set_option(none);
  ws.read_message_max(kMaxMessage);
  ws.auto_fragment(false);
  for (const auto& [name, value] : extra_headers) {
    for (char c : name + value) {
      if (c == '\r' || c == '\n' || c == '\0') co_return Result(std::unexpected(NetError::stream("invalid header")));
    }
  }
  ws.set_option(websocket::stream_base::decorator([extra_headers](websocket::request_type& req) {
    for (const auto& [name, value] : extra_headers) req.insert(name, value);
  }));
  websocket::response_type response;
  auto [ec] = co_await ws.async_handshake(response, domain, target, kNoThrow);
  auto header_is = [&](beast::http::field f, std::string_view want) {
    auto it = response.find(f);
    return it != response.end() && iequals_ascii(std::string_view(it->value().data(), it->value().size()), want);
  };
  std::string failure;
  if (response.result_int() != 0 && response.result_int() != 101) {
    failure = fmt::format("Invalid status code: {}", response.result_int());
  } else if (response.result_int() == 101 && !header_is(beast::http::field::upgrade, "websocket")) {
    failure = "Invalid upgrade header";
  } else if (response.result_int() == 101 && !header_is(beast::http::field::connection, "upgrade")) {
    failure = "Invalid connection header";
  } else if (ec) {
    failure = ec.message();
  }
  if (!failure.empty()) {
    ws.next_layer().close();
    co_return Result(std::unexpected(NetError::stream(std::move(failure))));
  }
  co_return WsConnection(std::move(impl));
}

}  // namespace

Task<std::expected<WsConnection, NetError>> connect_websocket(
    Clock& clock, const ConnectTimeouts& timeouts, std::string domain, std::string url_text,
    std::vector<std::pair<std::string, std::string>> extra_headers, std::optional<Proxy> proxy) {
  using Result = std::expected<WsConnection, NetError>;
  if (network_offline()) co_return Result(std::unexpected(NetError::stream(std::string(kOfflineRefusal))));
  auto url = parse_url(url_text);
  if (!url) co_return Result(std::unexpected(NetError::invalid_request(url.error())));
  if (url->host.empty()) co_return Result(std::unexpected(NetError::invalid_request("Missing host in websocket URL")));
  if (!iequals_ascii(url->host, domain)) {
    co_return Result(std::unexpected(NetError::invalid_request(
        fmt::format("WebSocket URL host mismatch: url_host={}, domain_arg={}", url->host, domain))));
  }
  auto port = url->port_or_known_default();
  if (!port) co_return Result(std::unexpected(NetError::invalid_request("Missing port for websocket URL")));

  auto route = co_await open_route(clock, timeouts, domain, *port, std::move(proxy));
  if (!route) co_return Result(std::unexpected(std::move(route.error())));
  AnyStream stream = std::move(*route);

  if (url->scheme != "ws" && url->scheme != "wss") {
    stream.close();
    co_return Result(std::unexpected(NetError::invalid_request("Invalid scheme for websocket URL")));
  }
  if (url->scheme == "wss") {
    std::string server_name = domain;
    if (server_name.size() >= 2 && server_name.front() == '[' && server_name.back() == ']') {
      server_name = server_name.substr(1, server_name.size() - 2);
    }
    if (!is_valid_server_name(server_name)) {
      stream.close();
      co_return Result(std::unexpected(NetError::parsing("invalid dnsname")));
    }
    auto tls = co_await with_deadline(clock, timeouts.tls, tls_handshake(std::move(stream), server_name));
    if (!tls) co_return Result(std::unexpected(NetError::stream("TLS handshake to target timed out")));
    if (!*tls) co_return Result(std::unexpected(NetError::stream(tls->error())));
    stream = std::move(**tls);
  }
  std::string target = url->path.empty() ? "/" : url->path;
  if (url->query) target += "?" + *url->query;
  auto ws = co_await with_deadline(clock, timeouts.upgrade, upgrade(std::move(stream), domain, target, extra_headers));
  if (!ws) co_return Result(std::unexpected(NetError::stream("WebSocket handshake timed out")));
  co_return std::move(*ws);
}

}  // namespace qv::net
