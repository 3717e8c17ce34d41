#include "market/venues/binance/streams.hpp"

#include <cmath>
#include <cstdlib>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "market/payload/received_values.hpp"
#include "market/venues/binance/rest.hpp"
#include "market/venues/binance/stream_frame.hpp"
#include "market/venues/binance/stream_hooks.hpp"
#include "market/venues/stream_lookup.hpp"

namespace qv::market::binance {
namespace {

namespace asio = boost::asio;
constexpr std::string_view kTarget = log_target::kMarketAdapterBinanceStream;

std::string lower_symbol(const Ticker& t) { return to_lower_unicode(t.as_str()); }

// S5, S15 and S30 bars are folded from the one-second bars of the stream.
bool from_second_bars(Timeframe tf) { return tf == Timeframe::S5 || tf == Timeframe::S15 || tf == Timeframe::S30; }

template <class Item, class Topic>
std::string join_topics(const std::vector<Item>& items, Topic topic) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += '/';
    out += topic(item);
  }
  return out;
}

StreamSettings binance_settings(std::vector<StreamKind> kinds) {
  return StreamSettings{net::Heartbeat{net::Heartbeat::Kind::Ping, "qz"},
                        std::make_shared<const std::vector<StreamKind>>(std::move(kinds)), std::nullopt};
}

}  // namespace

// --- endpoints and topics ---------------------------------------------------------

StreamTarget combined_stream_target(const StreamEndpoints& endpoints, MarketKind market, StreamPath path,
                                    std::string_view topics) {
  if (market == MarketKind::Spot) {
    std::uint16_t port = endpoints.port.value_or(9443);
    return {endpoints.spot_host,
            fmt::format("{}://{}:{}/stream?streams={}", endpoints.scheme, endpoints.spot_host, port, topics)};
  }
  const std::string& host = market == MarketKind::LinearPerps ? endpoints.usdm_host : endpoints.coinm_host;
  std::string authority = endpoints.port ? fmt::format("{}:{}", host, *endpoints.port) : host;
  std::string_view p = path == StreamPath::Market ? "market/stream" : "public/stream";
  return {host, fmt::format("{}://{}/{}?streams={}", endpoints.scheme, authority, p, topics)};
}

std::string_view kline_interval(Timeframe tf) {
  return from_second_bars(tf) ? std::string_view("1s") : interval_text(tf);
}

std::string depth_topic(const Ticker& t, std::uint32_t interval_ms) {
  return fmt::format("{}@depth@{}ms", lower_symbol(t), interval_ms);
}
std::string kline_topic(const Ticker& t, Timeframe tf) {
  return fmt::format("{}@kline_{}", lower_symbol(t), kline_interval(tf));
}
std::string mini_ticker_topic(const Ticker& t) { return fmt::format("{}@miniTicker", ascii_lower(t.as_str())); }
std::string trade_topic(const Ticker& t) { return fmt::format("{}@aggTrade", lower_symbol(t)); }
std::string mark_price_topic(const Ticker& t) { return fmt::format("{}@markPrice@1s", lower_symbol(t)); }
std::string liquidation_topic(const Ticker& t) { return fmt::format("{}@forceOrder", lower_symbol(t)); }

Task<std::expected<net::WsConnection, std::string>> connect_combined_stream(Clock& clock,
                                                                            const StreamEndpoints& endpoints,
                                                                            std::string topics,
                                                                            std::optional<net::Proxy> proxy,
                                                                            MarketKind market, StreamPath path) {
  StreamTarget target = combined_stream_target(endpoints, market, path, topics);
  auto ws = co_await net::connect_websocket(clock, std::move(target.host), std::move(target.url), {},
                                            std::move(proxy));
  if (!ws) co_return std::unexpected(fmt::format("Failed to connect to websocket: {}", ws.error()));
  co_return std::move(*ws);
}

Task<std::expected<net::WsConnection, std::string>> CombinedStreamConnector::connect() const {
  return connect_combined_stream(*clock, endpoints, topics, proxy, market, path);
}

