// The I/O of HttpServer, WsServer, WsPeer and ws_connect: the only
// translation unit that compiles Beast (an expensive file: see
// qv_heavy_sources in CMakeLists.txt). Everything runs over AnyStream, so each
// Beast operation is compiled once for plain TCP and TLS alike.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <map>
#include <future>
#include <mutex>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"
#include "testing/detail/any_stream.hpp"
#include "testing/detail/http_wire.hpp"
#include "testing/detail/loop.hpp"
#include "testing/detail/support.hpp"
#include "testing/http_server.hpp"
#include "testing/ws_client.hpp"
#include "testing/ws_server.hpp"

namespace qv::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using detail::AnyStream;
using detail::error_code;
using detail::tcp;
using beast::role_type;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;
constexpr std::uint64_t kMessageLimit = 64 * 1024 * 1024;

using RequestParser = http::request_parser<http::string_body>;

void set_limits(RequestParser& parser) {
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kBodyLimit);
}

HttpRequest to_recorded(const http::request<http::string_body>& req) {
  HttpRequest out;
  out.method = req.method_string();
  out.target = req.target();
  for (const auto& field : req) out.headers.push_back({field.name_string(), field.value()});
  out.body = req.body();
  return out;
}

AnyStream make_stream(tcp::socket socket, const std::shared_ptr<detail::TlsContext>& tls,
                      role_type role, std::string host = {}) {
  if (!tls) return AnyStream(std::move(socket));
  return AnyStream(std::move(socket), tls, role, std::move(host));
}

std::shared_ptr<detail::TlsContext> server_tls(const std::optional<IssuedCert>& cert) {
  return cert ? detail::TlsContext::server(cert->cert_pem, cert->key_pem) : nullptr;
}

std::string local_url(std::string_view scheme, std::string_view host, std::uint16_t port,
                      std::string_view path) {
  return fmt::format("{}://{}:{}{}", scheme, host, port, path);
}

// Waits `delay` on `timer`; false when the wait was cancelled (the
// connection is being closed).
asio::awaitable<bool> pause(AnyStream& stream, asio::steady_timer& timer,
                            std::chrono::milliseconds delay) {
  if (!stream.socket().is_open()) co_return false;
  if (delay.count() <= 0) co_return true;
  timer.expires_after(delay);
  auto [ec] = co_await timer.async_wait(use_tuple);
  co_return !ec;
}

asio::awaitable<bool> write_all(AnyStream& stream, const std::string& bytes) {
  if (bytes.empty()) co_return true;
  auto [ec, n] = co_await asio::async_write(stream, asio::buffer(bytes), use_tuple);
  co_return !ec;
}

asio::awaitable<bool> write_response(AnyStream& stream, asio::steady_timer& timer,
                                     const detail::WireResponse& wire) {
  bool ok = co_await pause(stream, timer, wire.delay);
  if (ok) ok = co_await write_all(stream, wire.head);
  for (const BodyPart& part : wire.body) {
    if (ok) ok = co_await pause(stream, timer, part.delay);
    if (ok) ok = co_await write_all(stream, part.data);
  }
  co_return ok;
}

}  // namespace

// ---------------------------------------------------------------- HttpServer

namespace {

struct HttpConn final : detail::Closable {
  explicit HttpConn(AnyStream s) : stream(std::move(s)), timer(stream.get_executor()) {}
  void close_now() override {
    timer.cancel();
    stream.close();
  }
  AnyStream stream;
  asio::steady_timer timer;
  beast::flat_buffer buffer;
};

}  // namespace

struct HttpServer::Impl {
  explicit Impl(const Options& options)
      : tls(server_tls(options.tls)),
        core("qv-http-server", [this](tcp::socket s) { on_accept(std::move(s)); }) {}

  void on_accept(tcp::socket socket) {
    ++accepted;
    auto conn = std::make_shared<HttpConn>(make_stream(std::move(socket), tls, role_type::server));
    core.track(conn);
    asio::co_spawn(core.executor(), serve(conn), detail::ReportErrors{"http server"});
  }

  HttpResponse respond(const HttpRequest& req) {
    Handler h;
    {
      std::lock_guard lock(mutex);
      auto it = canned.find(req.path());
      if (it != canned.end() && !it->second.empty()) {
        HttpResponse r = std::move(it->second.front());
        it->second.pop_front();
        return r;
      }
      h = handler;
    }
    if (!h) return HttpResponse::text(404, "no response scripted for " + req.path());
    try {
      return h(req);
    } catch (const std::exception& e) {
      QV_LOG_ERROR(log_target::kTesting, "http server handler threw: {}", e.what());
      return HttpResponse::text(500, "handler threw");
    }
  }

