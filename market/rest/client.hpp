// The request-port client: the application's one entry to the venue HTTP
// workers. It routes each fetch by the instrument's Exchange to its venue's
// handle and port (normal lane) and hands back the worker's result; it adds
// no time-out, retry or log line of its own.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "net/proxy.hpp"
#include "market/rest/port.hpp"

namespace qv::market::rest {

// A venue's request ports and the proxy settings the client was built with.
struct VenueHandle {
  std::optional<net::Proxy> proxy;
  // Binance: Spot, LinearPerps, InversePerps; every other venue: one port.
  std::vector<RequestPort> ports;

  const RequestPort& port_for(MarketKind kind) const;
  // A depth snapshot on the priority lane of the port of the ticker's market
  // (Hyperliquid's one port; Binance's port of that market).
  Awaitable<Result<DepthSnapshot>> priority_depth_snapshot(Ticker ticker) const;
};

// AdapterUnavailable with "Adapter unavailable for venue {}".
AdapterError adapter_unavailable(Venue venue);

class RequestPortClient {
 public:
  // The slot of a venue with a worker (Binance, Bybit, Hyperliquid, Lighter,
  // OKX); nullptr for MEXC and Bitget CFD.
  std::optional<VenueHandle>* slot(Venue venue);
  const std::optional<VenueHandle>* slot(Venue venue) const;

  Awaitable<Result<std::vector<Kline>>> fetch_klines(TickerInfo info, Timeframe timeframe, TimeRange range) const;
  Awaitable<Result<std::vector<OpenInterestPoint>>> fetch_open_interest(TickerInfo info, Timeframe period,
                                                                        TimeRange range) const;
  Awaitable<Result<OpenInterestPoint>> fetch_current_open_interest(TickerInfo info) const;
  Awaitable<Result<std::vector<FundingRatePoint>>> fetch_funding_rate(TickerInfo info, TimeRange range) const;
  Awaitable<Result<std::vector<LongShortRatioPoint>>> fetch_long_short_ratio(TickerInfo info, Timeframe period,
                                                                             TimeRange range) const;
  Awaitable<Result<std::vector<Trade>>> fetch_trades(TickerInfo info, std::uint64_t start_ms,
                                                     std::optional<std::filesystem::path> cache_dir) const;
  Awaitable<Result<std::vector<Trade>>> fetch_agg_trades_page(TickerInfo info, std::optional<std::uint64_t> from_id) const;
  Awaitable<Result<std::vector<Trade>>> fetch_vision_day(TickerInfo info, std::chrono::year_month_day date,
                                                         std::filesystem::path cache_dir) const;
  Awaitable<Result<TickerInfoMap>> fetch_ticker_info(Venue venue, std::vector<MarketKind> markets) const;

  std::optional<VenueHandle> binance;
  std::optional<VenueHandle> bybit;
  std::optional<VenueHandle> hyperliquid;
  std::optional<VenueHandle> lighter;
  std::optional<VenueHandle> okx;
};

}  // namespace qv::market::rest
