// The parts of the Binance streams that need no connection: URLs and topics, the
// parse hooks of klines, mark prices, liquidations and mini tickers, and the
// depth task's push interval and cadence fallback on a fake clock.
#include "market/venues/binance/stream_hooks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "market/venues/binance/rest.hpp"
#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;
using qv::testing::LogCapture;

TickerInfo info(std::string_view symbol, Exchange ex = Exchange::BinanceLinear, std::optional<float> contract = {}) {
  return TickerInfo::make(Ticker(symbol, ex), 0.1f, 0.001f, contract);
}

CombinedStreamConnector connector(MarketKind market) {
  return CombinedStreamConnector{&system_clock(), {}, "", std::nullopt, market, StreamPath::Market};
}

TEST(BinanceStreams, UrlsAndTopics) {
  StreamEndpoints e;
  EXPECT_EQ(combined_stream_target(e, MarketKind::Spot, StreamPath::Public, "btcusdt@depth@100ms").url,
            "wss://stream.binance.com:9443/stream?streams=btcusdt@depth@100ms");
  EXPECT_EQ(combined_stream_target(e, MarketKind::LinearPerps, StreamPath::Public, "a").url,
            "wss://fstream.binance.com/public/stream?streams=a");
  EXPECT_EQ(combined_stream_target(e, MarketKind::LinearPerps, StreamPath::Market, "a").url,
            "wss://fstream.binance.com/market/stream?streams=a");
  auto coinm = combined_stream_target(e, MarketKind::InversePerps, StreamPath::Market, "a");
  EXPECT_EQ(coinm.url, "wss://dstream.binance.com/market/stream?streams=a");
  EXPECT_EQ(coinm.host, "dstream.binance.com");
  StreamEndpoints local{"127.0.0.1", "127.0.0.1", "127.0.0.1", "wss", 4321};
  EXPECT_EQ(combined_stream_target(local, MarketKind::Spot, StreamPath::Market, "a").url,
            "wss://127.0.0.1:4321/stream?streams=a");
  EXPECT_EQ(combined_stream_target(local, MarketKind::LinearPerps, StreamPath::Public, "a").url,
            "wss://127.0.0.1:4321/public/stream?streams=a");

  Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  EXPECT_EQ(mark_price_topic(btc), "btcusdt@markPrice@1s");
  EXPECT_EQ(liquidation_topic(btc), "btcusdt@forceOrder");
  EXPECT_EQ(trade_topic(btc), "btcusdt@aggTrade");
  EXPECT_EQ(depth_topic(btc, 500), "btcusdt@depth@500ms");
  EXPECT_EQ(kline_topic(btc, Timeframe::S15), "btcusdt@kline_1s");
  EXPECT_EQ(kline_topic(btc, Timeframe::H8), "btcusdt@kline_8h");
  EXPECT_EQ(kline_topic(btc, Timeframe::MS1000), "btcusdt@kline_1s");
  // Full Unicode lower-casing, but ASCII only for the mini ticker.
  Ticker accented("ÀBC", Exchange::BinanceSpot);
  EXPECT_EQ(trade_topic(accented), "àbc@aggTrade");
  EXPECT_EQ(mini_ticker_topic(accented), "Àbc@miniTicker");
}

TEST(BinanceStreams, SizeConversionAndAdaptiveSwitch) {
  EXPECT_EQ(trade_size_conversion(info("BTCUSD_PERP", Exchange::BinanceInverse), MarketKind::InversePerps),
            (SizeConversion{1.0, 2, static_cast<std::uint8_t>(SizeUnit::Contracts)}));
  EXPECT_EQ(trade_size_conversion(info("BTCUSDT", Exchange::BinanceSpot), MarketKind::Spot), (SizeConversion{std::nullopt, 0, 0}));
  for (auto [value, on] : {std::pair{"1", true}, {"true", false}, {"01", false}, {"1 ", false}, {"", false}}) {
    EXPECT_EQ(adaptive_depth_switch(std::string(value)), on) << '"' << value << '"';
  }
  EXPECT_FALSE(adaptive_depth_switch(std::nullopt));
}

