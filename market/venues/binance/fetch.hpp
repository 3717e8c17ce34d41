// The Binance operations as a venue of the request workers: one BinanceFetch
// serves the three Binance workers (spot, USD-M, COIN-M); each worker's
// LimitedClient names the market it serves.
//
//   rest::VenueHandle handle = rest::binance_request_handle(ctx, binance::BinanceFetch{urls});
//
// Include only where workers are started: it pulls in Asio.
#pragma once

#include "market/rest/worker.hpp"
#include "market/venues/binance/rest.hpp"

namespace qv::market::binance {

struct BinanceFetch : rest::VenueFetchDefaults {
  BinanceUrls urls;

  Result<rest::TickerInfoMap> fetch_ticker_info(http::LimitedClient& c, rest::FetchTickerInfo& r) const;
  Result<rest::TickerStatsMap> fetch_ticker_stats(http::LimitedClient& c, rest::FetchTickerStats& r) const;
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient& c, rest::FetchKlines& r) const;
  Result<std::vector<rest::OpenInterestPoint>> fetch_open_interest(http::LimitedClient& c,
                                                                   rest::FetchOpenInterest& r) const;
  Result<rest::OpenInterestPoint> fetch_current_open_interest(http::LimitedClient& c,
                                                              rest::FetchCurrentOpenInterest& r) const;
  Result<std::vector<rest::FundingRatePoint>> fetch_funding_rates(http::LimitedClient& c,
                                                                  rest::FetchFundingRates& r) const;
  Result<std::vector<rest::LongShortRatioPoint>> fetch_long_short_ratio(http::LimitedClient& c,
                                                                        rest::FetchLongShortRatio& r) const;
  Result<rest::DepthSnapshot> fetch_depth_snapshot(http::LimitedClient& c, rest::FetchDepthSnapshot& r) const;
  Result<std::vector<Trade>> fetch_trades(http::LimitedClient& c, rest::FetchTrades& r) const;
  Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient& c, rest::FetchAggTradesPage& r) const;
  Result<std::vector<Trade>> fetch_vision_day(http::LimitedClient& c, rest::FetchVisionDay& r) const;
  Result<std::uint64_t> stream_vision_day(http::LimitedClient& c, rest::StreamVisionDay& r) const;
};

}  // namespace qv::market::binance
