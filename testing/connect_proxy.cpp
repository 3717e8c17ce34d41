#include "testing/connect_proxy.hpp"

#include <openssl/evp.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include "testing/detail/loop.hpp"
#include "testing/detail/proxy_tunnel.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing {
namespace {

using detail::tcp;
namespace asio = boost::asio;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kMaxHead = 64 * 1024;

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock keeps the padding as zero bytes.
  std::size_t len = static_cast<std::size_t>(n);
  if (text.ends_with("==")) len -= 2;
  else if (text.ends_with("=")) len -= 1;
  out.resize(len);
  return out;
}

std::optional<ProxyCredentials> basic_credentials(const Headers& headers) {
  const auto value = find_header(headers, "Proxy-Authorization");
  if (!value || !value->starts_with("Basic ")) return std::nullopt;
  const auto decoded = base64_decode(std::string_view(*value).substr(6));
  if (!decoded) return std::nullopt;
  const auto colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return ProxyCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Parses "METHOD target HTTP/1.x\r\nName: value\r\n...\r\n\r\n".
std::optional<ConnectRequest> parse_head(std::string_view head) {
  ConnectRequest req;
  std::size_t eol = head.find("\r\n");
  const std::string_view line = head.substr(0, eol);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  for (std::size_t pos = eol + 2; pos < head.size();) {
    eol = head.find("\r\n", pos);
    if (eol == std::string_view::npos || eol == pos) break;
    const std::string_view field = head.substr(pos, eol - pos);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    req.headers.push_back(
        {std::string(trim(field.substr(0, colon))), std::string(trim(field.substr(colon + 1)))});
    pos = eol + 2;
  }
  req.credentials = basic_credentials(req.headers);
  return req;
}

std::optional<std::pair<std::string, std::uint16_t>> split_host_port(std::string_view target) {
  const std::size_t colon = target.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == target.size()) return std::nullopt;
  unsigned port = 0;
  for (char c : target.substr(colon + 1)) {
    if (c < '0' || c > '9' || (port = port * 10 + unsigned(c - '0')) > 65535) return std::nullopt;
  }
  return std::pair{std::string(target.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

std::string reply_text(int status, const Headers& headers, const std::string& body) {
  std::string out = fmt::format("HTTP/1.1 {} {}\r\n", status, reason_phrase(status));
  for (const Header& h : headers) out += fmt::format("{}: {}\r\n", h.name, h.value);
  out += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n{}", body.size(), body);
  return out;
}

}  // namespace

struct ConnectProxy::Impl {
  using State = detail::ProxyState<ConnectRequest, ConnectFault>;
  Impl(Options o, State& s) : options(std::move(o)), state(s) {}

  asio::awaitable<void> refuse(std::shared_ptr<detail::ProxyConn> conn, ConnectFault fault) {
    if (fault.status != 0) {
      if (fault.status == 407 && !find_header(fault.headers, "Proxy-Authenticate"))
        fault.headers.push_back({"Proxy-Authenticate", "Basic realm=\"qv-test\""});
      const std::string text = reply_text(fault.status, fault.headers, fault.body);
      co_await asio::async_write(conn->client, asio::buffer(text), use_tuple);
    }
    conn->close_now();
  }

  asio::awaitable<void> session(std::shared_ptr<detail::ProxyConn> conn) {
    std::string buf;
    auto [ec, head_len] = co_await asio::async_read_until(
        conn->client, asio::dynamic_buffer(buf, kMaxHead), "\r\n\r\n", use_tuple);
    if (ec) co_return conn->close_now();
    std::optional<ConnectRequest> req = parse_head(std::string_view(buf).substr(0, head_len));
    if (!req) co_return co_await refuse(conn, ConnectFault::status_code(400));
    state.recorded.push(*req);

    if (req->method != "CONNECT") co_return co_await refuse(conn, ConnectFault::status_code(405));
    if (auto fault = state.faults.next()) co_return co_await refuse(conn, std::move(*fault));
    if (options.credentials && req->credentials != options.credentials)
      co_return co_await refuse(conn, ConnectFault::status_code(407));
    const auto host_port = split_host_port(req->target);
    if (!host_port) co_return co_await refuse(conn, ConnectFault::status_code(400));
    const auto endpoint = state.routes.resolve(host_port->first, host_port->second);
    if (!endpoint) co_return co_await refuse(conn, ConnectFault::status_code(502));
    auto [cec] = co_await conn->upstream.async_connect(*endpoint, use_tuple);
    if (cec) co_return co_await refuse(conn, ConnectFault::status_code(502));

    static constexpr std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
    auto [wec, n] = co_await asio::async_write(conn->client, asio::buffer(established), use_tuple);
    if (wec) co_return conn->close_now();
    co_await detail::relay(conn, buf.substr(head_len));
  }

  Options options;
  State& state;
};

ConnectProxy::ConnectProxy() : ConnectProxy(Options{}) {}
ConnectProxy::ConnectProxy(Options options)
    : impl_(std::make_unique<Impl>(std::move(options), *state_)) {
  if (const auto& tls = impl_->options.tls) state_->tls = detail::TlsContext::server(tls->cert_pem, tls->key_pem);
  state_->listen("qv-connect-prx", [impl = impl_.get()](auto conn) { return impl->session(conn); });
}
ConnectProxy::~ConnectProxy() { stop(); }

std::string ConnectProxy::url() const {
  return fmt::format("{}://127.0.0.1:{}", state_->tls ? "https" : "http", port());
}

template class detail::ScriptedProxy<ConnectRequest, ConnectFault>;

}  // namespace qv::testing