std::string kline_frame(std::string_view symbol, std::string_view interval, std::uint64_t t, std::string_view o,
                        std::string_view h, std::string_view l, std::string_view c, std::string_view v,
                        std::string_view buy) {
  return fmt::format(
      R"({{"stream":"x@kline_{1}","data":{{"e":"kline","s":"{0}","k":{{"t":{2},"o":"{3}","h":"{4}","l":"{5}","c":"{6}","v":"{7}","V":"{8}","i":"{1}"}}}}}})",
      symbol, interval, t, o, h, l, c, v, buy);
}

std::string bar_text(const StreamEvent& e) {
  const auto& k = std::get<KlineReceived>(e);
  const auto& kind = std::get<StreamKind::Kline>(k.stream.value);
  return fmt::format("{} {} o={} h={} l={} c={} buy={} sell={}", to_string(kind.timeframe), k.kline.time,
                     k.kline.open.to_f64(), k.kline.high.to_f64(), k.kline.low.to_f64(), k.kline.close.to_f64(),
                     k.kline.volume.buy().to_f64(), k.kline.volume.sell().to_f64());
}

std::vector<std::string> parse_bars(KlineHooks& hooks, const std::string& frame) {
  auto events = hooks.parse(frame);
  EXPECT_TRUE(events) << events.error();
  std::vector<std::string> out;
  if (events) {
    for (const auto& e : *events) out.push_back(bar_text(e));
  }
  return out;
}

