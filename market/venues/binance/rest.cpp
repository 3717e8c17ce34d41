#include "market/venues/binance/rest.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json/value.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"
#include "market/kline_aggregate.hpp"
#include "market/payload/parse_failure.hpp"
#include "market/payload/received_values.hpp"
#include "market/venues/binance/stream_frame.hpp"
#include "market/venues/stream_lookup.hpp"

namespace qv::market::binance {
namespace {

using rest::DepthSnapshot;
using rest::FundingRatePoint;
using rest::LongShortRatioPoint;
using rest::OpenInterestPoint;

MarketKind market_of(const Ticker& ticker) { return market_kind(ticker.exchange()); }

// The value times 10^p of the instrument's contract size, or unchanged.
double in_contract_units(const TickerInfo& info, double value) {
  return info.contract_size ? value * std::pow(10.0, info.contract_size->power) : value;
}

std::string endpoint(const BinanceUrls& urls, MarketKind market, std::string_view name) {
  return fmt::format("{}{}{}", urls.base(market), path_prefix(market), name);
}

// A decimal string or a JSON number; none for anything else.
std::optional<double> decimal_of(const nlohmann::json& v) {
  auto r = json::read_value<double, json::FloatOrText>(v);
  if (!r) return std::nullopt;
  return *r;
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view key) {
  static const nlohmann::json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// A string member other than all of `allowed` (an absent or non-string
// member passes).
bool string_outside(const nlohmann::json& object, std::string_view key, std::initializer_list<std::string_view> allowed) {
  const auto& v = member(object, key);
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  return std::none_of(allowed.begin(), allowed.end(), [&](std::string_view a) { return s == a; });
}

std::optional<Ticker> ticker_for(std::string_view symbol, Exchange exchange, bool warn) {
  if (!http::log_unsupported_ticker(exchange, symbol, warn)) return std::nullopt;
  auto t = Ticker::create(symbol, exchange);
  if (!t) {
    QV_LOG_WARN(log_target::kMarketAdapter, "Unsupported ticker: '{}': {} ({})", to_string(exchange), symbol,
                to_string(t.error()));
    return std::nullopt;
  }
  return *t;
}

Result<std::uint64_t> perp_kline_weight(std::uint64_t limit) {
  if (limit >= 1 && limit <= 100) return 1;
  if (limit >= 101 && limit <= 500) return 2;
  if (limit >= 501 && limit <= 1000) return 5;
  if (limit >= 1001 && limit <= 1500) return 10;
  return std::unexpected(
      AdapterError::invalid_request(fmt::format("Unsupported kline limit parameter for perps market: {}", limit)));
}

Kline kline_from_row(const TickerInfo& info, const SizeConversion& sizes, const FetchedKline& row) {
  return received_kline(ReceivedBar{row.open_time, row.open, row.high, row.low, row.close, row.volume,
                                    row.taker_buy_volume},
                        info, sizes);
}

// Ordered by time, the first of equal times kept.
template <class T>
void sort_unique_by_time(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.time < b.time; });
  items.erase(std::unique(items.begin(), items.end(), [](const T& a, const T& b) { return a.time == b.time; }),
              items.end());
}

// One-second bars for S5, S15 and S30, then folded into the requested bars.
Result<std::vector<Kline>> fetch_second_klines(http::LimitedClient& worker, const BinanceUrls& urls,
                                               const TickerInfo& info, TimeRange range, Timeframe timeframe) {
  const std::uint64_t s = to_milliseconds(timeframe) / 1000;
  std::uint64_t target = std::min<std::uint64_t>(400 * s, 6000);
  if (range) target = std::clamp<std::uint64_t>(saturating_sub(range->second, range->first) / 1000 + 2, 80 * s, 6000);
  std::vector<Kline> bars;
  std::uint64_t previous_first = 0;
  for (int page = 0; page < 8; ++page) {
    std::uint64_t limit = std::min<std::uint64_t>(target - bars.size(), 1000);
    TimeRange window = range;
    if (page > 0) {
      std::uint64_t end = saturating_sub(previous_first, 1);
      window = std::pair{range ? range->first : saturating_sub(end, limit * 1000), end};
    }
    auto got = fetch_kline_page(worker, urls, info, window, Timeframe::MS1000, limit);
    if (!got) return std::unexpected(std::move(got.error()));
    if (got->empty()) break;
    previous_first = got->front().time;
    bars.insert(bars.end(), got->begin(), got->end());
    sort_unique_by_time(bars);
    if ((range && previous_first <= range->first) || bars.size() >= target) break;
  }
  return aggregate_klines(bars, timeframe);
}

Result<std::vector<Trade>> fetch_trade_rows(http::LimitedClient& worker, const TickerInfo& info,
                                            const std::string& url, std::uint64_t weight) {
  auto rows = http::http_request_json<std::vector<DeTrade>>(worker, std::nullopt, url, weight);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<Trade> trades;
  trades.reserve(rows->size());
  const SizeConversion sizes = trade_size_conversion(info, market_of(info.ticker));
  for (const DeTrade& row : *rows) trades.push_back(trade_from_row(info, sizes, row));
  return trades;
}

std::uint64_t agg_trades_weight(MarketKind market) { return market == MarketKind::Spot ? 4 : 20; }

Result<void> refuse_spot(const TickerInfo& info, std::string_view what, bool log) {
  MarketKind market = market_of(info.ticker);
  if (market != MarketKind::Spot) return {};
  std::string text = fmt::format("Unsupported market type for {}: {}", what, debug_name(market));
  if (log) QV_LOG_ERROR(kFetchTarget, "{}", text);
  return std::unexpected(AdapterError::invalid_request(std::move(text)));
}

// How an endpoint of the futures data service treats its window.
struct HistoryRules {
  bool log_end_error = false;   // log the refusal of a window that ends too early
  std::string_view adjust_what;  // "" or "long/short " in the clipping warning
  std::uint64_t default_limit = 0;  // without a window
};

// Appends the window of a futures data request to `url`: those endpoints keep
// 30 days, so an older start is clipped and an older end refused. False when
// the window leaves nothing to ask for.
Result<bool> append_history_window(std::string& url, const http::LimitedClient& worker, TimeRange range,
                                   Timeframe period, const HistoryRules& rules) {
  if (!range) {
    url += fmt::format("&limit={}", rules.default_limit);
    return true;
  }
  auto [start, end] = *range;
  auto now = unix_now(worker);
  if (!now) return std::unexpected(std::move(now.error()));
  std::uint64_t floor = saturating_sub(*now, kThirtyDaysMs);
  if (end < floor) {
    std::string text = fmt::format("Requested end time {} is before available data (30 days is the API limit)", end);
    if (rules.log_end_error) QV_LOG_ERROR(kFetchTarget, "{}", text);
    return std::unexpected(AdapterError::invalid_request(std::move(text)));
  }
  if (start < floor) {
    QV_LOG_WARN(kFetchTarget, "Adjusting {}start time from {} to {} (30 days limit)", rules.adjust_what, start, floor);
    start = floor;
  }
  if (end < start) return false;
  std::uint64_t length = to_milliseconds(period);
  std::uint64_t span = end - start;
  std::uint64_t limit = span < length ? 1 : std::min<std::uint64_t>(span / length, 500);
  url += fmt::format("&startTime={}&endTime={}&limit={}", start, end, limit);
  return true;
}

}  // namespace

