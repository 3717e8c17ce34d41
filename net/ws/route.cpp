// TCP connects, the HTTP CONNECT tunnel, SOCKS5 and the route of a websocket
// connection. Plain Asio; TLS lives with the websocket code.
#include <array>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/timer.hpp"
#include "net/ws/byte_stream.hpp"
#include "base/text.hpp"
#include "net/ws/connect_tunnel.hpp"
#include "net/url.hpp"

namespace qv::net {
namespace {

using asio::ip::tcp;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

class TcpStream final : public ByteStream {
 public:
  explicit TcpStream(tcp::socket socket) : socket_(std::move(socket)) {}
  asio::any_io_executor executor() override { return socket_.get_executor(); }
  void async_read_some(asio::mutable_buffer buffer, Handler handler) override {
    socket_.async_read_some(buffer, std::move(handler));
  }
  void async_write_some(asio::const_buffer buffer, Handler handler) override {
    socket_.async_write_some(buffer, std::move(handler));
  }
  void close() override {
    ErrorCode ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  tcp::socket socket_;
};

// "host:port" with the host possibly in brackets.
std::optional<std::pair<std::string, std::string>> split_address(std::string_view address) {
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::pair{std::string(host), std::string(address.substr(colon + 1))};
}

asio::awaitable<IoResult<std::vector<tcp::endpoint>>> resolve(std::string host, std::string port) {
  std::vector<tcp::endpoint> endpoints;
  ErrorCode ec;
  auto literal = asio::ip::make_address(host, ec);
  if (!ec) {
    unsigned long p = 0;
    try {
      p = std::stoul(port);
    } catch (...) {
      co_return std::unexpected(std::string("invalid port value"));
    }
    if (p > 65535) co_return std::unexpected(std::string("invalid port value"));
    endpoints.emplace_back(literal, static_cast<std::uint16_t>(p));
    co_return endpoints;
  }
  tcp::resolver resolver(co_await asio::this_coro::executor);
  auto [rec, results] = co_await resolver.async_resolve(host, port, kNoThrow);
  if (rec) co_return std::unexpected(rec.message());
  for (const auto& r : results) endpoints.push_back(r.endpoint());
  co_return endpoints;
}

asio::awaitable<IoResult<AnyStream>> connect_endpoints(const std::vector<tcp::endpoint>& endpoints) {
  if (endpoints.empty()) co_return std::unexpected(std::string("could not resolve to any address"));
  auto executor = co_await asio::this_coro::executor;
  std::string last_error;
  for (const auto& ep : endpoints) {
    tcp::socket socket(executor);
    auto [ec] = co_await socket.async_connect(ep, kNoThrow);
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      co_return AnyStream(std::make_unique<TcpStream>(std::move(socket)));
    }
    last_error = ec.message();
  }
  co_return std::unexpected(last_error);
}

asio::awaitable<IoResult<void>> write_all(AnyStream& stream, std::string_view bytes) {
  auto [ec, n] = co_await asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()), kNoThrow);
  if (ec) co_return std::unexpected(ec.message());
  co_return IoResult<void>{};
}

template <std::size_t N>
asio::awaitable<IoResult<std::array<std::uint8_t, N>>> read_exact(AnyStream& stream) {
  std::array<std::uint8_t, N> out{};
  auto [ec, n] = co_await asio::async_read(stream, asio::buffer(out), kNoThrow);
  if (ec) co_return std::unexpected(ec == asio::error::eof ? std::string("unexpected end of stream") : ec.message());
  co_return out;
}

