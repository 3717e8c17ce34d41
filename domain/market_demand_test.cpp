#include <gtest/gtest.h>

#include "domain/footprint_staleness.hpp"
#include "domain/stream_demand.hpp"

namespace qv::domain {
namespace {

using market::Exchange;
using market::PushFrequency;
using market::StreamTicksize;
using market::Ticker;
using market::TickerInfo;
using market::TickMultiplier;
using market::Timeframe;

TEST(FootprintStaleness, ComparesEveryParameter) {
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  std::unordered_map<Ticker, TickerInfo> catalog;
  std::unordered_map<std::uint64_t, FootprintRequestRecord> records;
  std::uint32_t multiplier = 4;
  FootprintRequestContext app{catalog, records, [&](const Ticker&, Timeframe, std::uint32_t) { return multiplier; }};
  const auto renko10 = TickBarKind::renko(10);
  auto stale = [&](const Ticker& t, TickBarKind kind, std::int32_t days = 3, bool grouping = true) {
    return footprint_state_is_stale(app, 7, t, kind, Timeframe::M1, 4, days, grouping);
  };
  EXPECT_FALSE(stale(btc, renko10));  // no record

  EXPECT_EQ(footprint_tick_step(btc, catalog), 10'000'000'000 / 1);
  EXPECT_EQ(footprint_row_step(footprint_tick_step(btc, catalog), 4), 40'000'000'000);
  EXPECT_EQ(footprint_tick_step(Ticker("ETHUSDT", Exchange::BinanceLinear), catalog), 1'000'000'000);
  EXPECT_EQ(footprint_tick_step(Ticker("ETHUSDT", Exchange::BybitLinear), catalog), 10'000'000'000);
  EXPECT_EQ(footprint_row_step(INT64_MAX / 2, 3), INT64_MAX);

  records[7] = FootprintRequestRecord{btc, renko10, 3, 4, 40'000'000'000, 10'000'000'000, true};
  EXPECT_FALSE(stale(btc, renko10));
  EXPECT_FALSE(stale(Ticker::with_display("BTCUSDT", Exchange::BinanceLinear, "BTC-PERP"), renko10));
  EXPECT_TRUE(stale(Ticker("BTCUSDT", Exchange::BybitLinear), renko10));
  EXPECT_TRUE(stale(btc, TickBarKind::renko(12)));
  EXPECT_TRUE(stale(btc, TickBarKind::range(10)));
  EXPECT_TRUE(stale(btc, renko10, 4));
  EXPECT_TRUE(stale(btc, renko10, 3, false));
  multiplier = 5;
  EXPECT_TRUE(stale(btc, renko10));
  multiplier = 4;
  catalog.emplace(btc, TickerInfo::make(btc, 0.01f, 0.001f, std::nullopt));
  EXPECT_TRUE(stale(btc, renko10));  // tick step now from the catalog
  catalog.clear();
  records[7].grouping_applied = false;
  EXPECT_TRUE(stale(btc, renko10));
  EXPECT_TRUE(TickBarKind::trend_reversal(5, 3) == TickBarKind::trend_reversal(5, 3));
  EXPECT_FALSE(TickBarKind::trend_reversal(5, 3) == TickBarKind::trend_reversal(5, 4));
}

stream_spec::Depth depth(const Ticker& t, StreamTicksize aggr, PushFrequency freq = PushFrequency::server_default()) {
  return {t, aggr, freq};
}

TEST(StreamDemand, MergesDepthPerInstrument) {
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  auto ss = [](std::uint16_t m) { return StreamTicksize::server_side(TickMultiplier{m}); };
  auto merged = [&](std::vector<stream_spec::Depth> d) {
    StreamSpecSet in;
    std::vector<StreamSpec> list(d.begin(), d.end());
    auto out = merge_stream_demand(StreamSpecSet(list.begin(), list.end()));
    std::unordered_map<Ticker, TickerInfo> catalog{{btc, TickerInfo::make(btc, 0.1f, 0.001f, std::nullopt)}};
    EXPECT_EQ(collect_stream_demand(list, catalog), out);
    EXPECT_EQ(out.size(), 1u);
    return std::get<stream_spec::Depth>(*out.begin());
  };
  EXPECT_EQ(merged({depth(btc, ss(5)), depth(btc, ss(10))}).depth_aggr, StreamTicksize::client());
  EXPECT_EQ(merged({depth(btc, ss(5)), depth(btc, ss(5))}).depth_aggr, ss(5));
  EXPECT_EQ(merged({depth(btc, ss(5)), depth(btc, StreamTicksize::client())}).depth_aggr, StreamTicksize::client());
  const auto ms500 = PushFrequency::custom(Timeframe::MS500);
  const auto ms100 = PushFrequency::custom(Timeframe::MS100);
  EXPECT_EQ(merged({depth(btc, ss(5), ms500), depth(btc, ss(5), ms100)}).push_freq, ms100);
  EXPECT_EQ(merged({depth(btc, ss(5), ms100), depth(btc, ss(5), ms500)}).push_freq, ms100);
  EXPECT_EQ(merged({depth(btc, ss(5), ms100), depth(btc, ss(5))}).push_freq, PushFrequency::server_default());
  EXPECT_EQ(merged({depth(btc, ss(5)), depth(btc, ss(5), ms100)}).push_freq, PushFrequency::server_default());
}

TEST(StreamDemand, FiltersByAdapterAndCatalog) {
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  const Ticker gold("XAUUSDT", Exchange::BinanceLinear);
  const Ticker unknown("DOGEUSDT", Exchange::BinanceLinear);
  const Ticker no_adapter("BTCUSDT", static_cast<Exchange>(13));
  std::unordered_map<Ticker, TickerInfo> catalog{{btc, TickerInfo::make(btc, 0.1f, 0.001f, std::nullopt)},
                                                 {gold, TickerInfo::make(gold, 0.1f, 0.001f, std::nullopt)}};
  catalog.at(gold).instrument_class = market::InstrumentClass::tradfi(market::TradFiKind::Metals);
  std::vector<StreamSpec> specs{stream_spec::Kline{btc, Timeframe::M1},
                                stream_spec::Kline{btc, Timeframe::M1},
                                stream_spec::Kline{btc, Timeframe::M5},
                                stream_spec::Kline{no_adapter, Timeframe::M1},
                                stream_spec::Trades{btc},
                                stream_spec::Trades{gold},
                                stream_spec::Trades{unknown},
                                depth(no_adapter, StreamTicksize::client()),
                                depth(gold, StreamTicksize::client())};
  const auto out = collect_stream_demand(specs, catalog);
  EXPECT_EQ(out, (StreamSpecSet{stream_spec::Kline{btc, Timeframe::M1}, stream_spec::Kline{btc, Timeframe::M5},
                                stream_spec::Trades{btc}}));
  EXPECT_EQ(collect_stream_demand(specs, {}),
            (StreamSpecSet{stream_spec::Kline{btc, Timeframe::M1}, stream_spec::Kline{btc, Timeframe::M5}}));
}

TEST(StreamDemand, JsonForm) {
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear);
  const StreamSpec k = stream_spec::Kline{btc, Timeframe::M5};
  const std::string text = json::write(k);
  EXPECT_TRUE(text.starts_with(R"({"Kline":{"ticker":)")) << text;
  EXPECT_EQ(json::read<StreamSpec>(text).value(), k);
  const StreamSpec d = depth(btc, StreamTicksize::server_side(TickMultiplier{5}), PushFrequency::custom(Timeframe::MS100));
  EXPECT_EQ(json::read<StreamSpec>(json::write(d)).value(), d);
}

TEST(ShownTickers, RegistrationNumbersOnlyGrow) {
  const Ticker a("AUSDT", Exchange::BinanceLinear), b("BUSDT", Exchange::BinanceLinear);
  ShownTickerRegistry<std::vector<int>, std::vector<double>> r;
  sync_shown_tickers(r, {a, b});
  EXPECT_EQ(r.next_registration, 2u);
  r.buffers_a[a] = {1, 2};
  r.buffers_b[a] = {1.0};
  const auto before = r.registrations;
  sync_shown_tickers(r, {a, b});
  EXPECT_EQ(r.next_registration, 2u);
  EXPECT_EQ(r.registrations, before);
  sync_shown_tickers(r, {b});
  EXPECT_FALSE(r.registrations.contains(a));
  EXPECT_FALSE(r.buffers_a.contains(a));
  EXPECT_FALSE(r.buffers_b.contains(a));
  sync_shown_tickers(r, {a, b});
  EXPECT_EQ(r.registrations.at(a), 2u);
  EXPECT_EQ(r.registrations.at(b), before.at(b));
  r.next_registration = UINT64_MAX;
  sync_shown_tickers(r, {});
  sync_shown_tickers(r, {a, b});
  EXPECT_EQ(r.next_registration, UINT64_MAX);
}

}  // namespace
}  // namespace qv::domain