const std::string& BinanceUrls::base(MarketKind market) const {
  switch (market) {
    case MarketKind::Spot: return spot;
    case MarketKind::LinearPerps: return usdm;
    case MarketKind::InversePerps: return coinm;
  }
  return spot;
}

void check_routing(const http::LimitedClient& worker, MarketKind request_market) {
  if (worker.market != request_market) panic(std::string(kWrongWorker));
}

std::string_view path_prefix(MarketKind market) {
  switch (market) {
    case MarketKind::Spot: return "/api/v3/";
    case MarketKind::LinearPerps: return "/fapi/v1/";
    case MarketKind::InversePerps: return "/dapi/v1/";
  }
  return "/api/v3/";
}

std::string query_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

SizeConversion trade_size_conversion(const TickerInfo& info, MarketKind market) {
  return size_conversion(info, market == MarketKind::InversePerps ? SizeUnit::Contracts : SizeUnit::Base);
}

Trade trade_from_row(const TickerInfo& info, const SizeConversion& sizes, const DeTrade& row) {
  return received_trade(row.agg_trade_id, row.time, row.price, row.qty, row.buyer_is_maker, info, sizes);
}

Result<std::uint64_t> unix_now(const http::LimitedClient& worker) {
  std::int64_t now = worker.clock->unix_millis();
  if (now < 0) {
    return std::unexpected(
        AdapterError::parsing(fmt::format("System clock before UNIX_EPOCH: {} ms before the epoch", -now)));
  }
  return static_cast<std::uint64_t>(now);
}

