// One end of a websocket connection in a test: the server side of a
// connection that WsServer accepted, or a test client from ws_connect().
//
// Sending is asynchronous and in order: each call queues an action that the
// peer's thread performs after the ones before it. What the other side sent
// arrives as events, read with bounded waits.
//
//   auto peer = server.accept(5s);
//   peer->send_text(R"({"stream":"btcusdt@aggTrade","data":{...}})");
//   auto sub = peer->next(WsEvent::Kind::Text, 5s);   // what the client sent
//   peer->ping("hb");
//   EXPECT_TRUE(peer->next(WsEvent::Kind::Pong, 5s));
//   peer->go_silent();                                // a stalled server
//   peer->drop();                                     // then an abrupt TCP drop
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/http_message.hpp"

namespace qv::testing {

struct WsEvent {
  enum class Kind {
    Text,    // a text message; `data` is its payload
    Binary,  // a binary message
    Ping,    // a ping frame (answered automatically while reading)
    Pong,    // a pong frame
    Close,   // a close frame; `code` and `data` (the reason)
    Error,   // the connection ended without a closing handshake; `data` says how
  };
  Kind kind = Kind::Text;
  std::string data;
  std::uint16_t code = 0;
};

std::string_view to_string(WsEvent::Kind kind);

// The bytes of one websocket frame, for malformed or hand-made frames sent
// with WsPeer::send_raw. `mask` is set on client frames; a server frame with
// a mask, a reserved opcode or a control frame over 125 bytes is a protocol
// error that a client must refuse.
std::string ws_frame(std::uint8_t opcode, std::string_view payload, bool fin = true,
                     std::optional<std::uint32_t> mask = std::nullopt);

class WsPeer {
 public:
  struct Impl;
  WsPeer(std::shared_ptr<Impl> impl, bool owns_loop);
  ~WsPeer();  // a client (owns_loop) is dropped and its thread joined
  WsPeer(const WsPeer&) = delete;
  WsPeer& operator=(const WsPeer&) = delete;

  // Server side: the upgrade request (target and headers). Client side: the
  // request this client sent.
  const HttpRequest& request() const;

  void send_text(std::string payload);
  void send_binary(std::string payload);
  // One message split into frames (a first frame, continuations, the last
  // with FIN set).
  void send_fragments(std::vector<std::string> fragments, bool binary = false);
  void ping(std::string payload = {});  // at most 125 bytes
  void pong(std::string payload = {});  // an unsolicited pong
  // Starts the closing handshake (reason at most 123 bytes).
  void close(std::uint16_t code = 1000, std::string reason = {});
  // Writes bytes as they are, bypassing the framing.
  void send_raw(std::string bytes);
  // Stops reading and writing for good; the TCP connection stays open, so
  // pings go unanswered and nothing more is sent.
  void go_silent();
  // Ends the TCP connection at once with a reset, without a close frame.
  void drop();

  // The next event of any kind, in arrival order.
  std::optional<WsEvent> next(std::chrono::milliseconds timeout);
  // The first event of `kind`; events of other kinds stay queued.
  std::optional<WsEvent> next(WsEvent::Kind kind, std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<Impl> impl_;
  bool owns_loop_;
};

}  // namespace qv::testing
