#include "market/rest/fan_out.hpp"

namespace qv::market::rest {

Awaitable<DailyOpenResult> daily_open_fetch(std::shared_ptr<const RequestPortClient> client, Ticker ticker,
                                            TickerInfo info, std::uint64_t start_ms, std::uint64_t end_ms) {
  auto bars = co_await client->fetch_klines(std::move(info), Timeframe::D1, TimeRange{{start_ms, end_ms}});
  co_return DailyOpenResult{std::move(ticker), std::move(bars)};
}

Awaitable<CatalogResult> catalog_fetch(RequestPortClient client, Venue venue, MarketKind market) {
  std::vector<MarketKind> markets(1, market);
  auto instruments = co_await client.fetch_ticker_info(venue, std::move(markets));
  co_return CatalogResult{market, std::move(instruments)};
}

}  // namespace qv::market::rest