std::uint64_t clamped_now(const http::LimitedClient& worker) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(worker.clock->unix_millis(), 0));
}

// --- klines -----------------------------------------------------------------------

Result<std::vector<Kline>> fetch_kline_page(http::LimitedClient& worker, const BinanceUrls& urls,
                                            const TickerInfo& info, TimeRange range, Timeframe timeframe,
                                            std::optional<std::uint64_t> limit) {
  MarketKind market = market_of(info.ticker);
  if (range && range->second < range->first) return std::vector<Kline>{};
  const std::uint64_t length = to_milliseconds(timeframe);
  std::string url = fmt::format("{}?symbol={}&interval={}", endpoint(urls, market, "klines"),
                                query_value(info.ticker.as_str()), interval_text(timeframe));
  std::uint64_t sent_limit = 0;
  if (range) {
    auto [start, end] = *range;
    std::uint64_t n = (end - start) / length;
    if (n >= 2) {
      sent_limit = std::min<std::uint64_t>(n + 1, 1000);
    } else {
      start = saturating_sub(start, 5 * length);
      end = saturating_add(end, 5 * length);
      sent_limit = n + 11;
    }
    url += fmt::format("&startTime={}&endTime={}&limit={}", start, end, sent_limit);
  } else {
    sent_limit = limit.value_or(1000);
    url += fmt::format("&limit={}", sent_limit);
  }
  std::uint64_t weight = 2;
  if (market != MarketKind::Spot) {
    auto w = perp_kline_weight(sent_limit);
    if (!w) return std::unexpected(std::move(w.error()));
    weight = *w;
  }
  auto rows = http::http_request_json<std::vector<FetchedKline>>(worker, std::nullopt, url, weight);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<Kline> bars;
  bars.reserve(rows->size());
  const SizeConversion sizes = trade_size_conversion(info, market);
  for (const FetchedKline& row : *rows) bars.push_back(kline_from_row(info, sizes, row));
  return normalize_klines(std::move(bars), length);
}

Result<std::vector<Kline>> fetch_klines(http::LimitedClient& worker, const BinanceUrls& urls,
                                        MarketKind request_market, const TickerInfo& info, TimeRange range,
                                        Timeframe timeframe) {
  check_routing(worker, request_market);
  if (range && range->second < range->first) return std::vector<Kline>{};
  if (timeframe == Timeframe::S5 || timeframe == Timeframe::S15 || timeframe == Timeframe::S30) {
    return fetch_second_klines(worker, urls, info, range, timeframe);
  }
  return fetch_kline_page(worker, urls, info, range, timeframe, std::nullopt);
}

// --- whole-market operations ------------------------------------------------------

