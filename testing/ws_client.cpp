// The websocket test client: ws_connect() opens a connection (TCP, TLS where
// the URL says wss) and runs the opening handshake; the WsPeer it returns
// owns the client's loop.
#include "testing/ws_client.hpp"

#include <boost/asio/co_spawn.hpp>

#include <fmt/format.h>

#include <future>

#include "testing/detail/peer_io.hpp"
#include "testing/detail/ws_peer_impl.hpp"

namespace qv::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using beast::role_type;
using detail::AnyStream;
using detail::error_code;
using detail::make_stream;
using detail::tcp;
using detail::use_tuple;

namespace {

struct WsUrl {
  bool tls = false;
  std::string host;  // without brackets
  std::uint16_t port = 0;
  std::string target;
};

std::optional<WsUrl> parse_ws_url(std::string_view url) {
  WsUrl out;
  if (url.starts_with("wss://")) {
    out.tls = true;
    url.remove_prefix(6);
  } else if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') port_text = authority.substr(close + 2);
  } else {
    const std::size_t colon = authority.rfind(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  unsigned port = out.tls ? 443 : 80;
  if (!port_text.empty()) {
    port = 0;
    for (char c : port_text)
      if (c < '0' || c > '9' || (port = port * 10 + unsigned(c - '0')) > 65535) return std::nullopt;
  }
  out.port = static_cast<std::uint16_t>(port);
  return out.host.empty() ? std::nullopt : std::optional(out);
}

asio::awaitable<void> client_handshake(std::shared_ptr<WsPeer::Impl> peer, tcp::endpoint endpoint,
                                       WsUrl url, std::string host_header,
                                       std::promise<std::optional<WsConnectError>> done) {
  auto failed = [&](std::string message, int status = 0, std::string body = {}) {
    done.set_value(WsConnectError{std::move(message), status, std::move(body)});
  };
  AnyStream& stream = peer->ws.next_layer();
  auto [cec] = co_await stream.socket().async_connect(endpoint, use_tuple);
  if (cec) co_return failed("connect: " + cec.message());
  error_code ignored;
  stream.socket().set_option(tcp::no_delay(true), ignored);
  auto [tec] = co_await stream.async_handshake(use_tuple);
  if (tec) co_return failed("TLS handshake: " + tec.message());

  websocket::response_type response;
  auto [wec] = co_await peer->ws.async_handshake(response, host_header, url.target, use_tuple);
  if (wec)
    co_return failed("websocket handshake: " + wec.message(), response.result_int(), response.body());
  peer->start_reading();
  done.set_value(std::nullopt);
}

}  // namespace

std::expected<std::unique_ptr<WsPeer>, WsConnectError> ws_connect(std::string_view url_text,
                                                                  const WsClientOptions& options) {
  const std::optional<WsUrl> url = parse_ws_url(url_text);
  if (!url) return std::unexpected(WsConnectError{fmt::format("bad websocket URL: {}", url_text), 0, {}});
  error_code ec;
  asio::ip::address address = asio::ip::make_address(url->host, ec);
  if (ec && url->host == "localhost") address = asio::ip::address_v4::loopback();
  else if (ec) return std::unexpected(WsConnectError{"not an address on this machine: " + url->host, 0, {}});

  auto runner = std::make_shared<detail::Runner>("qv-ws-client");
  const auto tls = url->tls ? detail::TlsContext::client(options.ca_file) : nullptr;
  auto impl = std::make_shared<WsPeer::Impl>(
      runner, make_stream(tcp::socket(runner->io()), tls, role_type::client, url->host));
  const std::string host_header =
      fmt::format("{}:{}", address.is_v6() ? "[" + url->host + "]" : url->host, url->port);
  impl->request.method = "GET";
  impl->request.target = url->target;
  impl->request.headers.push_back({"Host", host_header});
  for (const Header& h : options.headers) impl->request.headers.push_back(h);
  impl->ws.set_option(websocket::stream_base::decorator([headers = options.headers](
                                                            websocket::request_type& req) {
    for (const Header& h : headers) req.insert(h.name, h.value);
  }));

  // The peer takes over the loop from here: on failure its destructor closes
  // the connection and joins the thread.
  auto peer = std::make_unique<WsPeer>(impl, true);
  std::promise<std::optional<WsConnectError>> done;
  std::future<std::optional<WsConnectError>> result = done.get_future();
  asio::co_spawn(runner->executor(),
                 client_handshake(impl, tcp::endpoint(address, url->port), *url, host_header,
                                  std::move(done)),
                 detail::ReportErrors{"websocket client"});
  if (result.wait_for(options.timeout) != std::future_status::ready)
    return std::unexpected(WsConnectError{"websocket connect timed out", 0, {}});
  if (std::optional<WsConnectError> error = result.get()) return std::unexpected(std::move(*error));
  return peer;
}

}  // namespace qv::testing
