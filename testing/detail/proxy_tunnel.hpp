// What the two test proxies share: where a requested host:port goes, and the
// client/upstream pair that is relayed both ways once the tunnel is up. The
// client side is plain TCP, or TLS for a proxy that serves it.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "testing/detail/any_stream.hpp"
#include "testing/detail/loop.hpp"
#include "testing/detail/scripted_proxy.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing::detail {

// A proxy forwards only to this machine: routed names, loopback addresses
// and "localhost". Nothing is looked up in DNS.
class Routes {
 public:
  enum class Refusal { NotAllowed, Unresolved };

  void add(std::string_view host, std::uint16_t port, std::uint16_t local_port);
  std::expected<tcp::endpoint, Refusal> resolve(std::string_view host, std::uint16_t port) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint16_t> routes_;  // "host:port" -> port on 127.0.0.1
};

struct ProxyConn final : Closable, std::enable_shared_from_this<ProxyConn> {
  explicit ProxyConn(AnyStream c) : client(std::move(c)), upstream(client.get_executor()) {}
  void close_now() override;

  AnyStream client;
  tcp::socket upstream;
};

// Relays both ways until both directions have ended; an end of stream in one
// direction is passed on as a half close. `pending` is sent upstream first
// (bytes the client sent right after its request).
asio::awaitable<void> relay(std::shared_ptr<ProxyConn> conn, std::string pending);

template <class Request, class Fault>
struct ProxyState {
  using Session = std::function<asio::awaitable<void>(std::shared_ptr<ProxyConn>)>;

  // Starts listening; `session` serves each accepted connection (after the
  // TLS handshake when `tls` is set).
  void listen(std::string thread_name, Session session) {
    core.emplace(std::move(thread_name), [this, session = std::move(session)](tcp::socket s) {
      auto conn = std::make_shared<ProxyConn>(
          tls ? AnyStream(std::move(s), tls, boost::beast::role_type::server) : AnyStream(std::move(s)));
      core->track(conn);
      asio::co_spawn(core->executor(), start(conn, session), ReportErrors{"test proxy"});
    });
  }

  static asio::awaitable<void> start(std::shared_ptr<ProxyConn> conn, Session session) {
    auto [ec] = co_await conn->client.async_handshake(asio::as_tuple(asio::use_awaitable));
    if (ec) co_return conn->close_now();
    co_await session(conn);
  }

  std::shared_ptr<TlsContext> tls;  // set before listen()
  Routes routes;
  Script<Fault> faults;
  WaitList<Request> recorded;
  std::optional<ServerCore> core;
};

// The members of ScriptedProxy, instantiated by each proxy's .cpp file.
template <class R, class F>
ScriptedProxy<R, F>::ScriptedProxy() : state_(std::make_unique<ProxyState<R, F>>()) {}
template <class R, class F>
ScriptedProxy<R, F>::~ScriptedProxy() {
  stop();
}
template <class R, class F>
std::uint16_t ScriptedProxy<R, F>::port() const {
  return state_->core->port();
}
template <class R, class F>
void ScriptedProxy<R, F>::route(const std::string& host, std::uint16_t port,
                                std::uint16_t local_port) {
  state_->routes.add(host, port, local_port);
}
template <class R, class F>
void ScriptedProxy<R, F>::fail_next(F fault) {
  state_->faults.push(std::move(fault));
}
template <class R, class F>
void ScriptedProxy<R, F>::fail_all(std::optional<F> fault) {
  state_->faults.set_standing(std::move(fault));
}
template <class R, class F>
std::vector<R> ScriptedProxy<R, F>::requests() const {
  return state_->recorded.snapshot();
}
template <class R, class F>
bool ScriptedProxy<R, F>::wait_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  return state_->recorded.wait_pushed(n, timeout);
}
template <class R, class F>
void ScriptedProxy<R, F>::stop() {
  if (state_->core) state_->core->stop();
}

}  // namespace qv::testing::detail