asio::awaitable<IoResult<void>> socks5_handshake(AnyStream& stream, const socks5::Address& target,
                                                 std::uint16_t port, const std::optional<ProxyAuth>& auth) {
  std::optional<std::string> auth_bytes;
  if (auth) {
    auto req = socks5::auth_request(auth->username, auth->password.expose());
    if (!req) co_return std::unexpected(req.error());
    auth_bytes = std::move(*req);
  }
  auto request = socks5::connect_request(target, port);
  if (!request) co_return std::unexpected(request.error());

  if (auto w = co_await write_all(stream, socks5::greeting(auth.has_value())); !w) co_return w;
  auto choice = co_await read_exact<2>(stream);
  if (!choice) co_return std::unexpected(choice.error());
  if (auto m = socks5::check_method(*choice, auth.has_value()); !m) co_return std::unexpected(m.error());
  if (auth_bytes) {
    auto w = co_await write_all(stream, *auth_bytes);
    zeroize_string(*auth_bytes);
    if (!w) co_return w;
    auto reply = co_await read_exact<2>(stream);
    if (!reply) co_return std::unexpected(reply.error());
    if (auto ok = socks5::check_auth_reply(*reply); !ok) co_return ok;
  }
  if (auto w = co_await write_all(stream, *request); !w) co_return w;
  auto head = co_await read_exact<4>(stream);
  if (!head) co_return std::unexpected(head.error());
  auto rest = socks5::check_reply_head(*head);
  if (!rest) co_return std::unexpected(rest.error());
  std::size_t left = *rest;
  if (left == 0) {
    auto len = co_await read_exact<1>(stream);
    if (!len) co_return std::unexpected(len.error());
    left = std::size_t{(*len)[0]} + 2;
  }
  std::string bound(left, '\0');
  auto [ec, n] = co_await asio::async_read(stream, asio::buffer(bound), kNoThrow);
  if (ec) co_return std::unexpected(ec.message());
  co_return IoResult<void>{};
}

socks5::Address to_socks_address(const asio::ip::address& a) {
  if (a.is_v4()) return socks5::Ipv4{a.to_v4().to_bytes()};
  return socks5::Ipv6{a.to_v6().to_bytes()};
}

NetError stream_error(std::string text) { return NetError::stream(std::move(text)); }

}  // namespace

asio::awaitable<IoResult<AnyStream>> tcp_connect(std::string address) {
  auto parts = split_address(address);
  if (!parts) co_return std::unexpected(std::string("invalid socket address"));
  auto endpoints = co_await resolve(parts->first, parts->second);
  if (!endpoints) co_return std::unexpected(endpoints.error());
  co_return co_await connect_endpoints(*endpoints);
}

asio::awaitable<IoResult<void>> http_connect_tunnel(AnyStream& stream, std::string host, std::uint16_t port,
                                                   std::optional<SecretString> authorization) {
  SecretString request = build_connect_request(host, port, authorization);
  if (auto w = co_await write_all(stream, request.expose()); !w) co_return w;
  ConnectResponseReader reader;
  std::array<char, ConnectResponseReader::kReadSize> chunk{};
  for (;;) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(chunk), kNoThrow);
    if (ec == asio::error::eof || (!ec && n == 0)) {
      co_return std::unexpected(std::string("Proxy closed connection during CONNECT"));
    }
    if (ec) co_return std::unexpected(ec.message());
    switch (reader.feed(std::string_view(chunk.data(), n))) {
      case ConnectResponseReader::Progress::NeedMore: continue;
      case ConnectResponseReader::Progress::TooLarge:
        co_return std::unexpected(std::string("Proxy CONNECT response headers too large"));
      case ConnectResponseReader::Progress::Complete: {
        auto done = reader.result();
        // The target tells a trader why: a proxy that allows port 443 only
        // refuses a stream on 9443.
        if (!done) co_return std::unexpected(fmt::format("{} for {}", done.error(), connect_authority(host, port)));
        co_return done;
      }
    }
  }
}

asio::awaitable<IoResult<AnyStream>> socks5_connect(std::string proxy_host, std::uint16_t proxy_port,
                                                    socks5::Address target, std::uint16_t target_port,
                                                    std::optional<ProxyAuth> auth) {
  auto stream = co_await tcp_connect(connect_authority(proxy_host, proxy_port));
  if (!stream) co_return stream;
  auto done = co_await socks5_handshake(*stream, target, target_port, auth);
  if (!done) {
    stream->close();
    co_return std::unexpected(done.error());
  }
  co_return stream;
}

asio::awaitable<IoResult<std::vector<tcp::endpoint>>> system_lookup(std::string host, std::uint16_t port) {
  co_return co_await resolve(std::move(host), std::to_string(port));
}

