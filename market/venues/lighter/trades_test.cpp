// Lighter stream trades to the market layer's trades: the skip test, the
// trade id rule and the side.
#include "market/venues/lighter/trades.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::market::lighter {
namespace {

TickerInfo eth() { return TickerInfo::make(Ticker("ETH", Exchange::LighterLinear), 0.01f, 0.0001f, std::nullopt); }

LighterTrade trade(double price, double size, std::uint64_t time, bool maker_ask = true) {
  return LighterTrade{std::nullopt, std::nullopt, size, price, maker_ask, time};
}

TEST(LighterTrades, UsableTradesInOrder) {
  TickerInfo info = eth();
  auto base = size_conversion(info, SizeUnit::Base);
  const LighterTrade list[] = {
      trade(3000.126, 0.5, 1'700'000'000'050, true),
      trade(3000.0, 0.0, 1'700'000'000'060),  // size 0
      trade(0.0, 1.0, 1'700'000'000'070),     // price 0
      trade(3000.0, 1.0, 0),                  // time 0
      trade(-1.0, 1.0, 1'700'000'000'080),
      trade(3000.0, -2.0, 1'700'000'000'090),
      trade(std::nan(""), 1.0, 1'700'000'000'100),
      trade(3000.0, std::nan(""), 1'700'000'000'110),
      trade(2999.994, 0.25, 1'700'000'000'010, false),
  };
  auto out = lighter_trades(list, info, base);
  ASSERT_EQ(out.size(), 2u);
  // The price on the 0.01 grid, the size as it is, a maker on the ask side means the taker bought.
  EXPECT_EQ(out[0], (Trade{0, 1'700'000'000'050, Price::from_f64(3000.13), Qty::from_f64(0.5), false}));
  EXPECT_EQ(out[1], (Trade{0, 1'700'000'000'010, Price::from_f64(2999.99), Qty::from_f64(0.25), true}));
}

TEST(LighterTrades, TradeId) {
  const struct {
    std::optional<std::uint64_t> id;
    std::optional<std::string> text;
    std::uint64_t expect;
  } cases[] = {
      {5, "123", 123},
      {5, "+7", 7},
      {5, "12a", 5},
      {5, "-3", 5},
      {5, "+", 5},
      {5, "", 5},
      {5, "18446744073709551616", 5},
      {5, "18446744073709551615", 18446744073709551615ull},
      {5, std::nullopt, 5},
      {std::nullopt, "x", 0},
      {std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    LighterTrade t = trade(1, 1, 1);
    t.trade_id = c.id;
    t.trade_id_str = c.text;
    EXPECT_EQ(lighter_trade_id(t), c.expect);
    EXPECT_EQ(lighter_trade(t, eth(), size_conversion(eth(), SizeUnit::Base))->agg_trade_id, c.expect);
  }
}

}  // namespace
}  // namespace qv::market::lighter
