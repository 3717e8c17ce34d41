// Received trades and bars in fixed point: tick grid, size conversion at the
// right reference price, the buy/sell split of bars.
#include "market/payload/received_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::market {
namespace {

TickerInfo info(Exchange ex, float tick = 0.1f, std::optional<float> contract = {}) {
  return TickerInfo::make(Ticker("BTCUSDT", ex), tick, 0.001f, contract);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ReceivedValues, TickPrice) {
  const struct {
    double price;
    float tick;
    std::int64_t units;
  } cases[] = {
      {100.07, 0.1f, 10'010'000'000'000},  // onto the 0.1 grid
      {100.05, 0.1f, 10'010'000'000'000},  // halves away from zero
      {100.04, 0.1f, 10'000'000'000'000},
      {0.000123456, 0.00001f, 12'000'000},
      {std::nan(""), 0.1f, 0},
      {1e300, 0.1f, kMax},  // saturates, and the grid keeps it in range
      {-1e300, 0.1f, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(tick_price(c.price, info(Exchange::BinanceLinear, c.tick)).units, c.units);
  }
}

TEST(ReceivedValues, TradeConvertsSizeAtTheUnroundedTradePrice) {
  // Quote sizes are divided by the trade's own price, not by its grid price.
  TickerInfo linear = info(Exchange::BinanceLinear, 10.0f);
  auto quote = size_conversion(linear, SizeUnit::Quote);
  Trade t = received_trade(42, 1'700'000'000'000, 104.0, 208.0, true, linear, quote);
  EXPECT_EQ(t, (Trade{42, 1'700'000'000'000, Price{10'000'000'000'000}, Qty{200'000'000}, true}));

  // Inverse contracts: contracts times the multiplier (here 100), side and id kept.
  TickerInfo inverse = info(Exchange::BinanceInverse, 0.1f, 100.0f);
  t = received_trade(std::nullopt, 5, 50'000.0, 3.0, false, inverse, size_conversion(inverse, SizeUnit::Contracts));
  EXPECT_EQ(t, (Trade{std::nullopt, 5, Price::from_f64(50'000.0), Qty::from_f64(300.0), false}));
}

TEST(ReceivedValues, KlineSplitsVolumeAtTheClose) {
  TickerInfo linear = info(Exchange::BinanceLinear);
  ReceivedBar bar{60'000, 100.04, 101.26, 99.95, 100.5, 10.0, 4.0};
  Kline k = received_kline(bar, linear, size_conversion(linear, SizeUnit::Base));
  EXPECT_EQ(k.time, 60'000u);
  EXPECT_EQ(k.open, Price::from_f64(100.0));
  EXPECT_EQ(k.high, Price::from_f64(101.3));
  EXPECT_EQ(k.low, Price::from_f64(100.0));
  EXPECT_EQ(k.close, Price::from_f64(100.5));
  EXPECT_EQ(k.volume, KlineVolume::split(Qty::from_f64(4.0), Qty::from_f64(6.0)));
  EXPECT_FALSE(k.synthetic);

  // Quote volumes are divided by the close; a close up to 2^-52 counts as 1.
  auto quote = size_conversion(linear, SizeUnit::Quote);
  k = received_kline(ReceivedBar{0, 1, 1, 1, 50.0, 1000.0, 250.0}, linear, quote);
  EXPECT_EQ(k.volume, KlineVolume::split(Qty::from_f64(5.0), Qty::from_f64(15.0)));
  k = received_kline(ReceivedBar{0, 0, 0, 0, 2.220446049250313e-16, 10.0, 4.0}, linear, quote);
  EXPECT_EQ(k.volume, KlineVolume::split(Qty::from_f64(4.0), Qty::from_f64(6.0)));
}

}  // namespace
}  // namespace qv::market
