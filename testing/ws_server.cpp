// The websocket server: accepts a connection, reads its upgrade request and
// answers it (or refuses it as scripted), then hands the connection on as a
// WsPeer.
#include "testing/ws_server.hpp"

#include <boost/asio/co_spawn.hpp>

#include <functional>
#include <mutex>

#include "testing/detail/peer_io.hpp"
#include "testing/detail/ws_peer_impl.hpp"

namespace qv::testing {

namespace beast = boost::beast;
namespace asio = boost::asio;
using beast::role_type;
using detail::AnyStream;
using detail::local_url;
using detail::make_stream;
using detail::RequestParser;
using detail::server_tls;
using detail::set_limits;
using detail::tcp;
using detail::to_recorded;
using detail::use_tuple;
using detail::write_response;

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
    if (co_await detail::read_request(stream, peer->buffer, parser)) co_return peer->close_now();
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

}  // namespace qv::testing