Task<std::expected<net::WsConnection, std::string>> TradeHooks::connect() { return connector_.connect(); }
Task<std::expected<net::WsConnection, std::string>> KlineHooks::connect() { return connector_.connect(); }
Task<std::expected<net::WsConnection, std::string>> TickerSetHooks::connect() { return connector_.connect(); }

// --- decoders and conversions ---------------------------------------------------------

std::expected<StreamMarkPrice, std::string> decode_mark_price_message(std::string_view payload) {
  auto m = read_envelope_or_bare(payload, &CombinedMarkPrice::data);
  if (!m) return std::unexpected(m.error().to_string());
  return std::move(*m);
}

std::expected<StreamForceOrderInner, std::string> decode_liquidation_message(std::string_view payload) {
  auto event = read_envelope_or_bare(payload, &CombinedForceOrder::data);
  if (!event) return std::unexpected(event.error().to_string());
  return std::move(event->order);
}

std::optional<BinanceLiquidation> binance_liquidation_from_force_order(const StreamForceOrderInner& order) {
  double qty = order.filled_qty > 0 ? order.filled_qty : order.last_filled_qty;
  double price = order.avg_price > 0 ? order.avg_price : order.price;
  // A value that is not a finite number above 0 makes no liquidation.
  if (!(std::isfinite(qty) && qty > 0) || !(std::isfinite(price) && price > 0)) return std::nullopt;
  bool sell = order.side.size() == 4 && ascii_lower(order.side) == "sell";
  return BinanceLiquidation{order.symbol, order.trade_time, Price::from_f64(price), Qty::from_f64(qty), sell};
}

bool adaptive_depth_switch(const std::optional<std::string>& value) { return value == "1"; }

// --- trades ---------------------------------------------------------------------------

TradeHooks::TradeHooks(CombinedStreamConnector connector, const std::vector<TickerInfo>& items)
    : connector_(std::move(connector)) {
  for (const auto& info : items) ticker_infos_.insert(info, trade_size_conversion(info, connector_.market));
}

std::expected<std::vector<StreamEvent>, std::string> TradeHooks::parse(std::string_view payload) {
  auto frame = decode_binance_stream_message(payload, connector_.market);
  if (!frame) return std::vector<StreamEvent>{};
  auto* t = std::get_if<TradeFrame>(&*frame);
  if (!t) return std::vector<StreamEvent>{};
  const auto* entry = ticker_infos_.get(t->ticker);
  if (!entry) {
    if (warned_.insert(t->ticker).second) {
      QV_LOG_WARN(kTarget, "ignoring Binance trade for unknown ticker: {}", t->ticker);
    }
    return std::vector<StreamEvent>{};
  }
  const StreamTrade& r = t->trade;
  trade_buffers_.push(t->ticker,
                      received_trade(r.agg_trade_id, r.time, r.price, r.qty, r.is_buyer_maker, entry->info, entry->size));
  return std::vector<StreamEvent>{};
}

// --- klines ---------------------------------------------------------------------------

KlineHooks::KlineHooks(CombinedStreamConnector connector, const std::vector<std::pair<TickerInfo, Timeframe>>& items)
    : connector_(std::move(connector)) {
  for (const auto& [info, tf] : items) {
    intervals_.insert(std::string(kline_interval(tf)));
    auto [it, fresh] = instruments_.try_emplace(info.ticker, Instrument{info, trade_size_conversion(info, connector_.market), {}});
    auto& tfs = it->second.timeframes;
    if (std::find(tfs.begin(), tfs.end(), tf) == tfs.end()) tfs.push_back(tf);
  }
}

Kline KlineHooks::fold_second(const Ticker& ticker, Timeframe tf, std::uint64_t second, Kline bar) {
  bar.time = floor_time(tf, second);
  auto [it, fresh] = partials_.try_emplace(PartialKey{ticker, tf}, Partial{std::nullopt, bar, second});
  Partial& p = it->second;
  if (!fresh) {
    if (p.latest.time != bar.time) {
      p = Partial{std::nullopt, bar, second};  // a new (or older) bucket
    } else if (p.latest_second == second) {
      p.latest = bar;  // the same second again: it replaces its earlier contribution
    } else {
      if (p.earlier) {
        p.earlier->merge(p.latest);
      } else {
        p.earlier = p.latest;
      }
      p.latest = bar;
      p.latest_second = second;
    }
  }
  if (!p.earlier) return p.latest;
  Kline out = *p.earlier;
  out.merge(p.latest);
  return out;
}

