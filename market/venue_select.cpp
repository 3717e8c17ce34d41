#include "market/venue_select.hpp"

#include <array>

namespace qv::market {

namespace {
constexpr std::array<Venue, 5> kSwitchedVenues{Venue::Bybit, Venue::Binance, Venue::Hyperliquid, Venue::Okex,
                                               Venue::Lighter};

MarketKind resolved_kind(VenueMarketSelector s, MarketKind reference) noexcept {
  switch (s) {
    case VenueMarketSelector::LinearPerps:
      return MarketKind::LinearPerps;
    case VenueMarketSelector::Spot:
      return MarketKind::Spot;
    case VenueMarketSelector::SameKind:
      break;
  }
  return reference;
}
}  // namespace

bool VenueFilter::allows_venue(Venue v) const noexcept {
  switch (v) {
    case Venue::Bybit:
      return bybit;
    case Venue::Binance:
      return binance;
    case Venue::Hyperliquid:
      return hyperliquid;
    case Venue::Okex:
      return okx;
    case Venue::Lighter:
      return lighter;
    case Venue::Mexc:
    case Venue::BitgetTradFi:
      return false;
  }
  return false;
}

bool VenueFilter::matches(Exchange candidate, Exchange reference) const noexcept {
  if (market_kind(candidate) != resolved_kind(market, market_kind(reference))) return false;
  if (same_venue) return venue(candidate) == venue(reference);
  return allows_venue(venue(candidate));
}

std::optional<Exchange> cross_venue_exchange(Venue v, MarketKind k) noexcept {
  if (k == MarketKind::InversePerps) return std::nullopt;
  const bool spot = k == MarketKind::Spot;
  switch (v) {
    case Venue::Bybit:
      return spot ? Exchange::BybitSpot : Exchange::BybitLinear;
    case Venue::Binance:
      return spot ? Exchange::BinanceSpot : Exchange::BinanceLinear;
    case Venue::Hyperliquid:
      if (spot) return std::nullopt;
      return Exchange::HyperliquidLinear;
    case Venue::Okex:
      return spot ? Exchange::OkexSpot : Exchange::OkexLinear;
    case Venue::Lighter:
      return spot ? Exchange::LighterSpot : Exchange::LighterLinear;
    case Venue::Mexc:
    case Venue::BitgetTradFi:
      break;
  }
  return std::nullopt;
}

std::vector<Ticker> cross_venue_tickers(const VenueFilter& filter, const Ticker& reference,
                                        const SymbolFormatter& format_symbol) {
  const Exchange ref = reference.exchange();
  const MarketKind kind = resolved_kind(filter.market, market_kind(ref));
  std::vector<Ticker> out;
  for (Venue v : kSwitchedVenues) {
    if (filter.same_venue ? v != venue(ref) : !filter.allows_venue(v)) continue;
    auto exchange = cross_venue_exchange(v, kind);
    if (!exchange) continue;
    auto ticker = Ticker::create(format_symbol(reference.as_str(), *exchange), *exchange);
    if (ticker) out.push_back(*ticker);
  }
  return out;
}

}  // namespace qv::market
