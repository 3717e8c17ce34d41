// The stream task against a real websocket server on loopback, with the flush
// tick, the watchdog limits and the back-off on a fake clock.
#include "market/stream/stream_task.hpp"

#include <gtest/gtest.h>

#include "base/channel_async.hpp"
#include "testing/run_coro.hpp"
#include "testing/log_capture.hpp"
#include "testing/ws_server.hpp"

namespace qv::market {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;
using qv::testing::WsServer;

TickerInfo info(std::string_view symbol) { return TickerInfo::make(Ticker(symbol, Exchange::BinanceLinear), 0.01f, 0.001f, {}); }
StreamKind trades_kind(std::string_view s) { return StreamKind{StreamKind::Trades{info(s)}}; }
StreamKind depth_kind(std::string_view s) {
  return StreamKind{StreamKind::Depth{info(s), StreamTicksize::client(), PushFrequency::server_default()}};
}

// Messages: "trade:SYM:time" buffers a trade; "depth:N" yields a complete
// AUSDT book with source time N; "mark:N" yields an empty
// TradesReceived of MARK with update time N at once (so a test knows what has
// been parsed); "bad" fails; "fail:T" fails with the text T.
class ScriptedHooks : public TradeFlushingHooks {
 public:
  ScriptedHooks(WsServer& server, const std::vector<StreamKind>& streams) : server_(server) {
    for (const auto& s : streams) ticker_infos_.insert(s.ticker_info(), {});
  }
  net::Task<std::expected<net::WsConnection, std::string>> connect() override {
    auto ws = co_await net::connect_websocket(system_clock(), "127.0.0.1",
                                              fmt::format("ws://127.0.0.1:{}/", server_.port()), {}, std::nullopt);
    if (!ws) co_return std::unexpected(fmt::format("Failed to connect to websocket: {}", to_string(ws.error())));
    co_return std::move(*ws);
  }
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override {
    if (payload == "bad") return std::unexpected(std::string("bad payload"));
    if (payload.starts_with("fail:")) return std::unexpected(std::string(payload.substr(5)));
    std::vector<StreamEvent> out;
    if (payload.starts_with("trade:")) {
      auto rest = payload.substr(6);
      auto colon = rest.find(':');
      trade_buffers_.push(Ticker(rest.substr(0, colon), Exchange::BinanceLinear),
                          Trade{std::nullopt, std::stoull(std::string(rest.substr(colon + 1))), {}, {}, false});
    } else if (payload.starts_with("depth:")) {
      auto book = std::make_shared<DepthBook>();
      book->bids[Price::from_f64(1.0)] = Qty::from_f64(1.0);
      book->asks[Price::from_f64(2.0)] = Qty::from_f64(1.0);
      out.emplace_back(DepthReceived{depth_kind("AUSDT"), book, std::stoull(std::string(payload.substr(6)))});
    } else if (payload.starts_with("mark:")) {
      out.emplace_back(TradesReceived{trades_kind("MARK"), {}, std::stoull(std::string(payload.substr(5)))});
    }
    return out;
  }

 private:
  WsServer& server_;
};

struct StreamFixture {
  FakeClock clock;
  WsServer server;
  qv::testing::CoroRunner runner;
  std::unique_ptr<ScriptedHooks> hooks;
  Receiver<StreamEvent> events;
  std::future<int> done;

  explicit StreamFixture(std::vector<StreamKind> streams) {
    hooks = std::make_unique<ScriptedHooks>(server, streams);
    auto list = std::make_shared<const std::vector<StreamKind>>(std::move(streams));
    auto [tx, rx] = make_channel<StreamEvent>(kStreamEventBuffer);
    events = std::move(rx);
    done = runner.start([](Clock& c, StreamHooks& h, StreamSettings s, Sender<StreamEvent> out) -> net::Task<int> {
      co_await run_stream_loop(c, h, std::move(s), std::move(out));
      co_return 0;
    }(clock, *hooks, venue_stream_settings(Venue::Binance, list), std::move(tx)));
  }
  ~StreamFixture() {
    { auto drop = std::move(events); }
    server.stop();
    // Lets the task see its consumer gone and wind down before the clock goes.
    for (int i = 0; i < 100 && done.wait_for(0s) != std::future_status::ready; ++i) {
      if (auto next = clock.next_deadline()) clock.advance_to(std::max(*next, clock.now()));
      done.wait_for(50ms);
    }
  }

