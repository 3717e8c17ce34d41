// The websocket side of WsPeer: its actions and its read loop. The only
// file that compiles Beast's websocket reads and writes (an expensive file:
// see qv_heavy_sources in CMakeLists.txt).
#include "testing/ws_peer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "base/panic.hpp"
#include "testing/detail/peer_io.hpp"
#include "testing/detail/ws_peer_impl.hpp"

namespace qv::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using detail::use_tuple;

WsPeer::Impl::Impl(std::shared_ptr<detail::Runner> r, detail::AnyStream stream)
    : runner(std::move(r)), ws(std::move(stream)), timer(ws.get_executor()) {
  ws.auto_fragment(false);
  ws.read_message_max(detail::kMessageLimit);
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

void WsPeer::Impl::push_close(const websocket::close_reason& r) {
  events.push({WsEvent::Kind::Close, std::string(r.reason.data(), r.reason.size()),
               static_cast<std::uint16_t>(r.code)});
}

void WsPeer::Impl::close_now() { end(/*reset=*/false); }
void WsPeer::Impl::drop_now() { end(/*reset=*/true); }
void WsPeer::Impl::end(bool reset) {
  ended = true;
  timer.cancel();
  ws.next_layer().close(reset);
}

void WsPeer::Impl::post(Action action) {
  asio::post(runner->executor(), [w = weak_from_this(), a = std::move(action)]() mutable {
    if (auto self = w.lock()) self->enqueue(std::move(a));
  });
}

void WsPeer::Impl::enqueue(Action action) {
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

asio::awaitable<void> WsPeer::Impl::write_loop(std::shared_ptr<Impl> self) {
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
asio::awaitable<void> WsPeer::Impl::perform(const Action& a) {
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
      co_await detail::write_all(ws.next_layer(), a.data[0]);
      break;
    case K::Silent:
      ws.next_layer().mute();
      break;
    case K::Drop:
      drop_now();
      break;
  }
}

void WsPeer::Impl::start_reading() {
  asio::co_spawn(ws.get_executor(), read_loop(shared_from_this()),
                 detail::ReportErrors{"websocket peer"});
}

asio::awaitable<void> WsPeer::Impl::read_loop(std::shared_ptr<Impl> self) {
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

}  // namespace qv::testing
