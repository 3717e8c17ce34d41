#include "net/ws/io_task.hpp"

#include <algorithm>
#include <array>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <nlohmann/json.hpp>

#include "base/channel_async.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/timer.hpp"

namespace qv::net {
namespace {

namespace asio = boost::asio;

// What the reader and the heartbeat timer hand to the loop. One queue for
// both, so that no wake-up is ever raced against another (a lost race would
// lose a message).
struct ReaderMessage {
  WsMessage message;
};
struct ReaderControl {
  WsFrame::Op op;
};
struct ReaderError {
  WsReadError error;
};
struct TimerTick {
  std::uint64_t generation;
};
using LoopEvent = std::variant<ReaderMessage, ReaderControl, ReaderError, TimerTick>;

constexpr std::size_t kLoopQueue = 64;

std::optional<std::uint64_t> wire_number(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
    return std::nullopt;
  }
  if (v.is_string()) {
    std::string_view s = v.get_ref<const std::string&>();
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      auto d = static_cast<std::uint64_t>(c - '0');
      if (n > (UINT64_MAX - d) / 10) return std::nullopt;
      n = n * 10 + d;
    }
    return n;
  }
  return std::nullopt;
}

std::string some_or_none(const std::optional<std::uint64_t>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}

}  // namespace

std::optional<std::array<std::optional<std::uint64_t>, 6>> wire_timestamps(std::string_view payload) {
  auto doc = nlohmann::json::parse(payload, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  const nlohmann::json* lookup = &doc;
  if (doc.is_object()) {
    if (auto it = doc.find("data"); it != doc.end()) {
      lookup = &*it;
      if (it->is_array() && !it->empty()) lookup = &(*it)[0];
    }
  }
  static constexpr std::array<const char*, 6> kKeys{"ts", "cts", "E", "T", "time", "timestamp"};
  std::array<std::optional<std::uint64_t>, 6> out;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const nlohmann::json* v = nullptr;
    if (lookup->is_object()) {
      if (auto it = lookup->find(kKeys[i]); it != lookup->end()) v = &*it;
    }
    if (!v && doc.is_object()) {
      if (auto it = doc.find(kKeys[i]); it != doc.end()) v = &*it;
    }
    if (v) out[i] = wire_number(*v);
  }
  return out;
}