  std::string next() {
    auto e = events.recv_blocking(10s);
    if (!e) return "<none>";
    return std::visit(
        [](const auto& v) -> std::string {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, Connected>) return "connected";
          if constexpr (std::is_same_v<V, Disconnected>) return "disconnected: " + v.reason;
          if constexpr (std::is_same_v<V, DepthReceived>) return "depth";
          if constexpr (std::is_same_v<V, TradesReceived>) {
            std::string s = fmt::format("trades {} @{}:", v.stream.ticker_info().ticker.as_str(), v.update_time);
            for (const auto& t : v.trades) s += fmt::format(" {}", t.time);
            return s;
          }
          return "other";
        },
        *e);
  }
  // Waits until something sleeps on the clock with a deadline in [lo, hi)
  // from now, and moves the clock there.
  Clock::Duration advance_to_sleep(Clock::Duration lo, Clock::Duration hi) {
    auto start = clock.now();
    for (int i = 0; i < 2'000'000; ++i) {
      auto next = clock.next_deadline();
      if (next && *next >= start + lo && *next < start + hi) {
        clock.advance_to(*next);
        return *next - start;
      }
      std::this_thread::yield();
    }
    ADD_FAILURE() << "no sleep in range";
    return {};
  }
};

TEST(StreamTask, EmptyStreamListEndsAtOnce) {
  StreamFixture f({});
  EXPECT_EQ(f.next(), "disconnected: Empty stream payload");
  EXPECT_EQ(f.done.wait_for(10s), std::future_status::ready);
}

