#include "market/kline.hpp"

#include "market/stream_kind.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

Kline bar(std::uint64_t time, std::int64_t close, KlineVolume v = KlineVolume::total_only(Qty{1})) {
  return Kline{time, Price{close}, Price{close + 5}, Price{close - 5}, Price{close}, v, false};
}

TEST(KlineVolume, TotalsDeltaAndTrades) {
  auto split = KlineVolume::split(Qty{5}, Qty{7});
  EXPECT_EQ(split.total(), Qty{12});
  EXPECT_EQ(split.delta(), Qty{-2});
  EXPECT_EQ(KlineVolume::total_only(Qty{9}).delta(), Qty{0});
  EXPECT_EQ(split.add_trade(Qty{3}, true), KlineVolume::split(Qty{5}, Qty{10}));
  EXPECT_EQ(split.add_trade(Qty{3}, false), KlineVolume::split(Qty{8}, Qty{7}));
  EXPECT_EQ(KlineVolume::total_only(Qty{1}).add_trade(Qty{3}, true), KlineVolume::total_only(Qty{4}));
  // Volume sums of high-supply tokens clamp instead of stopping the thread.
  EXPECT_EQ(KlineVolume::total_only(Qty::max()).add_trade(Qty{1}, false).total(), Qty::max());
  EXPECT_EQ(KlineVolume::split(Qty::max(), Qty{1}).total(), Qty::max());
}

TEST(Kline, Merge) {
  Kline a = bar(0, 100, KlineVolume::total_only(Qty{4}));
  a.synthetic = true;
  Kline b = bar(60000, 120, KlineVolume::split(Qty{1}, Qty{2}));
  b.high = Price{200};
  b.low = Price{90};
  a.merge(b);
  EXPECT_EQ(a.time, 0u);
  EXPECT_EQ(a.open, Price{100});
  EXPECT_EQ(a.high, Price{200});
  EXPECT_EQ(a.low, Price{90});
  EXPECT_EQ(a.close, Price{120});
  EXPECT_EQ(a.volume, KlineVolume::total_only(Qty{7}));
  EXPECT_FALSE(a.synthetic);

  Kline s1 = bar(0, 100, KlineVolume::split(Qty{1}, Qty{2}));
  s1.merge(bar(1, 100, KlineVolume::split(Qty{3}, Qty{4})));
  EXPECT_EQ(s1.volume, KlineVolume::split(Qty{4}, Qty{6}));

  Kline huge = bar(0, 1, KlineVolume::total_only(Qty::max()));
  huge.merge(bar(1, 1, KlineVolume::total_only(Qty{5})));
  EXPECT_EQ(huge.volume.total(), Qty::max());
}

TEST(Kline, NormalizeFillsShortGaps) {
  auto out = normalize_klines({bar(240000, 3), bar(0, 1), bar(60000, 2, KlineVolume::split(Qty{1}, Qty{1}))}, 60000);
  ASSERT_EQ(out.size(), 5u);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].time, i * 60000);
  for (std::size_t i : {2u, 3u}) {
    EXPECT_TRUE(out[i].synthetic);
    EXPECT_EQ(out[i].open, Price{2});
    EXPECT_EQ(out[i].high, Price{2});
    EXPECT_EQ(out[i].volume, KlineVolume::split(Qty{}, Qty{}));
  }
  EXPECT_FALSE(out[4].synthetic);

  // Four missing bars stay open; the first of equal open times is kept.
  auto gap = normalize_klines({bar(0, 1), bar(300000, 2), bar(300000, 9)}, 60000);
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_EQ(gap[1].close, Price{2});

  // Interval 0 steps by 1 ms.
  EXPECT_EQ(normalize_klines({bar(0, 1), bar(3, 1)}, 0).size(), 4u);
  EXPECT_EQ(normalize_klines({bar(5, 1)}, 60000).size(), 1u);
}

TEST(Kline, NormalizeStopsFillingAfter2000) {
  std::vector<Kline> bars;
  // 1001 gaps of one missing bar each: the first 1000 fill 2000 bars... then
  // the next 1000 gaps of one bar each would exceed the cap.
  for (std::uint64_t i = 0; i < 2002; ++i) bars.push_back(bar(i * 2, 1));
  auto out = normalize_klines(bars, 1);
  EXPECT_EQ(out.size(), 2002u + 2000u);
  EXPECT_FALSE(out.back().synthetic);
  EXPECT_EQ(out[out.size() - 2].time, out.back().time - 2);
}

TEST(StreamKind, EqualityAndDebugForm) {
  auto info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), 0.01f, 0.001f, std::nullopt);
  StreamKind trades{StreamKind::Trades{info}};
  EXPECT_EQ(trades.debug_string(), "Trades { ticker_info: " + info.debug_string() + " }");
  StreamKind depth{StreamKind::Depth{info, StreamTicksize::server_side(TickMultiplier{5}), PushFrequency::server_default()}};
  EXPECT_EQ(depth.debug_string(), "Depth { ticker_info: " + info.debug_string() +
                                      ", depth_aggr: ServerSide(TickMultiplier(5)), push_freq: ServerDefault }");
  auto other = info;
  other.min_ticksize = Power10{-1};
  EXPECT_NE(trades, (StreamKind{StreamKind::Trades{other}}));
  EXPECT_EQ(&depth.ticker_info(), &std::get<StreamKind::Depth>(depth.value).ticker_info);
}

}  // namespace
}  // namespace qv::market