TEST(KlineHooks, SecondBarsFoldIntoTheirBucket) {
  KlineHooks hooks(connector(MarketKind::Spot),
                   {{info("BTCUSDT", Exchange::BinanceSpot), Timeframe::S15}, {info("BTCUSDT", Exchange::BinanceSpot), Timeframe::M1}});
  using V = std::vector<std::string>;
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "1s", 1'700'000'010'000, "10", "12", "9", "11", "3", "1")),
            V{"S15 1700000010000 o=10 h=12 l=9 c=11 buy=1 sell=2"});
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "1s", 1'700'000'011'000, "11", "13", "10", "12.5", "2", "2")),
            V{"S15 1700000010000 o=10 h=13 l=9 c=12.5 buy=3 sell=2"});
  // The same second again (after a reconnect, say) replaces its contribution.
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "1s", 1'700'000'011'000, "11", "13", "10", "12", "4", "3")),
            V{"S15 1700000010000 o=10 h=13 l=9 c=12 buy=4 sell=3"});
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "1s", 1'700'000'025'000, "20", "21", "19", "20.5", "1", "0.5")),
            V{"S15 1700000025000 o=20 h=21 l=19 c=20.5 buy=0.5 sell=0.5"});
  // Other timeframes pass as read, prices on the tick, sell = v - V.
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "1m", 1'700'000'040'123, "1.04", "1.06", "1", "1.05", "5", "2")),
            V{"M1 1700000040123 o=1 h=1.1 l=1 c=1.1 buy=2 sell=3"});
  EXPECT_EQ(parse_bars(hooks, kline_frame("BTCUSDT", "5m", 1, "1", "1", "1", "1", "1", "1")), V{}) << "unknown interval";
  EXPECT_EQ(parse_bars(hooks, R"({"stream":"btcusdt@aggTrade","data":{"a":1,"T":2,"p":"1","q":"1","m":true}})"), V{});
  EXPECT_EQ(parse_bars(hooks, "garbage"), V{});

  LogCapture logs(log::Level::Error);
  auto unknown = hooks.parse(kline_frame("ETHUSDT", "1m", 1, "1", "1", "1", "1", "1", "1"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Received kline for unknown ticker");
  EXPECT_TRUE(logs.contains("Ticker info not found for ticker: ETHUSDT"));
}

TEST(KlineHooks, EverySecondTimeframeAndContracts) {
  // S5 and S30 of one subscription both get their bars.
  KlineHooks seconds(connector(MarketKind::LinearPerps), {{info("BTCUSDT"), Timeframe::S5}, {info("BTCUSDT"), Timeframe::S30}});
  EXPECT_EQ(parse_bars(seconds, kline_frame("BTCUSDT", "1s", 1'700'000'013'000, "1", "1", "1", "1", "2", "1")),
            (std::vector<std::string>{"S5 1700000010000 o=1 h=1 l=1 c=1 buy=1 sell=1",
                                      "S30 1700000010000 o=1 h=1 l=1 c=1 buy=1 sell=1"}));
  // COIN-M: volumes in contracts times the multiplier, whatever the close.
  KlineHooks coinm(connector(MarketKind::InversePerps), {{info("BTCUSD_PERP", Exchange::BinanceInverse, 100.0f), Timeframe::M1}});
  EXPECT_EQ(parse_bars(coinm, kline_frame("BTCUSD_PERP", "1m", 60'000, "30000", "30000", "30000", "30000", "5", "2")),
            (std::vector<std::string>{"M1 60000 o=30000 h=30000 l=30000 c=30000 buy=200 sell=300"}));
}

TEST(ParseHooks, MarkPriceLiquidationMiniTicker) {
  MarkPriceHooks mark(connector(MarketKind::LinearPerps), {info("BTCUSDT")});
  const char* mark_payload =
      R"({"stream":"btcusdt@markPrice@1s","data":{"e":"markPriceUpdate","E":5,"s":"BTCUSDT","p":"1.5","i":"1.4","r":"0.0001","T":9}})";
  auto events = mark.parse(mark_payload);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  const auto& m = std::get<MarkPriceReceived>((*events)[0]);
  EXPECT_EQ(m.ticker, Ticker("BTCUSDT", Exchange::BinanceLinear));
  EXPECT_EQ(std::tie(m.time_ms, m.mark_price, m.index_price, m.funding_rate, m.next_funding_time),
            std::tuple(5u, 1.5, 1.4, 0.0001, 9u));
  EXPECT_TRUE(mark.parse(R"({"E":5,"s":"btcusdt","p":"1","i":"1","r":"1","T":9})")->empty()) << "case matters";
  MarkPriceHooks spot_mark(connector(MarketKind::Spot), {info("BTCUSDT")});
  EXPECT_TRUE(spot_mark.parse(mark_payload)->empty()) << "a BinanceSpot ticker is not subscribed";
  EXPECT_EQ(mark.parse(R"({"foo":1})").error(), "missing field `E` at line 1 column 9");

  LiquidationHooks liq(connector(MarketKind::LinearPerps), {info("BTCUSDT")});
  auto liquidation = [&](std::string_view z, std::string_view l, std::string_view ap, std::string_view side) {
    auto r = liq.parse(fmt::format(
        R"({{"stream":"btcusdt@forceOrder","data":{{"e":"forceOrder","E":1,"o":{{"s":"BTCUSDT","S":"{}","p":"42000","ap":"{}","l":"{}","z":"{}","T":77}}}}}})",
        side, ap, l, z));
    EXPECT_TRUE(r);
    if (!r || r->empty()) return std::string("none");
    const auto& e = std::get<LiquidationReceived>((*r)[0]);
    return fmt::format("{} {} {} {}", e.liquidation.time_ms, e.liquidation.price.units, e.liquidation.qty.units,
                       e.liquidation.is_sell ? "sell" : "buy");
  };
  EXPECT_EQ(liquidation("0", "0.5", "0", "SELL"), "77 4200000000000000 50000000 sell");
  EXPECT_EQ(liquidation("0", "0.5", "0", "Sell"), "77 4200000000000000 50000000 sell");
  EXPECT_EQ(liquidation("0.25", "0.5", "41000", "SELLS"), "77 4100000000000000 25000000 buy");
  EXPECT_EQ(liquidation("0", "0.5", "0", "BUY"), "77 4200000000000000 50000000 buy");
  EXPECT_EQ(liquidation("0", "0", "0", "SELL"), "none");
  EXPECT_EQ(liquidation("nan", "0.5", "0", "SELL"), "77 4200000000000000 50000000 sell");
  // A quantity that is not a finite number above 0 makes no liquidation.
  EXPECT_EQ(liquidation("0", "nan", "0", "SELL"), "none");
  EXPECT_EQ(liquidation("0", "inf", "0", "SELL"), "none");
  EXPECT_EQ(liquidation("0", "1", "0", "SELL").substr(0, 3), "77 ");
  EXPECT_FALSE(liq.parse("[]"));

  MiniTickerHooks mini(connector(MarketKind::Spot), {info("BTCUSDT", Exchange::BinanceSpot)});
  auto mini_close = [&](std::string_view payload) {
    auto r = mini.parse(payload);
    EXPECT_TRUE(r) << "mini tickers never fail";
    if (!r || r->empty()) return std::string("none");
    const auto& e = std::get<MiniTickerReceived>((*r)[0]);
    return fmt::format("{} {}", e.last_price.units, e.time_ms);
  };
  EXPECT_EQ(mini_close(R"({"stream":"btcusdt@miniTicker","data":{"E":3,"s":"BTCUSDT","c":"2.5"}})"), "250000000000 3");
  EXPECT_EQ(mini_close(R"({"s":"BTCUSDT","c":"2.5"})"), "250000000000 0");
  for (const char* bad : {R"({"s":"BTCUSDT","c":"0"})", R"({"s":"BTCUSDT","c":"-1"})", R"({"s":"BTCUSDT","c":"inf"})",
                          R"({"s":"BTCUSDT","c":"nan"})", R"({"s":"ETHUSDT","c":"1"})", R"({"x":1})", "not json"}) {
    EXPECT_EQ(mini_close(bad), "none") << bad;
  }
}

DepthHooks::Config depth_config(Clock& clock, Exchange ex, PushFrequency push, bool adaptive) {
  auto [port, receivers] = rest::RequestPort::create();
  return DepthHooks::Config{&clock, {}, std::move(port), info("BTCUSDT", ex), StreamTicksize::client(), push,
                            std::nullopt, adaptive, nullptr};
}

TEST(DepthHooks, PushInterval) {
  FakeClock clock;
  auto def = PushFrequency::server_default();
  auto ms500 = PushFrequency::custom(Timeframe::MS500);
  auto ms1000 = PushFrequency::custom(Timeframe::MS1000);
  struct Case {
    Exchange ex;
    PushFrequency push;
    std::uint32_t ms;
  };
  for (auto c : {Case{Exchange::BinanceSpot, def, 100}, Case{Exchange::BinanceSpot, ms1000, 1000},
                 Case{Exchange::BinanceSpot, ms500, 100}, Case{Exchange::BinanceLinear, ms500, 500},
                 Case{Exchange::BinanceLinear, ms1000, 100}, Case{Exchange::BinanceInverse, ms500, 500},
                 Case{Exchange::BinanceLinear, def, 100}}) {
    DepthHooks hooks(depth_config(clock, c.ex, c.push, false));
    EXPECT_EQ(hooks.push_interval_ms(), c.ms) << to_string(c.ex) << " " << debug_string(c.push);
  }
}

TEST(DepthHooks, CadenceFallbackAfterTwoStaleReconnectsWithin120s) {
  FakeClock clock;
  LogCapture logs(log::Level::Warn);
  DepthHooks hooks(depth_config(clock, Exchange::BinanceLinear, PushFrequency::server_default(), true));
  hooks.on_stale_depth();
  clock.advance(121s);
  hooks.on_stale_depth();  // too late: restarts the window
  EXPECT_FALSE(hooks.cadence_fallback());
  clock.advance(120s);
  hooks.on_stale_depth();  // exactly 120 s still counts
  EXPECT_TRUE(hooks.cadence_fallback());
  EXPECT_EQ(hooks.push_interval_ms(), 500u);
  clock.advance(60s);
  hooks.on_stale_depth();
  EXPECT_EQ(logs.records().size(), 1u);
  EXPECT_TRUE(logs.contains("stage=depth_cadence_fallback ticker=BTCUSDT from_ms=100 to_ms=500 "
                            "reason=repeated_stale_depth fresh_snapshot_required=true"));

  // Never without the switch, on COIN-M or spot, or with a custom frequency.
  struct Case {
    Exchange ex;
    PushFrequency push;
    bool adaptive;
  };
  for (auto c : {Case{Exchange::BinanceLinear, PushFrequency::server_default(), false},
                 Case{Exchange::BinanceInverse, PushFrequency::server_default(), true},
                 Case{Exchange::BinanceSpot, PushFrequency::server_default(), true},
                 Case{Exchange::BinanceLinear, PushFrequency::custom(Timeframe::MS100), true}}) {
    DepthHooks other(depth_config(clock, c.ex, c.push, c.adaptive));
    other.on_stale_depth();
    clock.advance(60s);
    other.on_stale_depth();
    EXPECT_FALSE(other.cadence_fallback()) << to_string(c.ex);
  }
}

}  // namespace
}  // namespace qv::market::binance
