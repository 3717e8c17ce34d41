#include "app/frame/shared_helpers.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

using V = std::vector<double>;

TEST(ParsePriceList, SeparatorsAndRejectedTokens) {
  struct Case {
    std::string_view text;
    V want;
  } cases[] = {
      {"67820, 67500, 67000", {67820, 67500, 67000}},
      {"67820，67500，67000", {67820, 67500, 67000}},
      {"67820   67500\t\n67000", {67820, 67500, 67000}},
      // No-break space and ideographic space are white space too.
      {"67820\u00a067500\u300067000", {67820, 67500, 67000}},
      {"abc -5 0 1e3", {1000}},
      {"inf nan -inf +2.5 .5", {2.5, 0.5}},
      {"100,100", {100, 100}},
      {"100;200", {}},
      {"", {}},
      {" ,，\t", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_price_list(c.text), c.want) << c.text;
}

TEST(KeepSymbolChars, KeepsLettersDigitsAndColons) {
  EXPECT_EQ(keep_symbol_chars("binance: btc-USDT"), "binance:btcUSDT");
  EXPECT_EQ(keep_symbol_chars("BTC_USDT/永续 1000PEPE"), "BTCUSDT1000PEPE");
  EXPECT_EQ(keep_symbol_chars(""), "");
}

TEST(VenueHasAdapter, OnlyTheFirstFiveVenues) {
  using market::Venue;
  for (Venue v : {Venue::Bybit, Venue::Binance, Venue::Hyperliquid, Venue::Lighter, Venue::Okex}) {
    EXPECT_TRUE(venue_has_adapter(v));
  }
  EXPECT_FALSE(venue_has_adapter(Venue::Mexc));
  EXPECT_FALSE(venue_has_adapter(Venue::BitgetTradFi));
}

TEST(SymbolAliasNormalize, UpperCaseAndTheBitcoinAlias) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"btcusdt", "BTCUSDT"}, {"XBTUSDT", "BTCUSDT"}, {"xbtUsdt", "BTCUSDT"},
      {"XBTUSDTM", "XBTUSDTM"},  // another contract, not the alias
      {"eth-usdt-swap", "ETH-USDT-SWAP"}, {"", ""}, {"\xC3\xA9th", "\xC3\xA9TH"},
  };
  for (const auto& c : cases) EXPECT_EQ(symbol_alias_normalize(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qv::app
