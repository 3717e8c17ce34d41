// The Binance stream tasks end to end: a loopback wss server scripts the
// combined-stream frames and a served request port answers depth snapshots.
// The tasks run on the real clock (their ticks and back-off sleeps pass by
// themselves); the tests wait for events with bounded timeouts.
#include "market/venues/binance/streams.hpp"

#include <gtest/gtest.h>

#include <future>

#include "base/runtime.hpp"
#include "market/venues/binance/stream_hooks.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"
#include "testing/ws_server.hpp"

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using qv::testing::WsServer;

TickerInfo info(std::string_view symbol, Exchange ex = Exchange::BinanceLinear) {
  return TickerInfo::make(Ticker(symbol, ex), 0.1f, 0.001f, {});
}

std::string describe(const StreamEvent& event) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Connected>) {
          return "connected";
        } else if constexpr (std::is_same_v<V, Disconnected>) {
          return "disconnected: " + v.reason;
        } else if constexpr (std::is_same_v<V, DepthReceived>) {
          return fmt::format("depth @{} id={} bids={} asks={}", v.source_ms, v.book->last_update_id, v.book->bids.size(),
                             v.book->asks.size());
        } else if constexpr (std::is_same_v<V, TradesReceived>) {
          std::string s = fmt::format("trades {} @{}:", v.stream.ticker_info().ticker.as_str(), v.update_time);
          for (const auto& t : v.trades) {
            s += fmt::format(" ({},{},{},{})", t.time, *t.agg_trade_id, t.price.to_f64(), t.qty.to_f64());
          }
          return s;
        } else if constexpr (std::is_same_v<V, KlineReceived>) {
          return fmt::format("kline {} {} buy={}", to_string(std::get<StreamKind::Kline>(v.stream.value).timeframe),
                             v.kline.time, v.kline.volume.buy().to_f64());
        } else if constexpr (std::is_same_v<V, MarkPriceReceived>) {
          return fmt::format("mark {} {}", v.ticker.as_str(), v.mark_price);
        } else {
          return "other";
        }
      },
      event);
}

struct Loopback {
  qv::testing::TempDir dir;
  qv::testing::TestCa ca{dir.path()};
  WsServer server{WsServer::Options{ca.issue()}};
  Runtime runtime{RuntimeOptions{.name = "bn-test", .worker_threads = 1, .blocking_threads = 0}};
  StreamContext ctx;
  Receiver<StreamEvent> events;

  Loopback() {
    net::add_trusted_root_for_tests(ca.cert_pem());
    ctx = StreamContext{&runtime, &system_clock(),
                        StreamEndpoints{"127.0.0.1", "127.0.0.1", "127.0.0.1", "wss", server.port()}};
  }
  // The task is brought to a rest first: with the server gone it reports
  // Disconnected and waits out its back-off, with no I/O task left, when the
  // runtime stops.
  ~Loopback() {
    server.stop();
    if (events) {
      for (int i = 0; i < 100; ++i) {
        auto e = events.recv_blocking(10s);
        if (!e || std::holds_alternative<Disconnected>(*e)) break;
      }
    }
    { auto drop = std::move(events); }
    runtime.stop();
  }

  std::string next() {
    auto e = events.recv_blocking(10s);
    return e ? describe(*e) : "<none>";
  }
  // The first depth event whose book reached `id` (a diff may be applied
  // live, in its own event, when the snapshot's tick comes before it).
  std::string next_depth(std::uint64_t id) {
    std::string e;
    for (int i = 0; i < 10; ++i) {
      e = next();
      if (!e.starts_with("depth") || e.find(fmt::format("id={} ", id)) != std::string::npos) break;
    }
    return e;
  }
  std::shared_ptr<qv::testing::WsPeer> accept(std::string_view target) {
    auto peer = server.accept(10s);
    EXPECT_TRUE(peer);
    if (peer) EXPECT_EQ(peer->request().target, target);
    return peer;
  }
};