Result<rest::TickerInfoMap> fetch_ticker_info(http::LimitedClient& worker, const BinanceUrls& urls,
                                              MarketKind market) {
  check_routing(worker, market);
  std::string url = endpoint(urls, market, "exchangeInfo");
  auto text = http::http_request_with_limits(worker, std::nullopt, url, market == MarketKind::Spot ? 20 : 1);
  if (!text) return std::unexpected(std::move(text.error()));
  auto parsed = json::read<nlohmann::json>(*text);
  auto fail = [](std::string t) { return std::unexpected(AdapterError::parsing(std::move(t))); };
  if (!parsed) return fail(fmt::format("Failed to parse exchange info: {}", parsed.error().to_string()));
  const auto& symbols = member(*parsed, "symbols");
  if (!symbols.is_array()) return fail("Missing symbols array");
  const Exchange exchange = binance_exchange(market);
  rest::TickerInfoMap out;
  for (const auto& s : symbols) {
    const auto& symbol = member(s, "symbol");
    if (!symbol.is_string()) return fail("Missing symbol");
    auto ticker = ticker_for(symbol.get_ref<const std::string&>(), exchange, true);
    if (!ticker) continue;
    if (string_outside(s, "contractType", {"PERPETUAL"}) || string_outside(s, "quoteAsset", {"USD", "USDT", "USDC"}) ||
        string_outside(s, "status", {"TRADING", "HALT"})) {
      continue;
    }
    const auto& filters = member(s, "filters");
    if (!filters.is_array()) return fail("Missing filters array");
    const nlohmann::json* price_filter = nullptr;
    const nlohmann::json* lot_size = nullptr;
    for (const auto& f : filters) {
      const auto& type = member(f, "filterType");
      if (!type.is_string()) continue;
      if (!price_filter && type == "PRICE_FILTER") price_filter = &f;
      if (!lot_size && type == "LOT_SIZE") lot_size = &f;
    }
    if (!lot_size) return fail("Missing minQty in LOT_SIZE filter");
    auto min_qty = decimal_of(member(*lot_size, "minQty"));
    if (!min_qty) return fail("Failed to parse minQty");
    std::optional<float> contract_size;
    if (auto c = decimal_of(member(s, "contractSize"))) contract_size = static_cast<float>(*c);
    if (!price_filter) {
      out.insert_or_assign(*ticker, std::nullopt);
      continue;
    }
    auto tick = decimal_of(member(*price_filter, "tickSize"));
    if (!tick) return fail("tickSize not found");
    out.insert_or_assign(*ticker, TickerInfo::make(*ticker, static_cast<float>(*tick), static_cast<float>(*min_qty),
                                                   contract_size));
  }
  return out;
}

Result<rest::TickerStatsMap> fetch_ticker_stats(
    http::LimitedClient& worker, const BinanceUrls& urls, MarketKind market,
    const std::optional<std::unordered_map<Ticker, std::int8_t>>& contract_sizes) {
  check_routing(worker, market);
  std::string url = endpoint(urls, market, "ticker/24hr");
  auto rows = http::http_request_json<std::vector<nlohmann::json>>(worker, std::nullopt, url,
                                                                   market == MarketKind::Spot ? 80 : 40);
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto fail = [](std::string t) { return std::unexpected(AdapterError::parsing(std::move(t))); };
  const Exchange exchange = binance_exchange(market);
  rest::TickerStatsMap out;
  for (const auto& row : *rows) {
    const auto& symbol = member(row, "symbol");
    if (!symbol.is_string()) return fail("Symbol not found");
    auto ticker = ticker_for(symbol.get_ref<const std::string&>(), exchange, false);
    if (!ticker) continue;
    auto last = decimal_of(member(row, "lastPrice"));
    if (!last) return fail("Last price not found");
    auto change = decimal_of(member(row, "priceChangePercent"));
    if (!change) return fail("Price change percent not found");
    double volume = 0;
    if (market == MarketKind::InversePerps) {
      auto contracts = decimal_of(member(row, "volume"));
      if (!contracts) return fail("Volume not found");
      std::optional<std::int8_t> p;
      if (contract_sizes) {
        if (auto it = contract_sizes->find(*ticker); it != contract_sizes->end()) p = it->second;
      }
      if (!p) {
        QV_LOG_DEBUG(kFetchTarget, "Missing contract size for {}, skipping ticker in stats", ticker->debug_string());
        continue;
      }
      volume = *contracts * std::pow(10.0, *p);
    } else {
      auto v = decimal_of(member(row, "quoteVolume"));
      if (!v) v = decimal_of(member(row, "volume"));
      if (!v) return fail("Volume not found");
      volume = *v;
    }
    out.insert_or_assign(*ticker, rest::TickerStats{Price::from_f64(*last), Qty::from_f64(volume),
                                                    static_cast<float>(*change)});
  }
  return out;
}

