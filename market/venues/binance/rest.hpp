// The Binance REST operations of a Binance market worker (spot, USD-M or
// COIN-M futures): klines, catalog, 24-hour statistics, derivatives metrics,
// depth snapshots and aggregate-trade pages. Each runs synchronously on the
// worker's blocking thread: the routing check, the URL, one limited request
// per page, the record reader, the conversion. Nothing here retries.
//
// Symbols and pairs put into a query are percent-encoded, so a ticker from
// saved state or an agent tool can never add query parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_targets.hpp"
#include "market/adapter_error.hpp"
#include "market/http/request.hpp"
#include "market/rest/port.hpp"
#include "market/size_conversion.hpp"
#include "market/venues/binance/rest_records.hpp"

namespace qv::market::binance {

using rest::Result;
using rest::TimeRange;

// Scheme and host of each service, without a trailing slash; settings, so
// that tests point them at loopback servers.
struct BinanceUrls {
  std::string spot = "https://api.binance.com";
  std::string usdm = "https://fapi.binance.com";
  std::string coinm = "https://dapi.binance.com";
  std::string archive = "https://data.binance.vision";

  const std::string& base(MarketKind market) const;
};

inline constexpr std::string_view kFetchTarget = log_target::kMarketAdapterBinanceFetch;
inline constexpr std::string_view kWrongWorker = "Binance request routed to wrong market worker";
inline constexpr std::uint64_t kThirtyDaysMs = 2'592'000'000;

// Panics with "Binance request routed to wrong market worker" unless the
// worker serves `request_market`.
void check_routing(const http::LimitedClient& worker, MarketKind request_market);

// "/api/v3/", "/fapi/v1/" or "/dapi/v1/".
std::string_view path_prefix(MarketKind market);
// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string query_value(std::string_view text);

// How sizes of `market` become Qty: contracts (times the contract size, 1
// when none is known) on COIN-M, the base asset elsewhere.
SizeConversion trade_size_conversion(const TickerInfo& info, MarketKind market);
// The conversion of one aggregate-trade row (`sizes`: trade_size_conversion).
Trade trade_from_row(const TickerInfo& info, const SizeConversion& sizes, const DeTrade& row);

// The worker's "now" in Unix ms; parse kind "System clock before
// UNIX_EPOCH: {}" when the clock reads before 1970.
Result<std::uint64_t> unix_now(const http::LimitedClient& worker);
// The worker's "now" in Unix ms, 0 when the clock reads before 1970.
std::uint64_t clamped_now(const http::LimitedClient& worker);

// --- klines -----------------------------------------------------------------------

// One kline request: the bars of one response, normalised. An end before the
// start gives an empty list without a request.
Result<std::vector<Kline>> fetch_kline_page(http::LimitedClient& worker, const BinanceUrls& urls,
                                            const TickerInfo& info, TimeRange range, Timeframe timeframe,
                                            std::optional<std::uint64_t> limit);
// The klines of a request; S5, S15 and S30 are built from one-second bars.
Result<std::vector<Kline>> fetch_klines(http::LimitedClient& worker, const BinanceUrls& urls,
                                        MarketKind request_market, const TickerInfo& info, TimeRange range,
                                        Timeframe timeframe);

// --- whole-market operations ------------------------------------------------------

Result<rest::TickerInfoMap> fetch_ticker_info(http::LimitedClient& worker, const BinanceUrls& urls,
                                              MarketKind market);
Result<rest::TickerStatsMap> fetch_ticker_stats(
    http::LimitedClient& worker, const BinanceUrls& urls, MarketKind market,
    const std::optional<std::unordered_map<Ticker, std::int8_t>>& contract_sizes);

// --- derivatives metrics ----------------------------------------------------------

Result<std::vector<rest::FundingRatePoint>> fetch_funding_rates(http::LimitedClient& worker, const BinanceUrls& urls,
                                                                const TickerInfo& info, TimeRange range);
Result<std::vector<rest::OpenInterestPoint>> fetch_open_interest_history(http::LimitedClient& worker,
                                                                         const BinanceUrls& urls,
                                                                         const TickerInfo& info, TimeRange range,
                                                                         Timeframe period);
Result<std::vector<rest::LongShortRatioPoint>> fetch_long_short_ratio(http::LimitedClient& worker,
                                                                      const BinanceUrls& urls,
                                                                      const TickerInfo& info, TimeRange range,
                                                                      Timeframe period);
Result<rest::OpenInterestPoint> fetch_current_open_interest(http::LimitedClient& worker, const BinanceUrls& urls,
                                                            const TickerInfo& info);

// --- depth and trades -------------------------------------------------------------

Result<rest::DepthSnapshot> fetch_depth_snapshot(http::LimitedClient& worker, const BinanceUrls& urls,
                                                 const Ticker& ticker);
Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient& worker, const BinanceUrls& urls,
                                                 const TickerInfo& info, std::optional<std::uint64_t> from_id);
// One REST request for the trades from `from_ms` to at most one hour later
// (never past now); empty without a request when from_ms is in the future.
Result<std::vector<Trade>> fetch_agg_trades_hour(http::LimitedClient& worker, const BinanceUrls& urls,
                                                 const TickerInfo& info, std::uint64_t from_ms);

}  // namespace qv::market::binance