std::expected<std::vector<StreamEvent>, std::string> KlineHooks::parse(std::string_view payload) {
  std::vector<StreamEvent> events;
  auto frame = decode_binance_stream_message(payload, connector_.market);
  if (!frame) return events;
  auto* k = std::get_if<KlineFrame>(&*frame);
  if (!k) return events;
  if (!intervals_.contains(k->kline.interval)) return events;
  auto it = instruments_.find(k->ticker);
  if (it == instruments_.end()) {
    QV_LOG_ERROR(kTarget, "Ticker info not found for ticker: {}", k->ticker);
    return std::unexpected(std::string("Received kline for unknown ticker"));
  }
  const Instrument& inst = it->second;
  const StreamKline& r = k->kline;
  Kline bar = received_kline(ReceivedBar{r.start_time, r.open, r.high, r.low, r.close, r.volume, r.taker_buy_volume},
                             inst.info, inst.size);
  for (Timeframe tf : inst.timeframes) {
    if (kline_interval(tf) != r.interval) continue;
    Kline out = from_second_bars(tf) ? fold_second(k->ticker, tf, r.start_time, bar) : bar;
    events.emplace_back(KlineReceived{out, StreamKind{StreamKind::Kline{inst.info, tf}}});
  }
  return events;
}

// --- mark prices, liquidations, mini tickers ------------------------------------------

TickerSetHooks::TickerSetHooks(CombinedStreamConnector connector, const std::vector<TickerInfo>& items)
    : connector_(std::move(connector)) {
  for (const auto& i : items) tickers_.insert(i.ticker);
}

std::optional<Ticker> TickerSetHooks::subscribed(std::string_view symbol) const {
  auto t = Ticker::create(symbol, binance_exchange(connector_.market));
  if (!t || !tickers_.contains(*t)) return std::nullopt;
  return *t;
}

std::expected<std::vector<StreamEvent>, std::string> MarkPriceHooks::parse(std::string_view payload) {
  auto m = decode_mark_price_message(payload);
  if (!m) return std::unexpected(std::move(m.error()));
  std::vector<StreamEvent> events;
  auto ticker = subscribed(m->symbol);
  if (!ticker) return events;
  events.emplace_back(
      MarkPriceReceived{m->event_time, m->mark_price, m->index_price, m->funding_rate, m->next_funding_time, *ticker});
  return events;
}

std::expected<std::vector<StreamEvent>, std::string> LiquidationHooks::parse(std::string_view payload) {
  auto order = decode_liquidation_message(payload);
  if (!order) return std::unexpected(std::move(order.error()));
  std::vector<StreamEvent> events;
  auto liquidation = binance_liquidation_from_force_order(*order);
  if (!liquidation) return events;
  auto ticker = subscribed(liquidation->symbol);
  if (!ticker) return events;
  events.emplace_back(LiquidationReceived{liquidation->event(), *ticker});
  return events;
}

std::expected<std::vector<StreamEvent>, std::string> MiniTickerHooks::parse(std::string_view payload) {
  std::vector<StreamEvent> events;
  auto record = read_envelope_or_bare(payload, &CombinedMiniTicker::data);
  if (!record) return events;
  auto ticker = subscribed(record->symbol);
  if (!ticker) return events;
  if (!(std::isfinite(record->close) && record->close > 0)) return events;
  events.emplace_back(MiniTickerReceived{Price::from_f64(record->close), record->event_time, *ticker});
  return events;
}

// --- depth ----------------------------------------------------------------------------

