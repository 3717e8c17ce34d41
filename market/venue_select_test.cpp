#include "market/venue_select.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qv::market;

std::string keep_symbol(std::string_view s, Exchange) { return std::string(s); }

VenueFilter all_on(VenueMarketSelector m) {
  VenueFilter f;
  f.bybit = f.binance = f.hyperliquid = f.okx = f.lighter = true;
  f.market = m;
  return f;
}

TEST(VenueFilter, Matches) {
  VenueFilter binance_only;
  binance_only.binance = true;
  VenueFilter same_venue_linear;
  same_venue_linear.same_venue = true;
  same_venue_linear.market = VenueMarketSelector::LinearPerps;
  VenueFilter same_venue_same_kind;
  same_venue_same_kind.same_venue = true;
  VenueFilter everything = all_on(VenueMarketSelector::SameKind);

  struct Case {
    const VenueFilter& filter;
    Exchange candidate;
    Exchange reference;
    bool expect;
  };
  const Case cases[] = {
      {binance_only, Exchange::BinanceLinear, Exchange::BybitLinear, true},
      {binance_only, Exchange::BinanceSpot, Exchange::BybitLinear, false},
      {binance_only, Exchange::BybitLinear, Exchange::BybitLinear, false},
      {same_venue_linear, Exchange::OkexLinear, Exchange::OkexSpot, true},
      {same_venue_linear, Exchange::BybitLinear, Exchange::OkexSpot, false},
      {same_venue_linear, Exchange::OkexSpot, Exchange::OkexSpot, false},
      // MEXC has no switch: only the same-venue flag lets it through.
      {everything, Exchange::MexcLinear, Exchange::MexcLinear, false},
      {same_venue_same_kind, Exchange::MexcLinear, Exchange::MexcLinear, true},
      {same_venue_linear, Exchange::MexcLinear, Exchange::MexcSpot, true},
      {same_venue_same_kind, Exchange::BitgetTradFi, Exchange::BitgetTradFi, true},
      {everything, Exchange::BitgetTradFi, Exchange::BinanceSpot, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} vs {}", c.candidate, c.reference));
    EXPECT_EQ(c.filter.matches(c.candidate, c.reference), c.expect);
  }
  EXPECT_FALSE(everything.allows_venue(Venue::Mexc));
  EXPECT_FALSE(everything.allows_venue(Venue::BitgetTradFi));
  EXPECT_TRUE(everything.allows_venue(Venue::Lighter));
}

TEST(VenueFilter, CrossVenueTickers) {
  const Ticker btc("BTCUSDT", Exchange::BybitLinear);
  auto linear = cross_venue_tickers(all_on(VenueMarketSelector::SameKind), btc, keep_symbol);
  ASSERT_EQ(linear.size(), 5u);
  const Exchange order[] = {Exchange::BybitLinear, Exchange::BinanceLinear, Exchange::HyperliquidLinear,
                            Exchange::OkexLinear, Exchange::LighterLinear};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(linear[i], Ticker("BTCUSDT", order[i]));

  // Spot skips Hyperliquid; inverse maps nowhere.
  auto spot = cross_venue_tickers(all_on(VenueMarketSelector::Spot), btc, keep_symbol);
  ASSERT_EQ(spot.size(), 4u);
  EXPECT_EQ(spot[2].exchange(), Exchange::OkexSpot);
  EXPECT_TRUE(
      cross_venue_tickers(all_on(VenueMarketSelector::SameKind), Ticker("BTCUSD", Exchange::BinanceInverse), keep_symbol)
          .empty());

  // Same venue: only the reference's venue, with the formatter's symbol.
  VenueFilter same;
  same.same_venue = true;
  same.market = VenueMarketSelector::Spot;
  auto okx = cross_venue_tickers(same, Ticker("BTC-USDT-SWAP", Exchange::OkexLinear),
                                 [](std::string_view, Exchange e) { return fmt::format("X-{}", debug_name(e)); });
  ASSERT_EQ(okx.size(), 1u);
  EXPECT_EQ(okx[0], Ticker("X-OkexSpot", Exchange::OkexSpot));

  // A formatter result that is not a valid ticker leaves its venue out.
  auto odd = cross_venue_tickers(all_on(VenueMarketSelector::LinearPerps), btc, [](std::string_view s, Exchange e) {
    return e == Exchange::BinanceLinear ? std::string(40, 'A') : e == Exchange::OkexLinear ? "A|B" : std::string(s);
  });
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[1].exchange(), Exchange::HyperliquidLinear);
}

}  // namespace