std::string trade(std::string_view stream_symbol, std::uint64_t a, std::uint64_t t, std::string_view p,
                  std::string_view q) {
  return fmt::format(R"({{"stream":"{}@aggTrade","data":{{"e":"aggTrade","a":{},"T":{},"p":"{}","q":"{}","m":true}}}})",
                     stream_symbol, a, t, p, q);
}

TEST(BinanceStreamTasks, EmptySubscriptionEndsAtOnce) {
  Loopback f;
  f.events = subscribe_trades(f.ctx, {}, MarketKind::Spot, std::nullopt);
  EXPECT_EQ(f.next(), "disconnected: Empty stream payload");
  EXPECT_EQ(f.next(), "<none>");
}

TEST(BinanceStreamTasks, TradesAreSortedAndFlushedBeforeTheDisconnect) {
  Loopback f;
  qv::testing::LogCapture logs(log::Level::Warn);
  f.events = subscribe_trades(f.ctx, {info("BTCUSDT"), info("ETHUSDT")}, MarketKind::LinearPerps, std::nullopt);
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.accept("/market/stream?streams=btcusdt@aggTrade/ethusdt@aggTrade");
  ASSERT_TRUE(peer);
  peer->send_text(trade("btcusdt", 7, 1000, "100.04", "2"));
  peer->send_text(trade("btcusdt", 5, 990, "nan", "1"));
  peer->send_text(trade("btcusdt", 6, 1000, "100", "0.5"));
  peer->send_text(trade("xrpusdt", 1, 1000, "1", "1"));
  peer->send_text(trade("xrpusdt", 2, 1000, "1", "1"));
  peer->send_text(R"({"stream":"btcusdt@depth@100ms","data":{"E":1,"T":1,"U":1,"u":1,"pu":0,"b":[],"a":[]}})");
  peer->send_text("{");
  peer->close(1000, "bye");
  // Whatever the ticks flushed, every trade of BTCUSDT reaches the consumer
  // before the Disconnected: prices on the 0.1 tick (NaN gives 0).
  std::vector<std::string> trades;
  std::string e;
  while ((e = f.next()).starts_with("trades BTCUSDT")) trades.push_back(e.substr(e.find(':') + 1));
  EXPECT_EQ(e, R"(disconnected: Connection closed (code 1000, reason "bye"))");
  std::string all;
  for (const auto& t : trades) all += t;
  EXPECT_NE(all.find("(990,5,0,1)"), std::string::npos) << all;
  EXPECT_NE(all.find("(1000,6,100,0.5)"), std::string::npos) << all;
  EXPECT_NE(all.find("(1000,7,100,2)"), std::string::npos) << all;
  int warnings = 0;
  for (const auto& r : logs.records()) warnings += r.text == "ignoring Binance trade for unknown ticker: XRPUSDT";
  EXPECT_EQ(warnings, 1);
  // The task reconnects after its back-off.
  EXPECT_EQ(f.next(), "connected");
}

std::string kline(std::string_view symbol, std::string_view interval, std::uint64_t t, std::string_view buy) {
  return fmt::format(
      R"({{"stream":"{}@kline_{}","data":{{"e":"kline","s":"{}","k":{{"t":{},"o":"1","h":"1","l":"1","c":"1","v":"9","V":"{}","i":"{}"}}}}}})",
      symbol, interval, symbol, t, buy, interval);
}