  asio::awaitable<void> serve(std::shared_ptr<HttpConn> c) {
    auto [hec] = co_await c->stream.async_handshake(use_tuple);
    while (!hec) {
      RequestParser parser;
      set_limits(parser);
      auto [ec, n] = co_await http::async_read_header(c->stream, c->buffer, parser, use_tuple);
      if (ec) break;
      const auto expect = parser.get()[http::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        const bool ok = co_await write_all(c->stream, "HTTP/1.1 100 Continue\r\n\r\n");
        if (!ok) break;
      }
      auto [bec, bn] = co_await http::async_read(c->stream, c->buffer, parser, use_tuple);
      if (bec) break;

      const HttpRequest req = to_recorded(parser.get());
      recorded.push(req);
      const HttpResponse response = respond(req);
      const detail::WireResponse wire = detail::to_wire(response, req.method, parser.keep_alive());
      if (response.no_answer) {
        co_await pause(c->stream, c->timer, response.delay);
        break;
      }
      const bool ok = co_await write_response(c->stream, c->timer, wire);
      if (!ok || wire.close_after) break;
    }
    c->close_now();
  }

  std::shared_ptr<detail::TlsContext> tls;
  std::mutex mutex;
  Handler handler;
  std::map<std::string, std::deque<HttpResponse>> canned;
  detail::WaitList<HttpRequest> recorded;
  std::atomic<std::size_t> accepted{0};
  detail::ServerCore core;  // last: its loop stops before the state above goes away
};

HttpServer::HttpServer() : HttpServer(Options{}) {}
HttpServer::HttpServer(Options options) : impl_(std::make_unique<Impl>(options)) {}
HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::port() const { return impl_->core.port(); }
std::string HttpServer::url(std::string_view path, std::string_view host) const {
  return local_url(impl_->tls ? "https" : "http", host, port(), path);
}
void HttpServer::set_handler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}
void HttpServer::enqueue(const std::string& path, HttpResponse response) {
  std::lock_guard lock(impl_->mutex);
  impl_->canned[path].push_back(std::move(response));
}
std::vector<HttpRequest> HttpServer::requests() const { return impl_->recorded.snapshot(); }
bool HttpServer::wait_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  return impl_->recorded.wait_pushed(n, timeout);
}
std::size_t HttpServer::connections() const { return impl_->accepted.load(); }
void HttpServer::stop() { impl_->core.stop(); }

// -------------------------------------------------------------------- WsPeer

struct WsPeer::Impl final : detail::Closable, std::enable_shared_from_this<WsPeer::Impl> {
  struct Action {
    enum class Kind { Text, Binary, Fragments, Ping, Pong, Close, Raw, Silent, Drop };
    Kind kind;
    std::vector<std::string> data;
    std::uint16_t code = 0;
    bool binary = false;
  };