Task<void> run_ws_io_task(Clock& clock, WsConnection connection, std::optional<std::string> wire_sample,
                          Sender<IoTaskItem> queue, Heartbeat heartbeat, std::optional<TextPing> text_ping,
                          IoTaskLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  auto conn = std::make_shared<WsConnection>(std::move(connection));
  auto events = make_channel<LoopEvent>(kLoopQueue);
  Sender<LoopEvent> events_tx = std::move(events.first);
  Receiver<LoopEvent> events_rx = std::move(events.second);
  // The children hold a sender each; the loop waits for both to go before it
  // returns, so nothing of theirs outlives the task.
  auto children = make_channel<int>(1);
  Sender<int> children_tx = std::move(children.first);
  Receiver<int> children_rx = std::move(children.second);

  conn->set_control_observer([tx = events_tx](WsFrame::Op op, std::string_view) mutable {
    // A full loop queue means the loop is far behind; the reader's next
    // message counts as activity all the same.
    (void)tx.try_send(ReaderControl{op});
  });

  asio::cancellation_signal reader_cancel;
  asio::co_spawn(
      executor,
      [](std::shared_ptr<WsConnection> c, Sender<LoopEvent> tx, Sender<int> alive) -> Task<void> {
        for (;;) {
          auto m = co_await c->read_message();
          LoopEvent event;
          if (m) {
            event = ReaderMessage{std::move(*m)};
          } else {
            event = ReaderError{std::move(m.error())};
          }
          auto sent = co_await tx.send(std::move(event));
          if (!sent || !m) co_return;
        }
      }(conn, events_tx, children_tx),
      asio::bind_cancellation_slot(reader_cancel.slot(), asio::detached));

  // Heartbeat ticks come through the loop queue too.
  Sender<LoopEvent> timer_tx = events_tx;
  DeadlineTimers timers(clock, executor);
  std::uint64_t timer_generation = 0;
  auto arm_timer = [&](Clock::Instant deadline) {
    ++timer_generation;
    timers.start(deadline, [tx = timer_tx, gen = timer_generation]() mutable { (void)tx.try_send(TimerTick{gen}); });
  };
  // The copies the children hold are what keep these channels open.
  events_tx = Sender<LoopEvent>();
  children_tx = Sender<int>();

  auto now = clock.now();
  Clock::Instant last_activity = now, last_heartbeat = now, last_frame_at = now;
  Clock::Instant last_sample = now - limits.sample_interval;
  std::uint64_t reader_handoff_max_ms = 0, reader_loop_gap_max_ms = 0;

  auto next_tick = [&] { return last_heartbeat + std::max(limits.heartbeat_interval, limits.shortest_wait); };
  arm_timer(next_tick());

  std::optional<std::string> failure;
  bool receiver_gone = false;

  while (!failure && !receiver_gone) {
    auto iteration_start = clock.now();
    reader_loop_gap_max_ms = std::max(reader_loop_gap_max_ms, whole_ms(iteration_start - last_frame_at));
    auto event = co_await events_rx.recv();
    if (!event) break;  // cannot happen while the reader lives
    if (auto* tick = std::get_if<TimerTick>(&*event)) {
      if (tick->generation != timer_generation) continue;
      now = clock.now();
      if (now - last_activity >= limits.inactivity) {
        failure = "Heartbeat timeout (no websocket activity)";
        break;
      }
      WsFrame frame = heartbeat.kind == Heartbeat::Kind::Ping ? WsFrame::ping(heartbeat.payload)
                                                              : WsFrame::text(heartbeat.payload);
      auto written = co_await conn->write_frame_with_timeout(clock, limits.write_limit, std::move(frame));
      if (!written) {
        failure = "Failed to send heartbeat ping";
        break;
      }
      last_heartbeat = clock.now();
      arm_timer(next_tick());
      continue;
    }
    if (auto* err = std::get_if<ReaderError>(&*event)) {
      if (err->error.closed_by_peer) {
        // The peer's code and reason are what tells a trader why (a venue's
        // 1008 "policy violation", say).
        failure = err->error.text;
        QV_LOG_WARN(log_target::kMarketAdapterWs, "WebSocket closed by the server: {}", err->error.text);
      } else {
        failure = fmt::format("Error reading frame: {}", err->error.text);
      }
      break;
    }
    now = clock.now();
    last_frame_at = last_activity = now;
    if (auto* control = std::get_if<ReaderControl>(&*event)) {
      // The websocket layer has answered the ping itself; the stream task
      // hears of it as an empty message.
      if (control->op == WsFrame::Op::Ping) {
        IoTaskItem item = IoMessage{now, {}};
        auto sent = co_await queue.send(std::move(item));
        if (!sent) receiver_gone = true;
      }
      continue;
    }
    auto& message = std::get<ReaderMessage>(*event).message;
    if (message.binary) continue;
    std::string payload = std::move(message.payload);

    if (wire_sample && now - last_sample >= limits.sample_interval) {
      last_sample = now;
      if (auto wire = wire_timestamps(payload)) {
        QV_LOG_INFO(log_target::kBookTransport,
                    "stage=wire streams={} received_ms={} read_wait_ms={} bytes={} wire_ts={} wire_cts={} wire_E={} "
                    "wire_T={} wire_time={} wire_timestamp={} reader_handoff_max_ms={} reader_loop_gap_max_ms={}",
                    *wire_sample, clock.unix_millis(), whole_ms(now - iteration_start), payload.size(),
                    some_or_none((*wire)[0]), some_or_none((*wire)[1]), some_or_none((*wire)[2]),
                    some_or_none((*wire)[3]), some_or_none((*wire)[4]), some_or_none((*wire)[5]),
                    reader_handoff_max_ms, reader_loop_gap_max_ms);
        reader_handoff_max_ms = 0;
        reader_loop_gap_max_ms = 0;
      }
    }

    if (text_ping && payload == text_ping->expected) {
      WsFrame reply = WsFrame::text(text_ping->reply);
      auto written = co_await conn->write_frame_with_timeout(clock, limits.write_limit, std::move(reply));
      if (!written) failure = "Failed to reply pong";
      continue;
    }
    auto handoff_start = clock.now();
    IoTaskItem item = IoMessage{now, std::move(payload)};
    auto sent = co_await queue.send(std::move(item));
    if (!sent) {
      receiver_gone = true;
      break;
    }
    reader_handoff_max_ms = std::max(reader_handoff_max_ms, whole_ms(clock.now() - handoff_start));
  }

  if (failure && !receiver_gone) {
    IoTaskItem item = IoFailure{*failure};
    (void)co_await queue.send(std::move(item));
  }
  conn->close();
  reader_cancel.emit(asio::cancellation_type::terminal);
  { auto drop = std::move(events_rx); }
  timer_tx = Sender<LoopEvent>();
  co_await timers.drain();
  (void)co_await children_rx.recv();
}

}  // namespace qv::net