TEST(BinanceStreamTasks, KlineBucketsThenUnknownTickerReconnects) {
  Loopback f;
  f.events = subscribe_klines(f.ctx, {{info("BTCUSDT", Exchange::BinanceSpot), Timeframe::S15},
                                      {info("BTCUSDT", Exchange::BinanceSpot), Timeframe::M1}},
                              MarketKind::Spot, std::nullopt);
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.accept("/stream?streams=btcusdt@kline_1s/btcusdt@kline_1m");
  ASSERT_TRUE(peer);
  peer->send_text(kline("BTCUSDT", "1s", 1'700'000'010'000, "1"));
  peer->send_text(kline("BTCUSDT", "1s", 1'700'000'011'000, "2"));
  peer->send_text(kline("BTCUSDT", "1s", 1'700'000'025'000, "4"));
  peer->send_text(kline("BTCUSDT", "1m", 1'700'000'040'000, "8"));
  peer->send_text(kline("ETHUSDT", "1m", 1'700'000'040'000, "8"));
  peer->send_text(kline("BTCUSDT", "1m", 1'700'000'100'000, "8"));
  EXPECT_EQ(f.next(), "kline S15 1700000010000 buy=1");
  EXPECT_EQ(f.next(), "kline S15 1700000010000 buy=3");
  EXPECT_EQ(f.next(), "kline S15 1700000025000 buy=4");
  EXPECT_EQ(f.next(), "kline M1 1700000040000 buy=8");
  // The events before the failing payload went out; the rest of the
  // connection is dropped.
  EXPECT_EQ(f.next(), "disconnected: Received kline for unknown ticker");
  EXPECT_EQ(f.next(), "connected");
  // The partial bars survive the reconnect: the bucket keeps growing.
  auto again = f.accept("/stream?streams=btcusdt@kline_1s/btcusdt@kline_1m");
  ASSERT_TRUE(again);
  again->send_text(kline("BTCUSDT", "1s", 1'700'000'026'000, "1"));
  EXPECT_EQ(f.next(), "kline S15 1700000025000 buy=5");
}

// Mark-price hooks that tell when the task has let go of them.
class WatchedMarkPriceHooks : public MarkPriceHooks {
 public:
  WatchedMarkPriceHooks(CombinedStreamConnector c, const std::vector<TickerInfo>& items, std::promise<void>* gone)
      : MarkPriceHooks(std::move(c), items), gone_(gone) {}
  ~WatchedMarkPriceHooks() override { gone_->set_value(); }

 private:
  std::promise<void>* gone_;
};

TEST(BinanceStreamTasks, MarkPriceFailureReconnectsAndAGoneConsumerEndsTheTask) {
  Loopback f;
  std::promise<void> gone;
  auto ended = gone.get_future();
  auto items = std::vector<TickerInfo>{info("BTCUSDT")};
  auto hooks = std::make_unique<WatchedMarkPriceHooks>(
      CombinedStreamConnector{&system_clock(), f.ctx.endpoints, mark_price_topic(items[0].ticker), std::nullopt,
                              MarketKind::LinearPerps, StreamPath::Market},
      items, &gone);
  auto kinds = std::make_shared<const std::vector<StreamKind>>(1, StreamKind{StreamKind::MarkPrice{items[0]}});
  f.events = spawn_stream_task(f.runtime, system_clock(), "mark", std::move(hooks),
                               StreamSettings{net::Heartbeat{net::Heartbeat::Kind::Ping, "qz"}, kinds, std::nullopt});
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.accept("/market/stream?streams=btcusdt@markPrice@1s");
  ASSERT_TRUE(peer);
  const char* mark = R"({"stream":"btcusdt@markPrice@1s","data":{"E":1,"s":"BTCUSDT","p":"2.5","i":"2","r":"0","T":3}})";
  peer->send_text(mark);
  peer->send_text(R"({"stream":"btcusdt@markPrice@1s"})");
  EXPECT_EQ(f.next(), "mark BTCUSDT 2.5");
  EXPECT_EQ(f.next(), "disconnected: missing field `E` at line 1 column 33");
  EXPECT_EQ(f.next(), "connected");
  auto second = f.accept("/market/stream?streams=btcusdt@markPrice@1s");
  ASSERT_TRUE(second);
  { auto drop = std::move(f.events); }
  second->send_text(mark);
  // The task ends at its next send, its I/O task with it.
  EXPECT_EQ(ended.wait_for(10s), std::future_status::ready);
  bool closed = false;
  for (int i = 0; i < 10 && !closed; ++i) {
    auto e = second->next(10s);
    closed = !e || e->kind == qv::testing::WsEvent::Kind::Close || e->kind == qv::testing::WsEvent::Kind::Error;
  }
  EXPECT_TRUE(closed);
}

