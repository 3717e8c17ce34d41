// The byte stream under a websocket, whatever the route made it: a TCP
// connection (direct, or tunnelled through an HTTP proxy), a SOCKS5 tunnel, or
// a TLS connection (to an HTTPS proxy, or to the websocket host itself).
// AnyStream gives Asio's stream interface over it, so that TLS and the
// websocket layer work on one type. Included only by the network .cpp files.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "net/net_error.hpp"
#include "net/proxy.hpp"
#include "net/ws/socks5.hpp"

namespace qv::net {

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

class ByteStream {
 public:
  using Handler = asio::any_completion_handler<void(ErrorCode, std::size_t)>;
  virtual ~ByteStream() = default;
  virtual asio::any_io_executor executor() = 0;
  virtual void async_read_some(asio::mutable_buffer buffer, Handler handler) = 0;
  virtual void async_write_some(asio::const_buffer buffer, Handler handler) = 0;
  // Closes at once, without any closing handshake.
  virtual void close() = 0;
};

class AnyStream {
 public:
  using executor_type = asio::any_io_executor;
  using lowest_layer_type = AnyStream;

  AnyStream() = default;
  explicit AnyStream(std::unique_ptr<ByteStream> impl) : impl_(std::move(impl)) {}

  executor_type get_executor() { return impl_->executor(); }
  lowest_layer_type& lowest_layer() { return *this; }
  explicit operator bool() const noexcept { return static_cast<bool>(impl_); }
  void close() {
    if (impl_) impl_->close();
  }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(ErrorCode, std::size_t)>(
        [](auto handler, ByteStream* s, asio::mutable_buffer b) {
          s->async_read_some(b, ByteStream::Handler(std::move(handler)));
        },
        token, impl_.get(), first_buffer<asio::mutable_buffer>(buffers));
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(ErrorCode, std::size_t)>(
        [](auto handler, ByteStream* s, asio::const_buffer b) {
          s->async_write_some(b, ByteStream::Handler(std::move(handler)));
        },
        token, impl_.get(), first_buffer<asio::const_buffer>(buffers));
  }

 private:
  template <class B, class Buffers>
  static B first_buffer(const Buffers& buffers) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      B b(*it);
      if (b.size() != 0) return b;
    }
    return B();
  }
  std::unique_ptr<ByteStream> impl_;
};

template <class T>
using IoResult = std::expected<T, std::string>;

// The time limits of the connection steps.
struct ConnectTimeouts {
  Clock::Duration tcp = std::chrono::seconds(10);
  Clock::Duration proxy_connect = std::chrono::seconds(10);
  Clock::Duration socks = std::chrono::seconds(10);
  Clock::Duration tls = std::chrono::seconds(10);  // with the target, and with an HTTPS proxy
  Clock::Duration upgrade = std::chrono::seconds(15);
};

// TCP connection to "host:port" (an IPv6 literal in brackets): an address
// literal is used as it is; a name is resolved and its addresses tried in
// order; the last attempt's error, or "could not resolve to any address".
asio::awaitable<IoResult<AnyStream>> tcp_connect(std::string address);

// The CONNECT exchange on a stream to an HTTP(S) proxy; the stream carries
// the tunnel afterwards. Failures are the texts of ConnectResponseReader
// followed by " for {host}:{port}", the I/O error's text, "Proxy closed connection during CONNECT" or "Proxy CONNECT
// response headers too large".
asio::awaitable<IoResult<void>> http_connect_tunnel(AnyStream& stream, std::string host, std::uint16_t port,
                                                   std::optional<SecretString> authorization);

// A SOCKS5 tunnel through the proxy at host:port to `target` (an address
// resolved here for "socks5", a name for "socks5h").
asio::awaitable<IoResult<AnyStream>> socks5_connect(std::string proxy_host, std::uint16_t proxy_port,
                                                    socks5::Address target, std::uint16_t target_port,
                                                    std::optional<ProxyAuth> auth);

// The socket addresses of (host, port).
using AddressLookup =
    std::function<asio::awaitable<IoResult<std::vector<asio::ip::tcp::endpoint>>>(std::string host, std::uint16_t port)>;

// The operating system's resolver (an address literal is used as it is).
asio::awaitable<IoResult<std::vector<asio::ip::tcp::endpoint>>> system_lookup(std::string host, std::uint16_t port);

// The byte stream to (domain, port): direct or through the proxy, each step
// under its time limit (the route of connect_websocket). `lookup` gives the
// target's addresses for a "socks5" proxy (tests hand in their own).
asio::awaitable<std::expected<AnyStream, NetError>> open_route(Clock& clock, const ConnectTimeouts& timeouts,
                                                                   std::string domain, std::uint16_t port,
                                                                   std::optional<Proxy> proxy,
                                                                   AddressLookup lookup = system_lookup);

// TLS client over `stream` with the shared configuration, verifying the
// certificate chain and `server_name` (defined with the websocket code).
asio::awaitable<IoResult<AnyStream>> tls_handshake(AnyStream stream, std::string server_name);

}  // namespace qv::net
