#include "market/ticker_info.hpp"

#include "base/json/json.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

TEST(TickerInfo, MakeClampsExponents) {
  struct Case {
    float tick;
    int want;
  };
  const Case cases[] = {{0.01f, -2}, {0.00000000000001f, -11}, {500.f, 2}, {0.f, 0}, {-1.f, 0},
                        {0.05f, -1}, {0.003f, -3}};
  for (const auto& c : cases) {
    auto info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), c.tick, 0.001f, std::nullopt);
    EXPECT_EQ(info.min_ticksize.power, c.want) << c.tick;
    EXPECT_EQ(info.min_qty.power, -3);
    EXPECT_FALSE(info.contract_size);
  }
  auto with_contract = TickerInfo::make(Ticker("X", Exchange::OkexInverse), 0.1f, 1.f, 100000000.f);
  EXPECT_EQ(with_contract.contract_size, Power10{6});
}

TEST(InstrumentTags, Derive) {
  struct Case {
    std::string_view symbol;
    InstrumentClass cls;
    std::uint32_t want;
  };
  const auto crypto = InstrumentClass::crypto();
  const Case cases[] = {
      {"BTCUSDT", crypto, 0x201},
      {"ETH-USDT-SWAP", crypto, 0x201},
      {"ETH/USDC", crypto, 0x201},
      {"nearusdt", crypto, 0x1200},
      {"XYZUSDT", crypto, 0x4000},
      {"BTC-USDT", crypto, 0x4000},
      {"USD", crypto, 0x4000},
      {"OPENAI", crypto, 0x1080},
      {"EURUSD", InstrumentClass::tradfi(TradFiKind::Forex), 0x10},
      {"SPYUSD", InstrumentClass::tradfi(TradFiKind::Etf), 0x8},
      {"XAUUSD", InstrumentClass::tradfi(TradFiKind::Metals), 0x20},
      {"ABC", InstrumentClass::tradfi(TradFiKind::Other), 0x4000},
  };
  for (const auto& c : cases) EXPECT_EQ(InstrumentTags::derive(c.symbol, c.cls).bits, c.want) << c.symbol;
  EXPECT_EQ(InstrumentTags::bit_of_word("bonds"), 0x2000u);
  EXPECT_EQ(InstrumentTags::bit_of_word("Bonds"), 0u);
}

TEST(TickerInfo, TickSizesForTickers) {
  Ticker eth("ETHUSDT", Exchange::BinanceLinear);
  Ticker bybit_eth("ETHUSDT", Exchange::BybitLinear);
  Ticker known("SOLUSDT", Exchange::OkexSpot);
  std::unordered_map<Ticker, TickerInfo> table{{known, TickerInfo::make(known, 0.001f, 1.f, std::nullopt)}};
  auto sizes = tick_sizes_for_tickers({eth, bybit_eth, known}, table);
  EXPECT_DOUBLE_EQ(sizes.at(eth), 0.01);
  EXPECT_DOUBLE_EQ(sizes.at(bybit_eth), 0.1);
  EXPECT_DOUBLE_EQ(sizes.at(known), 0.001);
}

TEST(TickerInfo, JsonRoundTripAndBounds) {
  auto info = TickerInfo::make(Ticker::with_display("BTC-USDT-SWAP", Exchange::OkexLinear, "BTC"), 0.1f, 0.01f, 0.01f);
  info.instrument_class = InstrumentClass::tradfi(TradFiKind::Metals);
  info.listed_at_ms = 1700000000000;
  info.lighter_perpetual_rules = LighterPerpetualRules{2, 4, {1, 3}, {0, 0}, {2, 4}, 500, 300, 200, 100, 17, 9};
  const std::string text = json::write(info);
  EXPECT_EQ(text,
            R"({"ticker":"OKXLinear:BTC-USDT-SWAP|BTC","min_ticksize":0.1,"min_qty":0.01,"contract_size":0.01,)"
            R"("instrument_class":{"TradFi":"Metals"},"instrument_tags":513,"listed_at_ms":1700000000000,)"
            R"("venue_market_id":null,"lighter_perpetual_rules":{"supported_size_decimals":2,)"
            R"("supported_price_decimals":4,"min_base_amount":{"units":1,"scale":3},"maker_fee":{"units":0,"scale":0},)"
            R"("taker_fee":{"units":2,"scale":4},"default_initial_margin_fraction":500,"min_initial_margin_fraction":300,)"
            R"("maintenance_margin_fraction":200,"closeout_margin_fraction":100,"fetched_at_ms":17,"version":9}})");
  EXPECT_EQ(json::read<TickerInfo>(text), info);

  auto clamped = json::read<TickerInfo>(
      R"({"ticker":"BybitSpot:X","min_ticksize":0.0,"min_qty":1e12,"contract_size":1e-9,)"
      R"("instrument_class":"Crypto","instrument_tags":16384})");
  ASSERT_TRUE(clamped) << clamped.error().to_string();
  EXPECT_EQ(clamped->min_ticksize.power, 0);
  EXPECT_EQ(clamped->min_qty.power, 8);
  EXPECT_EQ(clamped->contract_size, Power10{-4});
  EXPECT_FALSE(clamped->listed_at_ms);

  auto bad_ticker = json::read<TickerInfo>(
      R"({"ticker":"BybitSpot:A|B|C","min_ticksize":1,"min_qty":1,"instrument_class":"Crypto","instrument_tags":1})");
  ASSERT_FALSE(bad_ticker);
  EXPECT_EQ(bad_ticker.error().message, "Display symbol cannot contain '|'");
  EXPECT_EQ(json::read<TickerInfo>(R"({"ticker":"BybitSpot:X"})").error().message, "missing field `min_ticksize`");
}

TEST(TickerInfo, DebugForms) {
  auto info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), 0.01f, 0.001f, std::nullopt);
  EXPECT_EQ(info.debug_string(),
            "TickerInfo { ticker: Ticker(BinanceLinear:BTCUSDT, LinearPerps), min_ticksize: Power10 { power: -2 }, "
            "min_qty: Power10 { power: -3 }, contract_size: None, instrument_class: Crypto, "
            "instrument_tags: InstrumentTags(513), listed_at_ms: None, venue_market_id: None, "
            "lighter_perpetual_rules: None }");
  EXPECT_EQ(InstrumentClass::tradfi(TradFiKind::Etf).debug_string(), "TradFi(Etf)");
  EXPECT_EQ(InstrumentClass::crypto().to_byte(), 6);
  EXPECT_EQ(InstrumentClass::from_byte(2), InstrumentClass::tradfi(TradFiKind::Forex));
}

}  // namespace
}  // namespace qv::market
