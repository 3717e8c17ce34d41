// The I/O task against a real websocket server on loopback, with the
// heartbeat and inactivity limits on a fake clock.
#include "net/ws/io_task.hpp"

#include <gtest/gtest.h>

#include "testing/run_coro.hpp"
#include "testing/log_capture.hpp"
#include "testing/ws_server.hpp"

namespace qv::net {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;
using qv::testing::WsEvent;
using qv::testing::WsServer;

struct IoTaskFixture {
  FakeClock clock;
  WsServer server;
  testing::CoroRunner runner;
  std::shared_ptr<qv::testing::WsPeer> peer;
  Receiver<IoTaskItem> items;
  std::future<int> done;

  explicit IoTaskFixture(Heartbeat heartbeat = {Heartbeat::Kind::Ping, "fs"},
                         std::optional<TextPing> text_ping = std::nullopt,
                         std::optional<std::string> wire_sample = std::nullopt) {
    auto ws = runner.run(connect_websocket(system_clock(), "127.0.0.1",
                                           fmt::format("ws://127.0.0.1:{}/", server.port()), {}, std::nullopt));
    if (!ws) throw std::runtime_error(to_string(ws.error()));
    peer = server.accept(5s);
    auto [tx, rx] = make_channel<IoTaskItem>(1024);
    items = std::move(rx);
    done = runner.start([](Clock& c, WsConnection conn, Sender<IoTaskItem> q, Heartbeat hb, std::optional<TextPing> tp,
                           std::optional<std::string> sample) -> Task<int> {
      co_await run_ws_io_task(c, std::move(conn), std::move(sample), std::move(q), std::move(hb), std::move(tp));
      co_return 0;
    }(clock, std::move(*ws), std::move(tx), std::move(heartbeat), std::move(text_ping), std::move(wire_sample)));
  }

  std::optional<IoTaskItem> next() {
    auto r = items.recv_blocking(10s);
    if (!r) return std::nullopt;
    return std::move(*r);
  }
  // Moves the clock to `at` once the heartbeat timer waits for it.
  void advance_to(Clock::Instant at) {
    ASSERT_TRUE(testing::wait_for_deadline(clock, at));
    clock.advance_to(at);
  }
  bool ended() { return done.wait_for(10s) == std::future_status::ready; }
};

std::string failure_text(const std::optional<IoTaskItem>& item) {
  if (!item) return "<nothing>";
  if (auto* f = std::get_if<IoFailure>(&*item)) return f->text;
  if (auto* m = std::get_if<IoMessage>(&*item)) return "message: " + m->payload;
  return "<tick>";
}

TEST(IoTask, SilentServerGetsTwoHeartbeatsThenTimesOut) {
  IoTaskFixture f;
  f.peer->go_silent();
  f.advance_to(FakeClock::kStart + 15s);
  f.advance_to(FakeClock::kStart + 30s);
  f.advance_to(FakeClock::kStart + 45s);
  EXPECT_EQ(failure_text(f.next()), "Heartbeat timeout (no websocket activity)");
  EXPECT_TRUE(f.ended());
  EXPECT_EQ(failure_text(f.next()), "<nothing>");
}

TEST(IoTask, AnsweredHeartbeatsKeepTheConnection) {
  IoTaskFixture f;
  for (int i = 1; i <= 4; ++i) {
    f.advance_to(FakeClock::kStart + i * 15s);
    auto ping = f.peer->next(WsEvent::Kind::Ping, 5s);
    ASSERT_TRUE(ping) << i;
    EXPECT_EQ(ping->data, "fs");
  }
  // The server's pongs counted as activity: a fifth tick is another heartbeat.
  f.peer->send_text("still here");
  auto m = f.next();
  ASSERT_TRUE(m && std::holds_alternative<IoMessage>(*m));
  EXPECT_EQ(std::get<IoMessage>(*m).payload, "still here");
}

TEST(IoTask, PingsBinaryAndClose) {
  IoTaskFixture f;
  f.peer->ping("abc");
  auto pong = f.peer->next(WsEvent::Kind::Pong, 5s);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->data, "abc");
  auto empty = f.next();
  ASSERT_TRUE(empty && std::holds_alternative<IoMessage>(*empty));
  EXPECT_EQ(std::get<IoMessage>(*empty).payload, "");

  f.peer->send_binary("bin");
  f.peer->send_text("after");
  EXPECT_EQ(failure_text(f.next()), "message: after");

  // The server's code and reason reach the failure and the log.
  qv::testing::LogCapture logs(log::Level::Warn);
  f.peer->close(1008, "policy violation");
  EXPECT_EQ(failure_text(f.next()), R"(Connection closed (code 1008, reason "policy violation"))");
  EXPECT_TRUE(f.ended());
  EXPECT_TRUE(logs.contains(R"(WebSocket closed by the server: Connection closed (code 1008, reason "policy violation"))"));
}

