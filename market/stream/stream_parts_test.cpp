// The plain parts of the stream engine: back-off, coalescing, the depth
// watchdog, trade buffers and the venue settings.
#include <gtest/gtest.h>

#include "market/stream/backoff.hpp"
#include "market/stream/depth_watchdog.hpp"
#include "market/stream/event_batch.hpp"
#include "market/stream/stream_settings.hpp"
#include "market/stream/trade_buffers.hpp"
#include "market/stream/unavailable_venue_stream.hpp"
#include "testing/log_capture.hpp"

namespace qv::market {
namespace {

using namespace std::chrono_literals;

TickerInfo info(std::string_view symbol, Exchange ex = Exchange::BinanceLinear,
                std::optional<float> contract = std::nullopt) {
  return TickerInfo::make(Ticker(symbol, ex), 0.01f, 0.001f, contract);
}
StreamKind depth(std::string_view symbol) {
  return StreamKind{StreamKind::Depth{info(symbol), StreamTicksize::client(), PushFrequency::server_default()}};
}
StreamEvent depth_event(std::string_view symbol, bool complete = true, std::uint64_t source_ms = 0) {
  auto book = std::make_shared<DepthBook>();
  book->bids.emplace(Price{1}, Qty{1});
  if (complete) book->asks.emplace(Price{2}, Qty{1});
  return DepthReceived{depth(symbol), book, source_ms};
}
StreamEvent trades_event(std::string_view symbol) { return TradesReceived{StreamKind{StreamKind::Trades{info(symbol)}}, {}, 0}; }

std::string shape(const std::vector<StreamEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    if (const auto* d = std::get_if<DepthReceived>(&e)) {
      out += fmt::format("D{}@{} ", d->stream.ticker_info().ticker.as_str(), d->source_ms);
    } else if (std::holds_alternative<TradesReceived>(e)) {
      out += "T ";
    }
  }
  return out;
}

TEST(Backoff, DoublesToThirtySeconds) {
  Backoff b = kInitialBackoff;
  std::vector<Backoff> seen;
  for (int i = 0; i < 7; ++i) {
    next_reconnect_backoff(b);
    seen.push_back(b);
  }
  EXPECT_EQ(seen, (std::vector<Backoff>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));
}

TEST(Backoff, JitterRange) {
  EXPECT_EQ(jittered_backoff(500ms, 0), 375ms);
  EXPECT_LT(jittered_backoff(500ms, 0xFFFFFFFFu), 625ms);
  EXPECT_GT(jittered_backoff(500ms, 0xFFFFFFFFu), 624ms);
  EXPECT_EQ(jittered_backoff(30s, 0xFFFFFFFFu), 30s);
  EXPECT_EQ(jittered_backoff(30s, 0), 22500ms);
  for (int i = 0; i < 200; ++i) {
    auto d = jittered_backoff(500ms);
    EXPECT_GE(d, 375ms);
    EXPECT_LT(d, 625ms);
  }
}

TEST(EventBatch, CoalescesTheSameStreamAnywhere) {
  EventBatch a;
  a.push_coalesced({depth_event("AUSDT", true, 1), depth_event("BUSDT", true, 1)});
  a.push_coalesced({depth_event("AUSDT", true, 2)});
  EXPECT_EQ(shape(a.events), "DBUSDT@1 DAUSDT@2 ");

  EventBatch b;
  b.push_coalesced({depth_event("AUSDT", true, 1), trades_event("AUSDT"), depth_event("BUSDT", true, 1)});
  b.push_coalesced({depth_event("AUSDT", true, 2)});
  EXPECT_EQ(shape(b.events), "T DBUSDT@1 DAUSDT@2 ");
}

TEST(DepthWatchdog, InitialTimeoutGapAndStaleness) {
  Clock::Instant t0{std::chrono::hours(1)};
  const std::int64_t wall = 1'700'000'000'000;
  std::vector<StreamKind> streams{StreamKind{StreamKind::Trades{info("XUSDT")}}};
  DepthWatchdog none(streams, t0);
  none.observe({}, t0 + 100s, wall);
  EXPECT_FALSE(none.check(t0 + 100s));
  EXPECT_FALSE(none.healthy_since());

  streams = {depth("AUSDT"), depth("BUSDT")};
  DepthWatchdog w(streams, t0);
  w.observe({depth_event("AUSDT", false), depth_event("BUSDT", false)}, t0 + 29s, wall);
  EXPECT_FALSE(w.check(t0 + 29s + 999ms));
  EXPECT_EQ(w.check(t0 + 30s),
            (StreamStop{StreamStop::Kind::DepthRecovery,
                        fmt::format("depth recovery: initial complete depth timeout; stream={}; source_ms=0",
                                    streams[0].debug_string())}));

  // Only B unhealthy: B is named.
  w.observe({depth_event("AUSDT", true, wall)}, t0 + 30s, wall);
  EXPECT_NE(w.check(t0 + 30s)->text.find(streams[1].debug_string()), std::string::npos);

  // 3500 ms old is fresh, 3501 stale; stale for 3 s stops.
  DepthWatchdog s({depth("AUSDT")}, t0);
  s.observe({depth_event("AUSDT", true, wall - 3500)}, t0 + 1s, wall);
  EXPECT_TRUE(s.healthy_since());
  s.observe({depth_event("AUSDT", true, wall - 3501)}, t0 + 2s, wall);
  EXPECT_FALSE(s.healthy_since());
  EXPECT_FALSE(s.check(t0 + 4900ms));
  EXPECT_EQ(s.check(t0 + 5s),
            (StreamStop{StreamStop::Kind::DepthRecovery,
                        fmt::format("depth recovery: depth source age exceeds 3.5s for 3s; stream={}; source_ms={}",
                                    depth("AUSDT").debug_string(), wall - 3501)}));
  // A fresh book clears the mark; the gap rule then applies after 8 s.
  s.observe({depth_event("AUSDT", true, wall + 5000)}, t0 + 5s, wall);
  EXPECT_FALSE(s.check(t0 + 12s));
  EXPECT_NE(s.check(t0 + 13s)->text.find("no complete depth update for 8s"), std::string::npos);
  EXPECT_FALSE(s.healthy_for_backoff_reset(t0 + 34s, wall));
  s.observe({}, t0 + 35s, wall);
  EXPECT_TRUE(s.healthy_for_backoff_reset(t0 + 35s, wall));
}

TEST(TradeBuffers, FlushSortsRoundsAndWaitsForTickerInfo) {
  TradeBuffers buffers;
  TickerInfoMap infos;
  Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  buffers.push(btc, Trade{7, 1000, {}, {}, false});
  buffers.push(Ticker::with_display("BTCUSDT", Exchange::BinanceLinear, "BTC"), Trade{std::nullopt, 999, {}, {}, false});
  buffers.push(btc, Trade{5, 1000, {}, {}, false});
  EXPECT_TRUE(flush_trade_buffers(buffers, infos).empty());
  EXPECT_EQ(buffers.buffered(btc), 3u);

  infos.insert(info("BTCUSDT"), size_conversion(info("BTCUSDT")));
  auto events = flush_trade_buffers(buffers, infos);
  ASSERT_EQ(events.size(), 1u);
  const auto& t = std::get<TradesReceived>(events[0]);
  ASSERT_EQ(t.trades.size(), 3u);
  EXPECT_EQ(t.trades[0].time, 999u);
  EXPECT_EQ(t.trades[1].agg_trade_id, 5u);
  EXPECT_EQ(t.trades[2].agg_trade_id, 7u);
  EXPECT_EQ(t.update_time, 990u);
  EXPECT_TRUE(flush_trade_buffers(buffers, infos).empty());

  buffers.push(btc, Trade{std::nullopt, 1'700'000'000'032, {}, {}, false});
  EXPECT_EQ(std::get<TradesReceived>(flush_trade_buffers(buffers, infos)[0]).update_time, 1'700'000'000'028u);
}

TEST(TradeBuffers, UnknownTickerIsCappedWithOneWarning) {
  qv::testing::LogCapture logs;
  TradeBuffers buffers;
  TickerInfoMap infos;
  Ticker eth("ETHUSDT", Exchange::BinanceLinear);
  for (std::uint64_t i = 0; i < TradeBuffers::kUnknownTickerCap + 10; ++i) buffers.push(eth, Trade{i, i, {}, {}, false});
  EXPECT_TRUE(flush_trade_buffers(buffers, infos).empty());
  EXPECT_EQ(buffers.buffered(eth), TradeBuffers::kUnknownTickerCap);
  for (int i = 0; i < 20; ++i) buffers.push(eth, Trade{std::nullopt, 1u << 30, {}, {}, false});
  flush_trade_buffers(buffers, infos);
  int warnings = 0;
  for (const auto& r : logs.records()) warnings += r.text.find("ETHUSDT") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  infos.insert(info("ETHUSDT"), {});
  auto kept = std::get<TradesReceived>(flush_trade_buffers(buffers, infos)[0]).trades;
  EXPECT_EQ(kept.front().time, 30u);  // the oldest went
}

TEST(StreamSettings, VenueTablesAndConversions) {
  auto lighter = venue_stream_settings(Venue::Lighter, nullptr);
  EXPECT_EQ(lighter.heartbeat.payload, R"({"type":"ping"})");
  ASSERT_TRUE(lighter.text_ping);
  EXPECT_EQ(lighter.text_ping->reply, R"({"type":"pong"})");
  auto binance = venue_stream_settings(Venue::Binance, nullptr);
  EXPECT_EQ(binance.heartbeat.kind, net::Heartbeat::Kind::Ping);
  EXPECT_EQ(binance.heartbeat.payload, "fs");
  EXPECT_EQ(venue_stream_settings(Venue::Okex, nullptr).heartbeat.payload, "ping");
  EXPECT_EQ(venue_stream_settings(Venue::Bybit, nullptr).heartbeat.payload, R"({"op":"ping"})");
  EXPECT_EQ(venue_stream_settings(Venue::Hyperliquid, nullptr).heartbeat.payload, R"({"method":"ping"})");

  EXPECT_EQ(size_conversion(info("BTC-USD-SWAP", Exchange::OkexInverse)), (SizeConversion{1.0, 2, 0}));
  EXPECT_EQ(size_conversion(info("BTCUSDT", Exchange::BinanceSpot)), (SizeConversion{std::nullopt, 0, 0}));
  EXPECT_EQ(size_conversion(info("BTCUSDT", Exchange::BinanceLinear, 0.01f)).multiplier, 0.01);
  EXPECT_EQ(okx_depth_size_mode(Exchange::MexcInverse), 2);
  EXPECT_EQ(okx_depth_size_mode(Exchange::BitgetTradFi), 0);
  EXPECT_EQ(okx_depth_subscription(Ticker("BTC-USDT", Exchange::OkexSpot)),
            R"({"args":[{"channel":"books","instId":"BTC-USDT"}],"op":"subscribe"})");
}

TEST(UnavailableVenueStream, OneDisconnectedThenTheEnd) {
  struct Case {
    Exchange exchange;
    std::string reason;
  } cases[] = {
      {Exchange::MexcSpot, "Adapter unavailable for MEXC"},
      {Exchange::BitgetTradFi, "Adapter unavailable for Bitget CFD"},
      {Exchange::OkexInverse, "Adapter unavailable for OKX"},
      {Exchange::BinanceLinear, "Adapter unavailable for Binance"},
  };
  for (const auto& c : cases) {
    auto streams = std::make_shared<const std::vector<StreamKind>>(
        std::vector<StreamKind>{depth("AUSDT"), StreamKind{StreamKind::Trades{info("BUSDT")}}});
    auto rx = unavailable_venue_stream(c.exchange, streams);
    auto first = rx.try_recv();
    ASSERT_TRUE(first) << c.reason;
    const auto* lost = std::get_if<Disconnected>(&*first);
    ASSERT_TRUE(lost) << c.reason;
    EXPECT_EQ(lost->reason, c.reason);
    EXPECT_EQ(lost->streams, streams);  // the subscription's own list, shared
    for (int i = 0; i < 2; ++i) {
      auto after = rx.try_recv();
      ASSERT_FALSE(after);
      EXPECT_EQ(after.error(), TryRecvError::Closed);
    }
  }
}

}  // namespace
}  // namespace qv::market