  Impl(std::shared_ptr<detail::Runner> r, AnyStream stream)
      : runner(std::move(r)), ws(std::move(stream)), timer(ws.get_executor()) {
    ws.auto_fragment(false);
    ws.read_message_max(kMessageLimit);
    ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      switch (kind) {
        case websocket::frame_type::ping:
          events.push({WsEvent::Kind::Ping, std::string(payload), 0});
          break;
        case websocket::frame_type::pong:
          events.push({WsEvent::Kind::Pong, std::string(payload), 0});
          break;
        case websocket::frame_type::close: {
          close_seen = true;
          push_close(ws.reason());
          break;
        }
      }
    });
  }

  void push_close(const websocket::close_reason& r) {
    events.push({WsEvent::Kind::Close, std::string(r.reason.data(), r.reason.size()),
                 static_cast<std::uint16_t>(r.code)});
  }

  void close_now() override { end(/*reset=*/false); }
  void drop_now() { end(/*reset=*/true); }
  void end(bool reset) {
    ended = true;
    timer.cancel();
    ws.next_layer().close(reset);
  }

  // From any thread: queues `action` behind the earlier ones.
  void post(Action action) {
    asio::post(runner->executor(), [w = weak_from_this(), a = std::move(action)]() mutable {
      if (auto self = w.lock()) self->enqueue(std::move(a));
    });
  }

  void enqueue(Action action) {
    if (ended) return;
    if (silenced) {
      // Nothing is sent after the silence; a drop must not wait behind
      // writes that will never complete.
      if (action.kind == Action::Kind::Drop) drop_now();
      return;
    }
    if (action.kind == Action::Kind::Silent) silenced = true;
    actions.push_back(std::move(action));
    if (writing) return;
    writing = true;
    asio::co_spawn(ws.get_executor(), write_loop(shared_from_this()),
                   detail::ReportErrors{"websocket peer"});
  }

  asio::awaitable<void> write_loop(std::shared_ptr<Impl> self) {
    while (!actions.empty() && !ended) {
      Action a = std::move(actions.front());
      actions.pop_front();
      co_await perform(a);
    }
    actions.clear();
    writing = false;
  }

  // Write errors are not reported here (a broken connection shows in the
  // read loop), except for a closing handshake started here, which the read
  // loop leaves to this action.
  asio::awaitable<void> perform(const Action& a) {
    using K = Action::Kind;
    switch (a.kind) {
      case K::Text:
      case K::Binary: {
        ws.binary(a.kind == K::Binary);
        co_await ws.async_write(asio::buffer(a.data[0]), use_tuple);
        break;
      }
      case K::Fragments:
        ws.binary(a.binary);
        for (std::size_t i = 0; i < a.data.size(); ++i) {
          auto [ec, n] =
              co_await ws.async_write_some(i + 1 == a.data.size(), asio::buffer(a.data[i]), use_tuple);
          if (ec) break;
        }
        break;
      case K::Ping:
        co_await ws.async_ping(websocket::ping_data(a.data[0].data(), a.data[0].size()), use_tuple);
        break;
      case K::Pong:
        co_await ws.async_pong(websocket::ping_data(a.data[0].data(), a.data[0].size()), use_tuple);
        break;
      case K::Close: {
        closing = true;
        auto [ec] = co_await ws.async_close(
            websocket::close_reason(static_cast<websocket::close_code>(a.code), a.data[0]), use_tuple);
        // Beast reads the answering close frame inside async_close without
        // calling the control callback: report it from here.
        if (!ec && !close_seen) push_close(ws.reason());
        if (ec && !ended) events.push({WsEvent::Kind::Error, ec.message(), 0});
        break;
      }
      case K::Raw:
        co_await write_all(ws.next_layer(), a.data[0]);
        break;
      case K::Silent:
        ws.next_layer().mute();
        break;
      case K::Drop:
        drop_now();
        break;
    }
  }

  void start_reading() {
    asio::co_spawn(ws.get_executor(), read_loop(shared_from_this()),
                   detail::ReportErrors{"websocket peer"});
  }

  asio::awaitable<void> read_loop(std::shared_ptr<Impl> self) {
    for (;;) {
      auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
      if (ec) {
        // After a close frame (recorded by the control callback) the read
        // ends with `closed`; a local drop or stop is not news either, and
        // a closing handshake started here reports from the close action.
        if (ec != websocket::error::closed && !ended && !closing)
          events.push({WsEvent::Kind::Error, ec.message(), 0});
        co_return;
      }
      events.push({ws.got_text() ? WsEvent::Kind::Text : WsEvent::Kind::Binary,
                   beast::buffers_to_string(buffer.data()), 0});
      buffer.consume(buffer.size());
    }
  }

  std::shared_ptr<detail::Runner> runner;  // first member: the io_context outlives the sockets
  websocket::stream<AnyStream, false> ws;  // no permessage-deflate: much less to compile
  asio::steady_timer timer;
  beast::flat_buffer buffer;
  HttpRequest request;
  detail::WaitList<WsEvent> events;
  std::deque<Action> actions;
  bool writing = false;
  bool closing = false;     // a closing handshake was started here
  bool close_seen = false;  // a close frame arrived
  bool silenced = false;  // a Silent action was queued
  bool ended = false;     // closed or dropped here
};

WsPeer::WsPeer(std::shared_ptr<Impl> impl, bool owns_loop)
    : impl_(std::move(impl)), owns_loop_(owns_loop) {}

WsPeer::~WsPeer() {
  if (owns_loop_) impl_->runner->shutdown([impl = impl_] { impl->close_now(); });
}

const HttpRequest& WsPeer::request() const { return impl_->request; }

void WsPeer::send_text(std::string payload) {
  impl_->post({Impl::Action::Kind::Text, {std::move(payload)}});
}
void WsPeer::send_binary(std::string payload) {
  impl_->post({Impl::Action::Kind::Binary, {std::move(payload)}});
}
void WsPeer::send_fragments(std::vector<std::string> fragments, bool binary) {
  if (fragments.empty()) qv::panic("send_fragments needs at least one fragment");
  impl_->post({Impl::Action::Kind::Fragments, std::move(fragments), 0, binary});
}
void WsPeer::ping(std::string payload) {
  if (payload.size() > 125) qv::panic("websocket ping payload over 125 bytes");
  impl_->post({Impl::Action::Kind::Ping, {std::move(payload)}});
}
void WsPeer::pong(std::string payload) {
  if (payload.size() > 125) qv::panic("websocket pong payload over 125 bytes");
  impl_->post({Impl::Action::Kind::Pong, {std::move(payload)}});
}
void WsPeer::close(std::uint16_t code, std::string reason) {
  if (reason.size() > 123) qv::panic("websocket close reason over 123 bytes");
  impl_->post({Impl::Action::Kind::Close, {std::move(reason)}, code});
}
void WsPeer::send_raw(std::string bytes) {
  impl_->post({Impl::Action::Kind::Raw, {std::move(bytes)}});
}
void WsPeer::go_silent() { impl_->post({Impl::Action::Kind::Silent, {}}); }
void WsPeer::drop() { impl_->post({Impl::Action::Kind::Drop, {}}); }