// --- derivatives metrics ----------------------------------------------------------

Result<std::vector<FundingRatePoint>> fetch_funding_rates(http::LimitedClient& worker, const BinanceUrls& urls,
                                                          const TickerInfo& info, TimeRange range) {
  MarketKind market = market_of(info.ticker);
  check_routing(worker, market);
  if (auto r = refuse_spot(info, "funding rate", false); !r) return std::unexpected(std::move(r.error()));
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (range) {
    std::tie(start, end) = *range;
  } else {
    auto now = unix_now(worker);
    if (!now) return std::unexpected(std::move(now.error()));
    end = *now;
    start = saturating_sub(*now, kThirtyDaysMs);
  }
  if (start > end) return std::vector<FundingRatePoint>{};
  const std::string head = endpoint(urls, market, "fundingRate");
  const std::string symbol = query_value(info.ticker.as_str());
  std::vector<FundingRatePoint> points;
  std::uint64_t cursor = start;
  for (;;) {
    std::string url = fmt::format("{}?symbol={}&startTime={}&endTime={}&limit={}", head, symbol, cursor, end, 1000);
    auto rows = http::http_request_json<std::vector<DeFundingRate>>(worker, std::nullopt, url, 1);
    if (!rows) return std::unexpected(std::move(rows.error()));
    bool moved = false;
    for (const DeFundingRate& row : *rows) {
      if (row.funding_time < start || row.funding_time > end) continue;
      points.push_back({row.funding_time, row.funding_rate});
      if (row.funding_time >= cursor) {
        cursor = saturating_add(row.funding_time, 1);
        moved = true;
      }
    }
    if (!(moved && rows->size() >= 1000 && cursor <= end)) break;
  }
  sort_unique_by_time(points);
  return points;
}

Result<std::vector<OpenInterestPoint>> fetch_open_interest_history(http::LimitedClient& worker,
                                                                   const BinanceUrls& urls, const TickerInfo& info,
                                                                   TimeRange range, Timeframe period) {
  MarketKind market = market_of(info.ticker);
  check_routing(worker, market);
  if (auto r = refuse_spot(info, "open interest", true); !r) return std::unexpected(std::move(r.error()));
  std::string url;
  std::uint64_t weight = 1;
  if (market == MarketKind::LinearPerps) {
    url = fmt::format("{}/futures/data/openInterestHist?symbol={}", urls.usdm, query_value(info.ticker.as_str()));
    weight = 12;
  } else {
    std::string_view symbol = info.ticker.as_str();
    auto cut = symbol.find('_');
    if (cut == std::string_view::npos) {
      std::string text = fmt::format("Unsupported inverse ticker format for open interest: {}", symbol);
      QV_LOG_ERROR(kFetchTarget, "{}", text);
      return std::unexpected(AdapterError::invalid_request(std::move(text)));
    }
    url = fmt::format("{}/futures/data/openInterestHist?pair={}&contractType=PERPETUAL", urls.coinm,
                      query_value(symbol.substr(0, cut)));
  }
  url += fmt::format("&period={}", interval_text(period));
  auto window = append_history_window(url, worker, range, period, {true, "", 400});
  if (!window) return std::unexpected(std::move(window.error()));
  if (!*window) return std::vector<OpenInterestPoint>{};
  auto rows = http::http_request_json<std::vector<DeOpenInterest>>(worker, std::nullopt, url, weight);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<OpenInterestPoint> points;
  points.reserve(rows->size());
  for (const auto& row : *rows) points.push_back({row.timestamp, in_contract_units(info, row.sum_open_interest)});
  return points;
}