asio::awaitable<std::expected<AnyStream, NetError>> open_route(Clock& clock, const ConnectTimeouts& timeouts,
                                                                   std::string domain, std::uint16_t port,
                                                                   std::optional<Proxy> proxy,
                                                                   AddressLookup lookup) {
  using Result = std::expected<AnyStream, NetError>;
  if (!proxy) {
    std::string address = fmt::format("{}:{}", domain, port);
    auto r = co_await with_deadline(clock, timeouts.tcp, tcp_connect(address));
    if (!r) co_return Result(std::unexpected(stream_error(fmt::format("TCP connect timeout: {}", address))));
    if (!*r) co_return Result(std::unexpected(stream_error(r->error())));
    co_return std::move(**r);
  }
  QV_LOG_INFO(log_target::kMarketAdapterProxy, "Using proxy for WS: {}", proxy->redacted_url());
  switch (proxy->scheme) {
    case ProxyScheme::Http:
    case ProxyScheme::Https: {
      std::string proxy_address = connect_authority(proxy->host, proxy->port);
      auto tcp = co_await with_deadline(clock, timeouts.tcp, tcp_connect(proxy_address));
      if (!tcp) {
        co_return Result(std::unexpected(stream_error(fmt::format("Proxy TCP connect timeout: {}", proxy_address))));
      }
      if (!*tcp) co_return Result(std::unexpected(stream_error(tcp->error())));
      AnyStream stream = std::move(**tcp);
      if (proxy->scheme == ProxyScheme::Https) {
        std::string server_name(trim_white_space(proxy->host));
        if (server_name.size() >= 2 && server_name.front() == '[' && server_name.back() == ']') {
          server_name = server_name.substr(1, server_name.size() - 2);
        }
        if (!is_valid_server_name(server_name)) {
          stream.close();
          co_return Result(std::unexpected(stream_error("invalid proxy dnsname")));
        }
        // The same limit as the target's handshake: a proxy that accepts the
        // connection and never speaks TLS must not hold the attempt for ever.
        auto tls = co_await with_deadline(clock, timeouts.tls, tls_handshake(std::move(stream), server_name));
        if (!tls) co_return Result(std::unexpected(stream_error("TLS handshake to proxy timed out")));
        if (!*tls) co_return Result(std::unexpected(stream_error(tls->error())));
        stream = std::move(**tls);
      }
      auto tunnel = co_await with_deadline(
          clock, timeouts.proxy_connect,
          http_connect_tunnel(stream, domain, port, proxy_basic_auth_header(proxy->auth)));
      if (!tunnel) {
        stream.close();
        co_return Result(std::unexpected(stream_error("Proxy CONNECT timeout")));
      }
      if (!*tunnel) {
        stream.close();
        co_return Result(std::unexpected(stream_error(tunnel->error())));
      }
      co_return stream;
    }
    case ProxyScheme::Socks5: {
      auto addresses = co_await lookup(domain, port);
      if (!addresses) {
        co_return Result(std::unexpected(
            stream_error(fmt::format("DNS lookup failed for {}:{}: {}", domain, port, addresses.error()))));
      }
      std::string last = "no resolved addresses";
      for (const auto& ep : *addresses) {
        auto r = co_await with_deadline(clock, timeouts.socks,
                                        socks5_connect(proxy->host, proxy->port, to_socks_address(ep.address()),
                                                       port, proxy->auth));
        if (!r) {
          last = "SOCKS connect timeout";
          continue;
        }
        if (!*r) {
          last = r->error();
          continue;
        }
        co_return std::move(**r);
      }
      co_return Result(std::unexpected(stream_error(fmt::format("SOCKS5 connect failed: {}", last))));
    }
    case ProxyScheme::Socks5h: {
      auto r = co_await with_deadline(clock, timeouts.socks,
                                      socks5_connect(proxy->host, proxy->port, domain, port, proxy->auth));
      if (!r) co_return Result(std::unexpected(stream_error("SOCKS connect timeout")));
      if (!*r) co_return Result(std::unexpected(stream_error(r->error())));
      co_return std::move(**r);
    }
  }
  co_return Result(std::unexpected(stream_error("unknown proxy scheme")));
}

}  // namespace qv::net
