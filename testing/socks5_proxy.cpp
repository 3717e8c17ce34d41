#include "testing/socks5_proxy.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "testing/detail/loop.hpp"
#include "testing/detail/proxy_tunnel.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing {
namespace {

using detail::tcp;
namespace asio = boost::asio;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::uint8_t kVersion = 0x05;
constexpr std::uint8_t kNoAuth = 0x00;
constexpr std::uint8_t kUserPassword = 0x02;
constexpr std::uint8_t kNoAcceptable = 0xFF;
constexpr std::uint8_t kConnect = 0x01;

enum Reply : std::uint8_t {
  kSucceeded = 0x00,
  kGeneralFailure = 0x01,
  kNotAllowed = 0x02,
  kHostUnreachable = 0x04,
  kRefused = 0x05,
  kCommandNotSupported = 0x07,
  kAddressTypeNotSupported = 0x08,
};

}  // namespace

struct Socks5Proxy::Impl {
  using State = detail::ProxyState<Socks5Request, Socks5Fault>;
  Impl(Options o, State& s) : options(std::move(o)), state(s) {}

  // Reads exactly `n` bytes from the client into `out`.
  static asio::awaitable<bool> read_exact(detail::ProxyConn& conn, std::string& out,
                                          std::size_t n) {
    out.assign(n, '\0');
    auto [ec, got] = co_await asio::async_read(conn.client, asio::buffer(out), use_tuple);
    co_return !ec;
  }

  static asio::awaitable<void> send(detail::ProxyConn& conn, std::string bytes) {
    co_await asio::async_write(conn.client, asio::buffer(bytes), use_tuple);
  }

  // (Built outside of co_await expressions: g++ 12 cannot keep a braced
  // list alive across a suspension.)
  static std::string two_bytes(std::uint8_t a, std::uint8_t b) {
    return std::string{char(a), char(b)};
  }

  static std::string reply_bytes(std::uint8_t code, const tcp::endpoint& bound) {
    std::string r{char(kVersion), char(code), 0x00, 0x01};
    const auto addr = bound.address().is_v4() ? bound.address().to_v4().to_bytes()
                                              : std::array<unsigned char, 4>{};
    r.append(reinterpret_cast<const char*>(addr.data()), addr.size());
    r += char(bound.port() >> 8);
    r += char(bound.port() & 0xFF);
    return r;
  }

  // Records what the client sent, then sends the last words (if any) and
  // closes: a client that sees the answer finds the record in place.
  asio::awaitable<void> finish(detail::ProxyConn& conn, const Socks5Request& req,
                               std::string last_words) {
    state.recorded.push(req);
    if (!last_words.empty()) co_await send(conn, std::move(last_words));
    conn.close_now();
  }

  asio::awaitable<void> fail_request(detail::ProxyConn& conn, const Socks5Request& req,
                                     std::uint8_t code) {
    co_await finish(conn, req, reply_bytes(code, {}));
  }

  void give_up(detail::ProxyConn& conn, const Socks5Request& req) {
    state.recorded.push(req);
    conn.close_now();
  }

  // The method this proxy chooses from the offered ones.
  std::uint8_t choose_method(const std::vector<std::uint8_t>& offered, bool auth_required) const {
    auto has = [&](std::uint8_t m) { return std::ranges::find(offered, m) != offered.end(); };
    if (auth_required) return has(kUserPassword) ? kUserPassword : kNoAcceptable;
    if (has(kNoAuth)) return kNoAuth;
    return has(kUserPassword) ? kUserPassword : kNoAcceptable;
  }