Result<std::vector<LongShortRatioPoint>> fetch_long_short_ratio(http::LimitedClient& worker, const BinanceUrls& urls,
                                                                const TickerInfo& info, TimeRange range,
                                                                Timeframe period) {
  MarketKind market = market_of(info.ticker);
  check_routing(worker, market);
  if (auto r = refuse_spot(info, "long/short ratio", false); !r) return std::unexpected(std::move(r.error()));
  std::string url = fmt::format("{}/futures/data/globalLongShortAccountRatio?symbol={}&period={}", urls.base(market),
                                query_value(info.ticker.as_str()), interval_text(period));
  auto window = append_history_window(url, worker, range, period, {false, "long/short ", 500});
  if (!window) return std::unexpected(std::move(window.error()));
  if (!*window) return std::vector<LongShortRatioPoint>{};
  auto rows = http::http_request_json<std::vector<DeLongShortRatio>>(worker, std::nullopt, url, 1);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<LongShortRatioPoint> points;
  points.reserve(rows->size());
  for (const auto& row : *rows) {
    points.push_back({row.timestamp, row.long_short_ratio, row.long_account, row.short_account});
  }
  return points;
}

Result<OpenInterestPoint> fetch_current_open_interest(http::LimitedClient& worker, const BinanceUrls& urls,
                                                      const TickerInfo& info) {
  MarketKind market = market_of(info.ticker);
  check_routing(worker, market);
  if (auto r = refuse_spot(info, "current open interest", false); !r) return std::unexpected(std::move(r.error()));
  std::string url =
      fmt::format("{}?symbol={}", endpoint(urls, market, "openInterest"), query_value(info.ticker.as_str()));
  auto row = http::http_request_json<DeCurrentOpenInterest>(worker, std::nullopt, url, 1);
  if (!row) return std::unexpected(std::move(row.error()));
  return OpenInterestPoint{row->time, in_contract_units(info, row->open_interest)};
}

// --- depth and trades -------------------------------------------------------------

Result<DepthSnapshot> fetch_depth_snapshot(http::LimitedClient& worker, const BinanceUrls& urls, const Ticker& ticker) {
  MarketKind market = market_of(ticker);
  check_routing(worker, market);
  const std::string symbol = ascii_upper(ticker.as_str());
  std::string url = fmt::format("{}?symbol={}&limit={}", endpoint(urls, market, "depth"), query_value(symbol), 1000);
  auto text = http::http_request_with_limits(worker, std::nullopt, url, market == MarketKind::Spot ? 50 : 20);
  if (!text) return std::unexpected(std::move(text.error()));
  if (market == MarketKind::Spot) {
    auto depth = json::read<FetchedSpotDepth>(*text);
    if (!depth) return std::unexpected(parse_failure_from_json_error(depth.error()));
    return DepthSnapshot{depth->last_update_id, clamped_now(worker), std::move(depth->bids), std::move(depth->asks)};
  }
  auto depth = json::read<FetchedPerpDepth>(*text);
  if (!depth) return std::unexpected(parse_failure_from_json_error(depth.error()));
  return DepthSnapshot{depth->last_update_id, depth->time, std::move(depth->bids), std::move(depth->asks)};
}

Result<std::vector<Trade>> fetch_agg_trades_page(http::LimitedClient& worker, const BinanceUrls& urls,
                                                 const TickerInfo& info, std::optional<std::uint64_t> from_id) {
  MarketKind market = market_of(info.ticker);
  check_routing(worker, market);
  std::string head = endpoint(urls, market, "aggTrades");
  std::string symbol = query_value(info.ticker.as_str());
  std::string url = from_id ? fmt::format("{}?symbol={}&fromId={}&limit=1000", head, symbol, *from_id)
                            : fmt::format("{}?symbol={}&limit=1000", head, symbol);
  return fetch_trade_rows(worker, info, url, agg_trades_weight(market));
}

Result<std::vector<Trade>> fetch_agg_trades_hour(http::LimitedClient& worker, const BinanceUrls& urls,
                                                 const TickerInfo& info, std::uint64_t from_ms) {
  MarketKind market = market_of(info.ticker);
  std::uint64_t now = clamped_now(worker);
  if (now < from_ms) return std::vector<Trade>{};
  std::uint64_t end = std::min(now, saturating_add(from_ms, 3'599'999));
  std::string url = fmt::format("{}?symbol={}&limit=1000&startTime={}&endTime={}", endpoint(urls, market, "aggTrades"),
                                query_value(info.ticker.as_str()), from_ms, end);
  return fetch_trade_rows(worker, info, url, agg_trades_weight(market));
}

}  // namespace qv::market::binance