std::optional<WsEvent> WsPeer::next(std::chrono::milliseconds timeout) {
  return impl_->events.take_first([](const WsEvent&) { return true; }, timeout);
}
std::optional<WsEvent> WsPeer::next(WsEvent::Kind kind, std::chrono::milliseconds timeout) {
  return impl_->events.take_first([kind](const WsEvent& e) { return e.kind == kind; }, timeout);
}

// ------------------------------------------------------------------ WsServer

struct WsServer::Impl {
  explicit Impl(const Options& options)
      : tls(server_tls(options.tls)),
        core("qv-ws-server", [this](tcp::socket s) { on_accept(std::move(s)); }) {}

  void on_accept(tcp::socket socket) {
    auto peer = std::make_shared<WsPeer::Impl>(
        core.runner(), make_stream(std::move(socket), tls, role_type::server));
    core.track(peer);
    asio::co_spawn(core.executor(), upgrade(peer), detail::ReportErrors{"websocket server"});
  }

  asio::awaitable<void> upgrade(std::shared_ptr<WsPeer::Impl> peer) {
    AnyStream& stream = peer->ws.next_layer();
    auto [hec] = co_await stream.async_handshake(use_tuple);
    if (hec) co_return peer->close_now();
    RequestParser parser;
    set_limits(parser);
    auto [ec, n] = co_await http::async_read(stream, peer->buffer, parser, use_tuple);
    if (ec) co_return peer->close_now();
    peer->request = to_recorded(parser.get());
    recorded.push(peer->request);

    if (std::optional<HttpResponse> refusal = refusals.next()) {
      const detail::WireResponse wire = detail::to_wire(*refusal, "GET", false);
      if (!refusal->no_answer) co_await write_response(stream, peer->timer, wire);
      co_return peer->close_now();
    }
    // Not an upgrade request: Beast answers 400 and the accept fails.
    auto [aec] = co_await peer->ws.async_accept(parser.get(), use_tuple);
    if (aec) co_return peer->close_now();
    peer->buffer.clear();
    peer->start_reading();

    auto handle = std::make_shared<WsPeer>(peer, false);
    std::function<void(WsPeer&)> callback;
    {
      std::lock_guard lock(mutex);
      callback = on_accept_callback;
    }
    if (callback) callback(*handle);
    accepted.push(std::move(handle));
  }

  std::shared_ptr<detail::TlsContext> tls;
  std::mutex mutex;
  std::function<void(WsPeer&)> on_accept_callback;
  detail::Script<HttpResponse> refusals;
  detail::WaitList<HttpRequest> recorded;
  detail::WaitList<std::shared_ptr<WsPeer>> accepted;
  detail::ServerCore core;  // last: its loop stops before the state above goes away
};

WsServer::WsServer() : WsServer(Options{}) {}
WsServer::WsServer(Options options) : impl_(std::make_unique<Impl>(options)) {}
WsServer::~WsServer() { stop(); }

std::uint16_t WsServer::port() const { return impl_->core.port(); }
std::string WsServer::url(std::string_view path, std::string_view host) const {
  return local_url(impl_->tls ? "wss" : "ws", host, port(), path);
}
std::shared_ptr<WsPeer> WsServer::accept(std::chrono::milliseconds timeout) {
  auto peer = impl_->accepted.take_first([](const auto&) { return true; }, timeout);
  return peer ? std::move(*peer) : nullptr;
}
void WsServer::set_on_accept(std::function<void(WsPeer&)> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->on_accept_callback = std::move(callback);
}
void WsServer::reject_next(HttpResponse response) { impl_->refusals.push(std::move(response)); }
void WsServer::reject_all(std::optional<HttpResponse> response) {
  impl_->refusals.set_standing(std::move(response));
}
std::vector<HttpRequest> WsServer::upgrades() const { return impl_->recorded.snapshot(); }
bool WsServer::wait_upgrades(std::size_t n, std::chrono::milliseconds timeout) const {
  return impl_->recorded.wait_pushed(n, timeout);
}
void WsServer::stop() { impl_->core.stop(); }

// ----------------------------------------------------------------- ws_connect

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