DepthHooks::DepthHooks(Config config)
    : config_(std::move(config)),
      size_(trade_size_conversion(config_.info, market_kind(config_.info.ticker.exchange()))),
      market_(market_kind(config_.info.ticker.exchange())),
      stream_kind_{StreamKind::Depth{config_.info, config_.depth_aggr, config_.push_freq}} {}

std::uint32_t DepthHooks::push_interval_ms() const {
  auto custom = config_.push_freq.custom_timeframe();
  if (market_ == MarketKind::Spot) return custom == Timeframe::MS1000 ? 1000 : 100;
  if (cadence_fallback_ || custom == Timeframe::MS500) return 500;
  return 100;
}

Task<std::expected<net::WsConnection, std::string>> DepthHooks::connect() {
  auto executor = co_await asio::this_coro::executor;
  std::string topic = depth_topic(config_.info.ticker, push_interval_ms());
  QV_LOG_INFO(log_target::kBookTransport, "stage=depth_connect ticker={} subscription={} adaptive_fallback={} proxy={}",
              config_.info.ticker, topic, cadence_fallback_,
              config_.proxy ? config_.proxy->plain_url() : std::string("direct"));
  auto ws = co_await connect_combined_stream(*config_.clock, config_.endpoints, std::move(topic), config_.proxy,
                                             market_, StreamPath::Public);
  if (ws) {
    bridge_.reset();
    bridge_.emplace(*config_.clock, executor, config_.requests, config_.info.ticker, config_.book_changes);
  }
  co_return ws;
}

std::vector<StreamEvent> DepthHooks::on_connect() {
  if (bridge_) bridge_->request_snapshot();
  return {};
}

std::expected<std::vector<StreamEvent>, std::string> DepthHooks::parse(std::string_view payload) {
  if (!bridge_) return std::vector<StreamEvent>{};
  auto events = bridge_->poll(config_.info, size_, stream_kind_);
  auto frame = decode_binance_stream_message(payload, market_);
  if (!frame) return events;
  std::optional<DepthDiff> diff;
  if (auto* spot = std::get_if<SpotDepth>(&*frame)) diff = DepthDiff::from(std::move(*spot));
  if (auto* perp = std::get_if<PerpDepth>(&*frame)) diff = DepthDiff::from(std::move(*perp));
  if (!diff) return events;
  auto outcome = bridge_->on_diff(std::move(*diff), config_.info, size_);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (outcome->first) events.emplace_back(DepthReceived{stream_kind_, bridge_->cache().book(), outcome->second});
  return events;
}

std::vector<StreamEvent> DepthHooks::on_tick() {
  if (!bridge_) return {};
  return bridge_->poll(config_.info, size_, stream_kind_);
}

std::vector<StreamEvent> DepthHooks::on_disconnect() {
  if (bridge_) bridge_->stop();
  return {};
}

void DepthHooks::on_stale_depth() {
  if (market_ != MarketKind::LinearPerps || !config_.adaptive_depth || config_.push_freq.custom_timeframe() ||
      cadence_fallback_) {
    return;
  }
  auto now = config_.clock->now();
  if (!last_stale_at_) {
    last_stale_at_ = now;
    return;
  }
  auto since = now - *last_stale_at_;
  last_stale_at_ = now;
  if (since > std::chrono::seconds(120)) return;
  cadence_fallback_ = true;
  QV_LOG_WARN(log_target::kBookTransport,
              "stage=depth_cadence_fallback ticker={} from_ms=100 to_ms=500 reason=repeated_stale_depth "
              "fresh_snapshot_required=true",
              config_.info.ticker);
}

// --- builders -------------------------------------------------------------------------

