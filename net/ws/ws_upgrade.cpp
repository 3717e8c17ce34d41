// The websocket upgrade: the route, TLS for wss, and the HTTP upgrade
// exchange that gives a websocket connection.
#include <boost/beast/http.hpp>

#include <fmt/format.h>

#include "base/offline.hpp"
#include "base/timer.hpp"
#include "net/url.hpp"
#include "net/ws/ws_stream_impl.hpp"

namespace qv::net {

using ws_detail::kMaxMessage;
using ws_detail::kNoThrow;

namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto la = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : a[i];
    auto lb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : b[i];
    if (la != lb) return false;
  }
  return true;
}

// The text of a failed upgrade exchange that is not a parsed non-101 status:
// what actually went wrong with the answer.
std::string upgrade_failure_text(ErrorCode ec) {
  namespace http = beast::http;
  if (ec == http::error::end_of_stream || ec == asio::error::eof) {
    return "Connection closed before the handshake response";
  }
  if (ec == http::error::partial_message) return "Connection closed during the handshake response";
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return "Handshake response headers too large";
  }
  if (ec.category() == http::make_error_code(http::error::bad_version).category()) {
    return fmt::format("Malformed handshake response: {}", ec.message());
  }
  return ec.message();
}

}  // namespace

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
  // The websocket layer fills `response` only once a whole head has been
  // read (until then it holds a preset 500); its own errors come after that,
  // the HTTP and I/O errors before.
  const bool head_parsed = !ec || ec.category() == websocket::make_error_code(websocket::error::closed).category();
  std::string failure;
  if (!head_parsed) {
    failure = upgrade_failure_text(ec);
  } else if (response.result_int() != 101) {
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
