#include "testing/detail/proxy_tunnel.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>

namespace qv::testing::detail {
namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

std::string route_key(std::string_view host, std::uint16_t port) {
  std::string key(host);
  std::ranges::transform(key, key.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return key + ":" + std::to_string(port);
}

void shutdown_send(tcp::socket& s) {
  boost::system::error_code ec;
  s.shutdown(tcp::socket::shutdown_send, ec);
}
// A TLS client gets a plain TCP half close (no close_notify): enough for a
// test peer.
void shutdown_send(AnyStream& s) { shutdown_send(s.socket()); }

// Copies `from` to `to` until `from` ends; then half-closes `to`.
template <class From, class To>
asio::awaitable<void> pump(std::shared_ptr<ProxyConn> conn, From& from, To& to) {
  std::array<char, 16384> buf;
  for (;;) {
    auto [rec, n] = co_await from.async_read_some(asio::buffer(buf), use_tuple);
    if (n > 0) {
      auto [wec, written] = co_await asio::async_write(to, asio::buffer(buf.data(), n), use_tuple);
      if (wec) break;
    }
    if (rec == asio::error::eof) {
      shutdown_send(to);
      co_return;
    }
    if (rec) break;
  }
  conn->close_now();
}

}  // namespace

void Routes::add(std::string_view host, std::uint16_t port, std::uint16_t local_port) {
  std::lock_guard lock(mutex_);
  routes_[route_key(host, port)] = local_port;
}

std::expected<tcp::endpoint, Routes::Refusal> Routes::resolve(std::string_view host,
                                                              std::uint16_t port) const {
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(route_key(host, port)); it != routes_.end())
      return tcp::endpoint(asio::ip::address_v4::loopback(), it->second);
  }
  std::string_view literal = host;
  if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
    literal = literal.substr(1, literal.size() - 2);
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(literal, ec);
  if (!ec) {
    if (!address.is_loopback()) return std::unexpected(Refusal::NotAllowed);
    return tcp::endpoint(address, port);
  }
  if (route_key(host, 0) == "localhost:0")
    return tcp::endpoint(asio::ip::address_v4::loopback(), port);
  return std::unexpected(Refusal::Unresolved);
}

void ProxyConn::close_now() {
  boost::system::error_code ec;
  client.close();
  upstream.close(ec);
}

asio::awaitable<void> relay(std::shared_ptr<ProxyConn> conn, std::string pending) {
  if (!pending.empty()) {
    auto [ec, n] = co_await asio::async_write(conn->upstream, asio::buffer(pending), use_tuple);
    if (ec) {
      conn->close_now();
      co_return;
    }
  }
  auto ex = co_await asio::this_coro::executor;
  asio::co_spawn(ex, pump(conn, conn->upstream, conn->client), ReportErrors{"proxy relay"});
  co_await pump(conn, conn->client, conn->upstream);
}

}  // namespace qv::testing::detail
