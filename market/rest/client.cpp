#include "market/rest/client.hpp"

#include <initializer_list>

#include "market/rest/port_async.hpp"

namespace qv::market::rest {
namespace {

using E = Exchange;

bool one_of(Exchange e, std::initializer_list<Exchange> set) {
  for (Exchange x : set) {
    if (x == e) return true;
  }
  return false;
}

constexpr std::initializer_list<Exchange> kDerivatives = {E::BinanceLinear, E::BinanceInverse, E::BybitLinear,
                                                          E::BybitInverse,  E::LighterLinear,  E::OkexLinear,
                                                          E::OkexInverse};
constexpr std::initializer_list<Exchange> kBinance = {E::BinanceLinear, E::BinanceInverse, E::BinanceSpot};

// Steps 1-4 of a fetch: the offer check, then the venue's slot and port.
// Either the port to use or the error to return.
std::expected<const RequestPort*, AdapterError> route(const RequestPortClient& client, const TickerInfo& info,
                                                      bool offered, std::string_view not_available) {
  Exchange e = info.ticker.exchange();
  if (!offered) return std::unexpected(AdapterError::invalid_request(fmt::format(fmt::runtime(not_available), to_string(e))));
  const auto* slot = client.slot(venue(e));
  if (!slot || !*slot) return std::unexpected(adapter_unavailable(venue(e)));
  return &(*slot)->port_for(market_kind(e));
}

template <class R, class... Args>
Awaitable<Result<typename R::Payload>> fetch(const RequestPortClient& client, TickerInfo info, bool offered,
                                             std::string_view not_available, Args... args) {
  auto port = route(client, info, offered, not_available);
  if (!port) co_return std::unexpected(std::move(port.error()));
  co_return co_await (*port)->exchange<R>(Lane::Normal, std::move(info), std::move(args)...);
}

}  // namespace

AdapterError adapter_unavailable(Venue venue) {
  return AdapterError::adapter_unavailable(venue, fmt::format("Adapter unavailable for venue {}", display_name(venue)));
}

const RequestPort& VenueHandle::port_for(MarketKind kind) const {
  return ports.size() == 3 ? ports[static_cast<std::size_t>(kind)] : ports.front();
}

Awaitable<Result<DepthSnapshot>> VenueHandle::priority_depth_snapshot(Ticker ticker) const {
  const RequestPort& port = port_for(market_kind(ticker.exchange()));
  co_return co_await port.priority_depth_snapshot(std::move(ticker));
}

const std::optional<VenueHandle>* RequestPortClient::slot(Venue v) const {
  switch (v) {
    case Venue::Binance: return &binance;
    case Venue::Bybit: return &bybit;
    case Venue::Hyperliquid: return &hyperliquid;
    case Venue::Lighter: return &lighter;
    case Venue::Okex: return &okx;
    case Venue::Mexc:
    case Venue::BitgetTradFi: return nullptr;
  }
  return nullptr;
}

std::optional<VenueHandle>* RequestPortClient::slot(Venue v) {
  return const_cast<std::optional<VenueHandle>*>(static_cast<const RequestPortClient*>(this)->slot(v));
}

Awaitable<Result<std::vector<Kline>>> RequestPortClient::fetch_klines(TickerInfo info, Timeframe timeframe,
                                                                      TimeRange range) const {
  return fetch<FetchKlines>(*this, std::move(info), true, "", range, timeframe);
}

Awaitable<Result<std::vector<OpenInterestPoint>>> RequestPortClient::fetch_open_interest(TickerInfo info,
                                                                                         Timeframe period,
                                                                                         TimeRange range) const {
  bool offered = one_of(info.ticker.exchange(), kDerivatives);
  return fetch<FetchOpenInterest>(*this, std::move(info), offered, "Open interest data not available for {}", range,
                                  period);
}

Awaitable<Result<OpenInterestPoint>> RequestPortClient::fetch_current_open_interest(TickerInfo info) const {
  bool offered = one_of(info.ticker.exchange(), kDerivatives);
  return fetch<FetchCurrentOpenInterest>(*this, std::move(info), offered,
                                         "Current open interest not available for {}");
}

Awaitable<Result<std::vector<FundingRatePoint>>> RequestPortClient::fetch_funding_rate(TickerInfo info,
                                                                                       TimeRange range) const {
  bool offered = one_of(info.ticker.exchange(), kDerivatives);
  return fetch<FetchFundingRates>(*this, std::move(info), offered, "Funding rate data not available for {}", range);
}

Awaitable<Result<std::vector<LongShortRatioPoint>>> RequestPortClient::fetch_long_short_ratio(TickerInfo info,
                                                                                              Timeframe period,
                                                                                              TimeRange range) const {
  bool offered = one_of(info.ticker.exchange(), {E::BinanceLinear, E::BinanceInverse});
  return fetch<FetchLongShortRatio>(*this, std::move(info), offered, "Long/short ratio data not available for {}",
                                    range, period);
}

Awaitable<Result<std::vector<Trade>>> RequestPortClient::fetch_trades(
    TickerInfo info, std::uint64_t start_ms, std::optional<std::filesystem::path> cache_dir) const {
  bool offered = one_of(info.ticker.exchange(), kBinance);
  return fetch<FetchTrades>(*this, std::move(info), offered, "Trade fetch not available for {}", std::move(cache_dir),
                            start_ms);
}

Awaitable<Result<std::vector<Trade>>> RequestPortClient::fetch_agg_trades_page(
    TickerInfo info, std::optional<std::uint64_t> from_id) const {
  bool offered = has_adapter(info.ticker.exchange());
  return fetch<FetchAggTradesPage>(*this, std::move(info), offered, "AggTrades page fetch not available for {}",
                                   from_id);
}

Awaitable<Result<std::vector<Trade>>> RequestPortClient::fetch_vision_day(TickerInfo info,
                                                                          std::chrono::year_month_day date,
                                                                          std::filesystem::path cache_dir) const {
  bool offered = one_of(info.ticker.exchange(), kBinance);
  return fetch<FetchVisionDay>(*this, std::move(info), offered, "Vision aggTrades day fetch not available for {}",
                               std::move(cache_dir), date);
}

Awaitable<Result<TickerInfoMap>> RequestPortClient::fetch_ticker_info(Venue v, std::vector<MarketKind> markets) const {
  const auto* s = slot(v);
  if (!s || !*s) co_return std::unexpected(adapter_unavailable(v));
  const VenueHandle& handle = **s;
  if (v == Venue::Okex) {
    MarketSelector selector(std::move(markets));
    co_return co_await handle.port_for(MarketKind::Spot).exchange<FetchTickerInfo>(Lane::Normal, std::move(selector));
  }
  TickerInfoMap all;
  for (MarketKind kind : markets) {
    MarketSelector selector = v == Venue::Binance ? MarketSelector(BinanceSelector{std::nullopt, kind})
                                                  : MarketSelector(kind);
    auto part = co_await handle.port_for(kind).exchange<FetchTickerInfo>(Lane::Normal, std::move(selector));
    if (!part) co_return std::unexpected(std::move(part.error()));
    for (auto& [ticker, info] : *part) all.insert_or_assign(ticker, std::move(info));
  }
  co_return all;
}

}  // namespace qv::market::rest