TEST(IoTask, TextPingIsAnsweredExactlyAndNotForwarded) {
  IoTaskFixture f({Heartbeat::Kind::Text, R"({"method":"ping"})"}, TextPing{R"({"type":"ping"})", R"({"type":"pong"})"});
  f.peer->send_text(R"({"type":"ping"})");
  auto reply = f.peer->next(WsEvent::Kind::Text, 5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data, R"({"type":"pong"})");
  f.peer->send_text(R"({"type":"ping"} )");
  EXPECT_EQ(failure_text(f.next()), R"(message: {"type":"ping"} )");

  f.advance_to(FakeClock::kStart + 15s);
  auto hb = f.peer->next(WsEvent::Kind::Text, 5s);
  ASSERT_TRUE(hb);
  EXPECT_EQ(hb->data, R"({"method":"ping"})");
}

TEST(IoTask, ProtocolViolationIsAReadError) {
  IoTaskFixture f;
  f.peer->send_raw(qv::testing::ws_frame(0x3, "x"));  // a reserved opcode
  auto item = failure_text(f.next());
  EXPECT_TRUE(item.starts_with("Error reading frame: ")) << item;
  EXPECT_TRUE(f.ended());
}

TEST(IoTask, ReceiverGoneEndsTheTask) {
  IoTaskFixture f;
  { auto drop = std::move(f.items); }
  f.peer->send_text("nobody listens");
  EXPECT_TRUE(f.ended());
}

TEST(IoTask, ConnectionsWithSampleTextWriteASampledTimingLine) {
  qv::testing::LogCapture logs(log::Level::Info);
  auto timing_lines = [&] {
    std::vector<std::string> lines;
    for (const auto& r : logs.records()) {
      if (r.target == "book_transport") lines.push_back(r.text);
    }
    return lines;
  };
  const std::string streams = "[Depth { .. }, Trades { .. }]";
  auto line = [&](std::uint64_t received_ms, std::size_t bytes, std::string_view wire, std::uint64_t gap_ms) {
    return fmt::format("stage=wire streams={} received_ms={} read_wait_ms=0 bytes={} {} reader_handoff_max_ms=0 "
                       "reader_loop_gap_max_ms={}",
                       streams, received_ms, bytes, wire, gap_ms);
  };

  IoTaskFixture f({Heartbeat::Kind::Ping, "fs"}, std::nullopt, streams);
  // The first message is sampled at once.
  const std::string first = R"({"data":[{"E":5,"T":"+7"}],"ts":1,"time":-2})";
  f.peer->send_text(first);
  EXPECT_EQ(failure_text(f.next()), "message: " + first);
  // Within 5 s nothing more is sampled.
  f.peer->send_text(R"({"E":6})");
  EXPECT_EQ(failure_text(f.next()), R"(message: {"E":6})");
  // The ping's empty message comes after the hand-over of the messages before
  // it has been timed: only then may the clock move.
  f.peer->ping("sync");
  EXPECT_EQ(failure_text(f.next()), "message: ");
  // The heartbeat tick starts an iteration 15 s after the last frame.
  f.advance_to(FakeClock::kStart + 15s);
  ASSERT_TRUE(f.peer->next(WsEvent::Kind::Ping, 5s));
  f.peer->send_text(R"({"E":"8"})");
  EXPECT_EQ(failure_text(f.next()), R"(message: {"E":"8"})");
  EXPECT_EQ(timing_lines(),
            (std::vector<std::string>{
                line(FakeClock::kDefaultUnixMillis, first.size(),
                     "wire_ts=Some(1) wire_cts=None wire_E=Some(5) wire_T=Some(7) wire_time=None wire_timestamp=None", 0),
                line(FakeClock::kDefaultUnixMillis + 15'000, 9,
                     "wire_ts=None wire_cts=None wire_E=Some(8) wire_T=None wire_time=None wire_timestamp=None",
                     15'000)}));
}

TEST(IoTask, ConnectionsWithoutSampleTextWriteNoTimingLine) {
  qv::testing::LogCapture logs(log::Level::Info);
  IoTaskFixture f({Heartbeat::Kind::Ping, "fs"}, std::nullopt, std::nullopt);
  f.peer->send_text(R"({"E":5})");
  EXPECT_EQ(failure_text(f.next()), R"(message: {"E":5})");
  for (const auto& r : logs.records()) EXPECT_NE(r.target, "book_transport") << r.text;
}

TEST(WireTimestamps, LookupAndNumberForms) {
  using Stamps = std::array<std::optional<std::uint64_t>, 6>;
  EXPECT_FALSE(wire_timestamps("not json"));
  EXPECT_EQ(wire_timestamps(R"({"data":[{"ts":"+12","E":5}],"T":7,"ts":1})"),
            (Stamps{12, std::nullopt, 5, 7, std::nullopt, std::nullopt}));
  EXPECT_EQ(wire_timestamps(R"({"data":{"E":-1,"T":1.5,"time":"-3","timestamp":"1a"},"cts":"18446744073709551615"})"),
            (Stamps{std::nullopt, 18446744073709551615ull, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(wire_timestamps(R"({"data":[],"ts":3})"), (Stamps{3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace qv::net
