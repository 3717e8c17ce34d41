// The I/O task of one websocket connection: reads frames, answers text pings,
// sends the venue's heartbeat every 15 s, gives up after 45 s without any
// frame, and hands every text message with its arrival time to the stream
// task over the bounded raw-message queue. It ends after one Failure item.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "net/ws/ws_connection.hpp"

namespace qv::net {

struct IoMessage {
  Clock::Instant received_at;
  std::string payload;  // one complete text message; empty for a ping
};
struct IoFailure {
  std::string text;
};
// Never sent by the I/O task: the stream task's own flush timer puts it into
// the same queue, so that one wait serves both.
struct FlushTick {
  std::uint64_t generation = 0;
};
using IoTaskItem = std::variant<IoMessage, IoFailure, FlushTick>;

// Heartbeat and TextPing reach the I/O task's coroutine by value: like
// WsFrame they have constructors, so that a braced temporary next to a
// co_await is never an aggregate (which g++ 12 destroys twice).
struct Heartbeat {
  enum class Kind : std::uint8_t { Text, Ping };
  Heartbeat() = default;
  Heartbeat(Kind kind, std::string payload) : kind(kind), payload(std::move(payload)) {}
  Kind kind = Kind::Ping;
  std::string payload;
};
static_assert(!std::is_aggregate_v<Heartbeat>);

// An application-level ping: a text message equal to `expected` is answered
// with `reply` and not forwarded.
struct TextPing {
  TextPing() = default;
  TextPing(std::string expected, std::string reply) : expected(std::move(expected)), reply(std::move(reply)) {}
  std::string expected;
  std::string reply;
};
static_assert(!std::is_aggregate_v<TextPing>);

struct IoTaskLimits {
  Clock::Duration heartbeat_interval = std::chrono::seconds(15);
  Clock::Duration inactivity = std::chrono::seconds(45);
  Clock::Duration shortest_wait = std::chrono::milliseconds(1);
  Clock::Duration write_limit = std::chrono::seconds(5);
  Clock::Duration sample_interval = std::chrono::seconds(5);
};

// Runs until a Failure item has been sent, the queue's receiver is gone, or
// the task is cancelled. The connection is closed when it ends. With a
// `wire_sample` text (the connection's streams, as the caller names them),
// the timing of one message is logged at most every `sample_interval`;
// without one, nothing is sampled.
Task<void> run_ws_io_task(Clock& clock, WsConnection connection, std::optional<std::string> wire_sample,
                          Sender<IoTaskItem> queue, Heartbeat heartbeat, std::optional<TextPing> text_ping,
                          IoTaskLimits limits = {});

// The timing line's reading of one payload: each of "ts", "cts", "E", "T",
// "time", "timestamp" as "Some(n)" or "None" (from the first element of an
// array "data", from "data", or from the document). nullopt: not JSON.
std::optional<std::array<std::optional<std::uint64_t>, 6>> wire_timestamps(std::string_view payload);

}  // namespace qv::net
