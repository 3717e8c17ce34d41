// HttpServer: answers each request read from a connection as scripted.
// Runs over AnyStream, so its I/O is compiled once for plain TCP and TLS
// alike.
#include "testing/http_server.hpp"

#include <boost/asio/co_spawn.hpp>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "testing/detail/peer_io.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using detail::AnyStream;
using detail::tcp;
using detail::use_tuple;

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
      : tls(detail::server_tls(options.tls)),
        core("qv-http-server", [this](tcp::socket s) { on_accept(std::move(s)); }) {}

  void on_accept(tcp::socket socket) {
    ++accepted;
    auto conn = std::make_shared<HttpConn>(detail::make_stream(std::move(socket), tls, beast::role_type::server));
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
      detail::RequestParser parser;
      detail::set_limits(parser);
      if (co_await detail::read_request_header(c->stream, c->buffer, parser)) break;
      const auto expect = parser.get()[http::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        const bool ok = co_await detail::write_all(c->stream, "HTTP/1.1 100 Continue\r\n\r\n");
        if (!ok) break;
      }
      if (co_await detail::read_request(c->stream, c->buffer, parser)) break;

      const HttpRequest req = detail::to_recorded(parser.get());
      recorded.push(req);
      const HttpResponse response = respond(req);
      const detail::WireResponse wire = detail::to_wire(response, req.method, parser.keep_alive());
      if (response.no_answer) {
        co_await detail::pause(c->stream, c->timer, response.delay);
        break;
      }
      const bool ok = co_await detail::write_response(c->stream, c->timer, wire);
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
  return detail::local_url(impl_->tls ? "https" : "http", host, port(), path);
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

}  // namespace qv::testing
