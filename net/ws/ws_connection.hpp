// A client websocket after a successful upgrade, over whatever byte stream
// the route made (see connect_websocket). Light header: the websocket
// machinery stays in its own source file.
//
//   auto ws = co_await connect_websocket(clock, "stream.example.com", url, {}, proxy);
//   if (!ws) return fail(to_string(ws.error()));
//   co_await ws->write_frame(WsFrame::text(subscribe));
//   auto message = co_await ws->read_message();
#pragma once

#include "base/async_fwd.hpp"
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "net/net_error.hpp"
#include "net/proxy.hpp"


namespace qv::net {

using qv::Task;

// One frame to write. Not an aggregate on purpose: g++ 12 destroys a braced
// aggregate temporary twice when it sits in an expression that also holds a
// co_await (`co_await ws.write_frame(WsFrame{Op::Close, {}})` freed the
// payload twice). With constructors, every braced form is a constructor call.
class WsFrame {
 public:
  enum class Op : std::uint8_t { Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

  WsFrame() = default;
  WsFrame(Op op, std::string payload) : op(op), payload(std::move(payload)) {}

  static WsFrame text(std::string p) { return {Op::Text, std::move(p)}; }
  static WsFrame binary(std::string p) { return {Op::Binary, std::move(p)}; }
  static WsFrame ping(std::string p) { return {Op::Ping, std::move(p)}; }
  static WsFrame pong(std::string p) { return {Op::Pong, std::move(p)}; }
  // A close frame with its status code and reason (at most 123 bytes, as the
  // protocol allows; longer reasons are cut). The payload is the wire form:
  // the code in two bytes, big-endian, then the reason; an empty payload
  // closes with 1000 (normal closure).
  static WsFrame close(std::uint16_t code = 1000, std::string_view reason = {});

  bool operator==(const WsFrame&) const = default;

  Op op = Op::Text;
  std::string payload;
};
static_assert(!std::is_aggregate_v<WsFrame>);

// What a read yields: a complete data message, or the end of the connection.
struct WsMessage {
  bool binary = false;
  std::string payload;
};
struct WsReadError {
  bool closed_by_peer = false;  // a close frame arrived (the reply has been sent)
  // For a close frame: "Connection closed", with the peer's status code and
  // reason when it sent them (see close_text). Otherwise the websocket
  // layer's text.
  std::string text;
  std::uint16_t close_code = 0;  // 0: the close frame carried no code
  std::string close_reason;
};

// "Connection closed", then " (code {})" or " (code {}, reason {})" with the
// reason quoted and escaped (it comes from the peer) when the close frame
// carried them.
std::string close_text(std::uint16_t code, std::string_view reason);

class WsConnection {
 public:
  struct Impl;
  explicit WsConnection(std::shared_ptr<Impl> impl);
  WsConnection(WsConnection&&) noexcept;
  WsConnection& operator=(WsConnection&&) noexcept;
  ~WsConnection();

  // Writes one frame (masked; client role). Frames of different writers never
  // interleave: writers take an asynchronous lock in the order they ask. A
  // close frame marks the connection closed; later writes fail.
  Task<std::expected<void, std::string>> write_frame(WsFrame frame);
  // write_frame within `limit` (the lock wait included); on expiry the error is
  // "WebSocket write timeout" and the connection is dropped.
  Task<std::expected<void, std::string>> write_frame_with_timeout(Clock& clock, Clock::Duration limit,
                                                                   WsFrame frame);
  // The next complete data message. Pings are answered by the websocket layer
  // itself; pings and pongs are reported to the control observer during reads.
  Task<std::expected<WsMessage, WsReadError>> read_message();
  // Called (on the connection's executor, inside read_message) for each ping
  // and pong received, with its payload.
  void set_control_observer(std::function<void(WsFrame::Op, std::string_view)> observer);
  // Drops the connection at once, without a close frame.
  void close();
  // A function that drops the connection later, from the connection's
  // executor, even after the connection has been handed to another task (a
  // no-op once it is gone).
  std::function<void()> closer() const;

 private:
  std::shared_ptr<Impl> impl_;
};

struct ConnectTimeouts;

// Opens a client websocket to `url` (ws or wss) whose host must be `domain`
// (ASCII case aside): directly or through `proxy`, TLS for wss, the HTTP
// upgrade (status 101, Upgrade "websocket", Connection "upgrade" and a valid
// Sec-WebSocket-Accept), each step under its time limit.
Task<std::expected<WsConnection, NetError>> connect_websocket(
    Clock& clock, std::string domain, std::string url, std::vector<std::pair<std::string, std::string>> extra_headers,
    std::optional<Proxy> proxy);
Task<std::expected<WsConnection, NetError>> connect_websocket(
    Clock& clock, const ConnectTimeouts& timeouts, std::string domain, std::string url,
    std::vector<std::pair<std::string, std::string>> extra_headers, std::optional<Proxy> proxy);

// Adds a trusted root certificate (PEM) to the shared TLS configuration; for
// tests that serve wss with their own CA.
void add_trusted_root_for_tests(std::string_view pem);

}  // namespace qv::net
