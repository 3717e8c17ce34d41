#include "market/venues/binance/fetch.hpp"

#include "base/panic.hpp"
#include "market/venues/binance/archive.hpp"

namespace qv::market::binance {
namespace {

// The Binance selector of a whole-market request; any other selector is a
// request routed to the wrong venue.
const rest::BinanceSelector& binance_selector(const rest::MarketSelector& selector) {
  const auto* s = std::get_if<rest::BinanceSelector>(&selector);
  if (!s) panic(std::string(kWrongWorker));
  return *s;
}

}  // namespace

Result<rest::TickerInfoMap> BinanceFetch::fetch_ticker_info(http::LimitedClient& c, rest::FetchTickerInfo& r) const {
  return binance::fetch_ticker_info(c, urls, binance_selector(r.selector).market);
}

Result<rest::TickerStatsMap> BinanceFetch::fetch_ticker_stats(http::LimitedClient& c,
                                                              rest::FetchTickerStats& r) const {
  const auto& s = binance_selector(r.selector);
  return binance::fetch_ticker_stats(c, urls, s.market, s.contract_sizes);
}

Result<std::vector<Kline>> BinanceFetch::fetch_klines(http::LimitedClient& c, rest::FetchKlines& r) const {
  return binance::fetch_klines(c, urls, market_kind(r.info.ticker.exchange()), r.info, r.range, r.timeframe);
}

Result<std::vector<rest::OpenInterestPoint>> BinanceFetch::fetch_open_interest(http::LimitedClient& c,
                                                                               rest::FetchOpenInterest& r) const {
  return fetch_open_interest_history(c, urls, r.info, r.range, r.period);
}

Result<rest::OpenInterestPoint> BinanceFetch::fetch_current_open_interest(http::LimitedClient& c,
                                                                          rest::FetchCurrentOpenInterest& r) const {
  return binance::fetch_current_open_interest(c, urls, r.info);
}

Result<std::vector<rest::FundingRatePoint>> BinanceFetch::fetch_funding_rates(http::LimitedClient& c,
                                                                              rest::FetchFundingRates& r) const {
  return binance::fetch_funding_rates(c, urls, r.info, r.range);
}

Result<std::vector<rest::LongShortRatioPoint>> BinanceFetch::fetch_long_short_ratio(
    http::LimitedClient& c, rest::FetchLongShortRatio& r) const {
  return binance::fetch_long_short_ratio(c, urls, r.info, r.range, r.period);
}

Result<rest::DepthSnapshot> BinanceFetch::fetch_depth_snapshot(http::LimitedClient& c,
                                                               rest::FetchDepthSnapshot& r) const {
  return binance::fetch_depth_snapshot(c, urls, r.ticker);
}

Result<std::vector<Trade>> BinanceFetch::fetch_trades(http::LimitedClient& c, rest::FetchTrades& r) const {
  return binance::fetch_trades(c, urls, r.info, r.start_ms, r.cache_dir);
}

Result<std::vector<Trade>> BinanceFetch::fetch_agg_trades_page(http::LimitedClient& c,
                                                               rest::FetchAggTradesPage& r) const {
  return binance::fetch_agg_trades_page(c, urls, r.info, r.from_id);
}

Result<std::vector<Trade>> BinanceFetch::fetch_vision_day(http::LimitedClient& c, rest::FetchVisionDay& r) const {
  return vision_day_fetch(c, urls, r.info, r.cache_dir, r.date);
}

Result<std::uint64_t> BinanceFetch::stream_vision_day(http::LimitedClient& c, rest::StreamVisionDay& r) const {
  return vision_day_stream(c, urls, r.info, r.cache_dir, r.date, r.batches);
}

}  // namespace qv::market::binance