namespace {

CombinedStreamConnector connector(const StreamContext& ctx, std::string topics, std::optional<net::Proxy> proxy,
                                  MarketKind market) {
  return CombinedStreamConnector{ctx.clock, ctx.endpoints, std::move(topics), std::move(proxy), market,
                                 StreamPath::Market};
}

template <class Hooks, class Kind>
Receiver<StreamEvent> start_simple(const StreamContext& ctx, std::string name, const std::vector<TickerInfo>& items,
                                   MarketKind market, std::optional<net::Proxy> proxy,
                                   std::string (*topic)(const Ticker&)) {
  std::vector<StreamKind> kinds;
  for (const auto& i : items) kinds.push_back(StreamKind{Kind{i}});
  std::string topics = join_topics(items, [&](const TickerInfo& i) { return topic(i.ticker); });
  auto hooks = std::make_unique<Hooks>(connector(ctx, std::move(topics), std::move(proxy), market), items);
  return spawn_stream_task(*ctx.runtime, *ctx.clock, std::move(name), std::move(hooks),
                           binance_settings(std::move(kinds)));
}

}  // namespace

Receiver<StreamEvent> subscribe_depth(const StreamContext& ctx, rest::RequestPort requests, TickerInfo info,
                                      StreamTicksize depth_aggr, PushFrequency push_freq,
                                      std::optional<net::Proxy> proxy) {
  DepthHooks::Config config{ctx.clock, ctx.endpoints, std::move(requests), info, depth_aggr, push_freq,
                            std::move(proxy), ctx.adaptive_depth, ctx.book_changes};
  auto hooks = std::make_unique<DepthHooks>(std::move(config));
  std::vector<StreamKind> kinds{hooks->stream_kind()};
  return spawn_stream_task(*ctx.runtime, *ctx.clock, "binance-depth", std::move(hooks),
                           binance_settings(std::move(kinds)));
}

Receiver<StreamEvent> subscribe_klines(const StreamContext& ctx, std::vector<std::pair<TickerInfo, Timeframe>> items,
                                       MarketKind market, std::optional<net::Proxy> proxy) {
  std::vector<StreamKind> kinds;
  for (const auto& [info, tf] : items) kinds.push_back(StreamKind{StreamKind::Kline{info, tf}});
  std::string topics = join_topics(items, [](const auto& item) { return kline_topic(item.first.ticker, item.second); });
  auto hooks = std::make_unique<KlineHooks>(connector(ctx, std::move(topics), std::move(proxy), market), items);
  return spawn_stream_task(*ctx.runtime, *ctx.clock, "binance-klines", std::move(hooks),
                           binance_settings(std::move(kinds)));
}

Receiver<StreamEvent> subscribe_mini_tickers(const StreamContext& ctx, std::vector<TickerInfo> items,
                                             MarketKind market, std::optional<net::Proxy> proxy) {
  // Mini tickers are registered as one-minute kline streams.
  std::vector<StreamKind> kinds;
  for (const auto& i : items) kinds.push_back(StreamKind{StreamKind::Kline{i, Timeframe::M1}});
  std::string topics = join_topics(items, [](const TickerInfo& i) { return mini_ticker_topic(i.ticker); });
  auto hooks = std::make_unique<MiniTickerHooks>(connector(ctx, std::move(topics), std::move(proxy), market), items);
  return spawn_stream_task(*ctx.runtime, *ctx.clock, "binance-minitick", std::move(hooks),
                           binance_settings(std::move(kinds)));
}

Receiver<StreamEvent> subscribe_trades(const StreamContext& ctx, std::vector<TickerInfo> items, MarketKind market,
                                       std::optional<net::Proxy> proxy) {
  return start_simple<TradeHooks, StreamKind::Trades>(ctx, "binance-trades", items, market, std::move(proxy),
                                                      &trade_topic);
}

Receiver<StreamEvent> subscribe_mark_prices(const StreamContext& ctx, std::vector<TickerInfo> items,
                                            MarketKind market, std::optional<net::Proxy> proxy) {
  return start_simple<MarkPriceHooks, StreamKind::MarkPrice>(ctx, "binance-markprice", items, market,
                                                             std::move(proxy), &mark_price_topic);
}

Receiver<StreamEvent> subscribe_liquidations(const StreamContext& ctx, std::vector<TickerInfo> items,
                                             MarketKind market, std::optional<net::Proxy> proxy) {
  return start_simple<LiquidationHooks, StreamKind::Liquidation>(ctx, "binance-liquidation", items, market,
                                                                 std::move(proxy), &liquidation_topic);
}

}  // namespace qv::market::binance
