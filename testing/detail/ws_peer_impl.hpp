// The state of one websocket connection behind WsPeer, shared by the server
// (WsServer accepts into it), the client (ws_connect) and the peer's own
// actions. The member functions live in ws_peer.cpp, so the websocket
// operations are compiled once there.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "testing/detail/any_stream.hpp"
#include "testing/detail/loop.hpp"
#include "testing/detail/support.hpp"
#include "testing/http_message.hpp"
#include "testing/ws_peer.hpp"

namespace qv::testing {

struct WsPeer::Impl final : detail::Closable, std::enable_shared_from_this<WsPeer::Impl> {
  struct Action {
    enum class Kind { Text, Binary, Fragments, Ping, Pong, Close, Raw, Silent, Drop };
    Kind kind;
    std::vector<std::string> data;
    std::uint16_t code = 0;
    bool binary = false;
  };

  Impl(std::shared_ptr<detail::Runner> r, detail::AnyStream stream);

  void push_close(const boost::beast::websocket::close_reason& r);

  void close_now() override;
  void drop_now();
  void end(bool reset);

  // From any thread: queues `action` behind the earlier ones.
  void post(Action action);
  void enqueue(Action action);
  boost::asio::awaitable<void> write_loop(std::shared_ptr<Impl> self);
  boost::asio::awaitable<void> perform(const Action& a);

  void start_reading();
  boost::asio::awaitable<void> read_loop(std::shared_ptr<Impl> self);

  std::shared_ptr<detail::Runner> runner;  // first member: the io_context outlives the sockets
  boost::beast::websocket::stream<detail::AnyStream, false> ws;  // no permessage-deflate: much less to compile
  boost::asio::steady_timer timer;
  boost::beast::flat_buffer buffer;
  HttpRequest request;
  detail::WaitList<WsEvent> events;
  std::deque<Action> actions;
  bool writing = false;
  bool closing = false;     // a closing handshake was started here
  bool close_seen = false;  // a close frame arrived
  bool silenced = false;    // a Silent action was queued
  bool ended = false;       // closed or dropped here
};

}  // namespace qv::testing