  asio::awaitable<void> session(std::shared_ptr<detail::ProxyConn> conn) {
    Socks5Request req;
    const std::optional<Socks5Fault> fault = state.faults.next();
    auto faulted = [&](Socks5Fault::Kind k) { return fault && fault->kind == k; };
    std::string buf;

    // Greeting: VER NMETHODS METHODS...
    bool ok = co_await read_exact(*conn, buf, 2);
    if (!ok || buf[0] != char(kVersion)) co_return give_up(*conn, req);
    ok = co_await read_exact(*conn, buf, static_cast<unsigned char>(buf[1]));
    if (!ok) co_return give_up(*conn, req);
    req.methods.assign(buf.begin(), buf.end());
    if (faulted(Socks5Fault::Kind::CloseAfterGreeting)) co_return give_up(*conn, req);

    const bool auth_required = options.credentials || faulted(Socks5Fault::Kind::AuthFailure);
    const std::uint8_t method = faulted(Socks5Fault::Kind::NoAcceptableMethod)
                                    ? kNoAcceptable
                                    : choose_method(req.methods, auth_required);
    if (method == kNoAcceptable) co_return co_await finish(*conn, req, two_bytes(kVersion, method));
    co_await send(*conn, two_bytes(kVersion, method));

    if (method == kUserPassword) {
      // VER(1) ULEN UNAME PLEN PASSWD
      ProxyCredentials creds;
      ok = co_await read_exact(*conn, buf, 2);
      if (!ok || buf[0] != 0x01) co_return give_up(*conn, req);
      ok = co_await read_exact(*conn, creds.user, static_cast<unsigned char>(buf[1]));
      if (ok) ok = co_await read_exact(*conn, buf, 1);
      if (ok) ok = co_await read_exact(*conn, creds.password, static_cast<unsigned char>(buf[0]));
      if (!ok) co_return give_up(*conn, req);
      req.credentials = creds;
      const bool accepted = !faulted(Socks5Fault::Kind::AuthFailure) &&
                            (!options.credentials || creds == *options.credentials);
      if (!accepted) co_return co_await finish(*conn, req, two_bytes(0x01, 0x01));
      co_await send(*conn, two_bytes(0x01, 0x00));
    }

    // Request: VER CMD RSV ATYP DST.ADDR DST.PORT
    ok = co_await read_exact(*conn, buf, 4);
    if (!ok || buf[0] != char(kVersion)) co_return give_up(*conn, req);
    req.command = static_cast<std::uint8_t>(buf[1]);
    req.address_type = static_cast<std::uint8_t>(buf[3]);
    if (req.address_type == Socks5Request::kIpv4) {
      ok = co_await read_exact(*conn, buf, 4);
      asio::ip::address_v4::bytes_type b{};
      if (ok) std::copy_n(buf.begin(), b.size(), b.begin());
      req.host = asio::ip::address_v4(b).to_string();
    } else if (req.address_type == Socks5Request::kIpv6) {
      ok = co_await read_exact(*conn, buf, 16);
      asio::ip::address_v6::bytes_type b{};
      if (ok) std::copy_n(buf.begin(), b.size(), b.begin());
      req.host = asio::ip::address_v6(b).to_string();
    } else if (req.address_type == Socks5Request::kDomainName) {
      ok = co_await read_exact(*conn, buf, 1);
      if (ok) ok = co_await read_exact(*conn, req.host, static_cast<unsigned char>(buf[0]));
    } else {
      co_return co_await fail_request(*conn, req, kAddressTypeNotSupported);
    }
    if (ok) ok = co_await read_exact(*conn, buf, 2);
    if (!ok) co_return give_up(*conn, req);
    req.port = static_cast<std::uint16_t>((static_cast<unsigned char>(buf[0]) << 8) |
                                          static_cast<unsigned char>(buf[1]));

    if (faulted(Socks5Fault::Kind::CloseAfterRequest)) co_return give_up(*conn, req);
    if (faulted(Socks5Fault::Kind::SilentAfterRequest)) {
      state.recorded.push(req);
      (void)co_await read_exact(*conn, buf, 1);  // ends when the client gives up
      co_return conn->close_now();
    }
    if (faulted(Socks5Fault::Kind::Reply)) co_return co_await fail_request(*conn, req, fault->reply);
    if (req.command != kConnect) co_return co_await fail_request(*conn, req, kCommandNotSupported);
    const auto endpoint = state.routes.resolve(req.host, req.port);
    if (!endpoint)
      co_return co_await fail_request(
          *conn, req,
          endpoint.error() == detail::Routes::Refusal::NotAllowed ? kNotAllowed : kHostUnreachable);
    auto [cec] = co_await conn->upstream.async_connect(*endpoint, use_tuple);
    if (cec)
      co_return co_await fail_request(
          *conn, req, cec == asio::error::connection_refused ? kRefused : kGeneralFailure);

    state.recorded.push(req);
    boost::system::error_code ec;
    const tcp::endpoint bound = conn->upstream.local_endpoint(ec);
    const std::string reply = reply_bytes(kSucceeded, bound);
    auto [wec, n] = co_await asio::async_write(conn->client, asio::buffer(reply), use_tuple);
    if (wec) co_return conn->close_now();
    co_await detail::relay(conn, {});
  }

  Options options;
  State& state;
};

Socks5Proxy::Socks5Proxy() : Socks5Proxy(Options{}) {}
Socks5Proxy::Socks5Proxy(Options options)
    : impl_(std::make_unique<Impl>(std::move(options), *state_)) {
  state_->listen("qv-socks5-prx", [impl = impl_.get()](auto conn) { return impl->session(conn); });
}
Socks5Proxy::~Socks5Proxy() { stop(); }

std::string Socks5Proxy::url(std::string_view scheme) const {
  return fmt::format("{}://127.0.0.1:{}", scheme, port());
}

template class detail::ScriptedProxy<Socks5Request, Socks5Fault>;

}  // namespace qv::testing
