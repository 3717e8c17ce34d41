// Choosing the venues of one instrument across exchanges: a small filter and
// the counterparts of a ticker on the venues it lets through.
#pragma once

#include "market/exchange.hpp"
#include "market/ticker.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::market {

// Which market kind qualifies: the reference instrument's own, or a fixed one.
enum class VenueMarketSelector : std::uint8_t { SameKind, LinearPerps, Spot };

struct VenueFilter {
  // Only the reference instrument's venue qualifies.
  bool same_venue = false;
  // Switches of the venues with adapters; MEXC and Bitget CFD have none.
  bool bybit = false;
  bool binance = false;
  bool hyperliquid = false;
  bool okx = false;
  bool lighter = false;
  VenueMarketSelector market = VenueMarketSelector::SameKind;

  // The venue's switch; false for Mexc and BitgetTradFi.
  bool allows_venue(Venue v) const noexcept;
  // Whether a candidate exchange qualifies against the reference exchange.
  bool matches(Exchange candidate, Exchange reference) const noexcept;

  friend bool operator==(const VenueFilter&, const VenueFilter&) = default;
};

// The exchange of a venue and market kind among the venues with adapters, or
// none (Hyperliquid spot, every inverse market, MEXC, Bitget CFD).
std::optional<Exchange> cross_venue_exchange(Venue v, MarketKind k) noexcept;

// Rewrites a symbol for another exchange (the venue symbol formatter of the
// chart header).
using SymbolFormatter = std::function<std::string(std::string_view symbol, Exchange target)>;

// The counterparts of `reference` on the venues the filter lets through, in
// the order Bybit, Binance, Hyperliquid, OKX, Lighter. A rewritten symbol that
// is not a valid ticker (too long, or with '|') leaves its venue out.
std::vector<Ticker> cross_venue_tickers(const VenueFilter& filter, const Ticker& reference,
                                        const SymbolFormatter& format_symbol);

}  // namespace qv::market