TEST(StreamTask, TradesAreFlushedOnTheTick) {
  StreamFixture f({trades_kind("BTCUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  peer->send_text("trade:BTCUSDT:1000");
  peer->send_text("trade:BTCUSDT:999");
  peer->send_text("trade:UNKNOWN:5");
  peer->send_text("mark:1");
  EXPECT_EQ(f.next(), "trades MARK @1:");
  ASSERT_TRUE(qv::testing::wait_for_deadline(f.clock, FakeClock::kStart + 33'333'000ns));
  f.clock.advance(33'333'000ns);
  EXPECT_EQ(f.next(), "trades BTCUSDT @990: 999 1000");
}

TEST(StreamTask, ParseFailureDeliversEarlierEventsThenReconnectsAfterBackoff) {
  StreamFixture f({trades_kind("BTCUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  peer->send_text("trade:BTCUSDT:2000");
  peer->send_text("mark:1");
  peer->send_text("bad");
  EXPECT_EQ(f.next(), "trades MARK @1:");
  // Trades parsed before the failure go out before the Disconnected.
  EXPECT_EQ(f.next(), "trades BTCUSDT @1980: 2000");
  EXPECT_EQ(f.next(), "disconnected: bad payload");
  f.advance_to_sleep(375ms, 625ms);
  EXPECT_EQ(f.next(), "connected");
  EXPECT_TRUE(f.server.accept(5s));
}

// Only the watchdog's own stop is a depth recovery: a venue failure whose text
// merely reads like one is an ordinary disconnect, neither logged as a
// recovery nor restarting the books.
TEST(StreamTask, DepthRecoveryIsTheWatchdogsStopNotAText) {
  qv::testing::LogCapture logs(log::Level::Warn);
  StreamFixture f({trades_kind("BTCUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  peer->send_text("fail:depth recovery: from the venue");
  EXPECT_EQ(f.next(), "disconnected: depth recovery: from the venue");
  for (const auto& r : logs.records()) EXPECT_NE(r.target, "book_transport") << r.text;
}

// The timing samples of the I/O task name the streams of connections with depth.
TEST(StreamTask, WireSampleTextNamesDepthConnections) {
  const StreamKind depth = depth_kind("AUSDT");
  const StreamKind trades = trades_kind("BUSDT");
  EXPECT_EQ(wire_sample_text({depth, trades}),
            fmt::format("[{}, {}]", depth.debug_string(), trades.debug_string()));
  EXPECT_EQ(wire_sample_text({trades}), std::nullopt);
  EXPECT_EQ(wire_sample_text({}), std::nullopt);
}

TEST(StreamTask, ConnectFailuresBackOffWithDoubling) {
  StreamFixture f({trades_kind("BTCUSDT")});
  f.server.reject_all(qv::testing::HttpResponse::text(503, "busy"));
  EXPECT_EQ(f.next(), "disconnected: Failed to connect to websocket: Stream: Invalid status code: 503");
  f.advance_to_sleep(375ms, 625ms);
  EXPECT_EQ(f.next(), "disconnected: Failed to connect to websocket: Stream: Invalid status code: 503");
  f.advance_to_sleep(750ms, 1250ms);
  EXPECT_EQ(f.next(), "disconnected: Failed to connect to websocket: Stream: Invalid status code: 503");
  f.server.reject_all(std::nullopt);
  f.advance_to_sleep(1500ms, 2500ms);
  EXPECT_EQ(f.next(), "connected");
}

TEST(StreamTask, AMessageWithoutDepthResetsTheBackoff) {
  enum class Delivery { Text, Ping, Nothing };
  struct Case {
    std::string name;
    std::vector<StreamKind> streams;
    Delivery delivery;
    Clock::Duration lo, hi;  // the wait after that connection
  } cases[] = {
      {"trades, text", {trades_kind("BTCUSDT")}, Delivery::Text, 375ms, 625ms},
      {"trades, ping", {trades_kind("BTCUSDT")}, Delivery::Ping, 375ms, 625ms},
      {"trades, nothing", {trades_kind("BTCUSDT")}, Delivery::Nothing, 1500ms, 2500ms},
      {"depth, text", {depth_kind("AUSDT")}, Delivery::Text, 1500ms, 2500ms},
  };
  for (auto& c : cases) {
    StreamFixture f(c.streams);
    // Two refused connects: the back-off grows to 2 s.
    f.server.reject_next(qv::testing::HttpResponse::text(503, "busy"));
    f.server.reject_next(qv::testing::HttpResponse::text(503, "busy"));
    EXPECT_EQ(f.next(), "disconnected: Failed to connect to websocket: Stream: Invalid status code: 503") << c.name;
    f.advance_to_sleep(375ms, 625ms);
    EXPECT_EQ(f.next(), "disconnected: Failed to connect to websocket: Stream: Invalid status code: 503") << c.name;
    f.advance_to_sleep(750ms, 1250ms);
    EXPECT_EQ(f.next(), "connected") << c.name;
    auto peer = f.server.accept(5s);
    ASSERT_TRUE(peer) << c.name;
    if (c.delivery == Delivery::Text) {
      peer->send_text("mark:1");
      EXPECT_EQ(f.next(), "trades MARK @1:") << c.name;
    } else if (c.delivery == Delivery::Ping) {
      peer->ping("p");
      ASSERT_TRUE(peer->next(qv::testing::WsEvent::Kind::Pong, 5s)) << c.name;
    }
    peer->close(1000, "bye");
    EXPECT_EQ(f.next(), R"(disconnected: Connection closed (code 1000, reason "bye"))") << c.name;
    f.advance_to_sleep(c.lo, c.hi);
    EXPECT_EQ(f.next(), "connected") << c.name;
  }
}

TEST(StreamTask, WatchdogStopKeepsFlushedTrades) {
  qv::testing::LogCapture logs(log::Level::Warn);
  StreamFixture f({depth_kind("AUSDT"), trades_kind("BUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  peer->send_text("trade:BUSDT:3000");
  peer->send_text("mark:1");
  EXPECT_EQ(f.next(), "trades MARK @1:");
  ASSERT_TRUE(qv::testing::wait_for_deadline(f.clock, FakeClock::kStart + 33'333'000ns));
  f.clock.advance(30s);
  EXPECT_EQ(f.next(), "trades BUSDT @2970: 3000");
  const std::string reason = fmt::format("depth recovery: initial complete depth timeout; stream={}; source_ms=0",
                                         depth_kind("AUSDT").debug_string());
  EXPECT_EQ(f.next(), "disconnected: " + reason);
  // The stop is logged with the back-off the reconnect starts from.
  auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "book_transport");
  EXPECT_EQ(records[0].level, log::Level::Warn);
  EXPECT_EQ(records[0].text, reason + "; reconnect_backoff_base_ms=500");
}

// The first batch with depth is traced at once, the next ones only after 5 s;
// the late tick is reported once and then starts again from 0.
TEST(StreamTask, DepthTransportTraceIsSampled) {
  qv::testing::LogCapture logs(log::Level::Info);
  StreamFixture f({depth_kind("AUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  // The tick is due at 33.333 ms; serve it 40 ms late.
  ASSERT_TRUE(qv::testing::wait_for_deadline(f.clock, FakeClock::kStart + 33'333'000ns));
  f.clock.advance(73'333'000ns);
  ASSERT_TRUE(qv::testing::wait_for_deadline(f.clock, f.clock.now() + 33'333'000ns));
  const auto wall = static_cast<std::uint64_t>(f.clock.unix_millis());
  peer->send_text(fmt::format("depth:{}", wall - 250));
  EXPECT_EQ(f.next(), "depth");
  peer->send_text(fmt::format("depth:{}", wall - 100));
  EXPECT_EQ(f.next(), "depth");
  // The trace is written after the batch went out: the next batch proves it done.
  peer->send_text("mark:1");
  EXPECT_EQ(f.next(), "trades MARK @1:");
  auto traces = [&] {
    std::vector<std::string> out;
    for (const auto& r : logs.records()) {
      if (r.target == "book_transport" && r.level == log::Level::Info) out.push_back(r.text);
    }
    return out;
  };
  auto lines = traces();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fmt::format("stage=adapter stream={} source_ms={} source_age_ms=250 raw_queue_ms=0 drained=0 "
                                  "reconcile_ms=0 event_send_wait_ms=0 tick_late_max_ms=40",
                                  depth_kind("AUSDT").debug_string(), wall - 250));
  // Five seconds on, the next batch with depth is traced again.
  f.clock.advance(5s);
  peer->send_text(fmt::format("depth:{}", wall + 5000));
  EXPECT_EQ(f.next(), "depth");
  peer->send_text("mark:2");
  EXPECT_EQ(f.next(), "trades MARK @2:");
  lines = traces();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].find(fmt::format("source_ms={} source_age_ms=0 ", wall + 5000)) != std::string::npos) << lines[1];
}

TEST(StreamTask, ServerCloseIsTheReason) {
  StreamFixture f({trades_kind("BTCUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  peer->close(1008, "policy violation");
  EXPECT_EQ(f.next(), R"(disconnected: Connection closed (code 1008, reason "policy violation"))");
}

TEST(StreamTask, ConsumerGoneEndsTheTask) {
  StreamFixture f({trades_kind("BTCUSDT")});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.server.accept(5s);
  ASSERT_TRUE(peer);
  { auto drop = std::move(f.events); }
  peer->send_text("mark:1");
  EXPECT_EQ(f.done.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace qv::market