std::string depth(std::uint64_t first, std::uint64_t final, std::uint64_t time) {
  return fmt::format(
      R"({{"stream":"btcusdt@depth@100ms","data":{{"e":"depthUpdate","E":{},"s":"BTCUSDT","U":{},"u":{},"b":[["{}","1"]],"a":[["200","1"]]}}}})",
      time, first, final, 100 + final);
}

struct SnapshotServer {
  rest::PortReceivers port_end;
  rest::RequestPort port;
  SnapshotServer() : SnapshotServer(rest::RequestPort::create()) {}
  explicit SnapshotServer(std::pair<rest::RequestPort, rest::PortReceivers> p)
      : port_end(std::move(p.second)), port(std::move(p.first)) {}
  std::optional<rest::FetchDepthSnapshot> next() {
    auto item = port_end.priority.recv_blocking(10s);
    if (!item) return std::nullopt;
    return std::move(std::get<rest::FetchDepthSnapshot>(*item));
  }
};

TEST(BinanceStreamTasks, DepthSynchronisesAndEachConnectionStartsANewBook) {
  Loopback f;
  SnapshotServer snapshots;
  f.events = subscribe_depth(f.ctx, snapshots.port, info("BTCUSDT", Exchange::BinanceSpot), StreamTicksize::client(),
                             PushFrequency::server_default(), std::nullopt);
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.accept("/stream?streams=btcusdt@depth@100ms");
  ASSERT_TRUE(peer);
  auto request = snapshots.next();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->ticker, Ticker("BTCUSDT", Exchange::BinanceSpot));
  peer->send_text(depth(90, 95, 5));
  peer->send_text(depth(96, 101, 6));
  peer->send_text(depth(102, 105, 7));
  peer->send_text("not json");
  // The diffs wait in the bridge until the snapshot is in; a tick then
  // replays them. The frame that is no JSON costs nothing.
  (void)request->reply.send(rest::DepthSnapshot{100, 1000, {{99, 1}}, {{201, 1}}});
  EXPECT_EQ(f.next_depth(105), "depth @7 id=105 bids=3 asks=2");
  peer->send_text(depth(106, 106, 8));
  EXPECT_EQ(f.next(), "depth @8 id=106 bids=4 asks=2");

  peer->drop();
  EXPECT_EQ(f.next().substr(0, 13), "disconnected:");
  EXPECT_EQ(f.next(), "connected");
  auto again = f.accept("/stream?streams=btcusdt@depth@100ms");
  ASSERT_TRUE(again);
  auto second_request = snapshots.next();
  ASSERT_TRUE(second_request) << "a new bridge asks for a new snapshot at once";
  again->send_text(depth(301, 302, 9));
  (void)second_request->reply.send(rest::DepthSnapshot{300, 3000, {{98, 1}}, {{202, 1}}});
  EXPECT_EQ(f.next_depth(302), "depth @9 id=302 bids=2 asks=2") << "a new book, not the old one updated";
}

TEST(BinanceStreamTasks, DepthBufferOverflowReopensTheConnection) {
  Loopback f;
  SnapshotServer snapshots;
  f.events = subscribe_depth(f.ctx, snapshots.port, info("BTCUSDT"), StreamTicksize::client(),
                             PushFrequency::custom(Timeframe::MS500), std::nullopt);
  EXPECT_EQ(f.next(), "connected");
  auto peer = f.accept("/public/stream?streams=btcusdt@depth@500ms");
  ASSERT_TRUE(peer);
  auto request = snapshots.next();  // never answered
  ASSERT_TRUE(request);
  for (std::uint64_t i = 1; i <= 2049; ++i) {
    peer->send_text(fmt::format(
        R"({{"stream":"btcusdt@depth@500ms","data":{{"T":{0},"U":{0},"u":{0},"pu":{1},"b":[],"a":[]}}}})", i, i - 1));
  }
  EXPECT_EQ(f.next(),
            "disconnected: Binance depth snapshot bridge buffer reached 2048 events for BTCUSDT; reconnecting to open a "
            "fresh diff window");
  EXPECT_EQ(f.next(), "connected");
  EXPECT_TRUE(f.accept("/public/stream?streams=btcusdt@depth@500ms"));
}

}  // namespace
}  // namespace qv::market::binance
