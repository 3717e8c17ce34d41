// The hooks of the Binance stream tasks on the common stream task
// (market/stream/stream_task.hpp): how each kind connects, turns a payload
// into events and, for depth, keeps its book synchronised.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "market/stream/stream_task.hpp"
#include "market/venues/binance/depth_bridge.hpp"
#include "market/venues/binance/streams.hpp"

namespace qv::market::binance {

// The connect step shared by every Binance task.
struct CombinedStreamConnector {
  Clock* clock = nullptr;
  StreamEndpoints endpoints;
  std::string topics;
  std::optional<net::Proxy> proxy;
  MarketKind market = MarketKind::Spot;
  StreamPath path = StreamPath::Market;

  Task<std::expected<net::WsConnection, std::string>> connect() const;
};

// Aggregate trades, buffered per ticker and flushed at every tick, right
// after connecting and before each Disconnected.
class TradeHooks : public TradeFlushingHooks {
 public:
  TradeHooks(CombinedStreamConnector connector, const std::vector<TickerInfo>& items);
  Task<std::expected<net::WsConnection, std::string>> connect() override;
  // Never fails: unreadable frames, other kinds and unknown tickers are
  // dropped (the last with one warning per ticker).
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;

 private:
  CombinedStreamConnector connector_;
  std::unordered_set<Ticker> warned_;
};

// One KlineReceived per kline frame. Bars of S5, S15 and S30 are folded from
// one-second bars into the bar of their bucket; a one-second bar that arrives
// again replaces its earlier contribution.
class KlineHooks : public StreamHooks {
 public:
  KlineHooks(CombinedStreamConnector connector, const std::vector<std::pair<TickerInfo, Timeframe>>& items);
  Task<std::expected<net::WsConnection, std::string>> connect() override;
  // "Received kline for unknown ticker" for a ticker not subscribed.
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;

 private:
  struct Instrument {
    TickerInfo info;
    SizeConversion size;
    std::vector<Timeframe> timeframes;  // in subscription order
  };
  // The bar of a bucket in progress: the one-second bars before the latest,
  // merged, and the latest one apart.
  struct Partial {
    std::optional<Kline> earlier;
    Kline latest;
    std::uint64_t latest_second = 0;
  };
  struct PartialKey {
    Ticker ticker;
    Timeframe tf;
    friend bool operator==(const PartialKey&, const PartialKey&) = default;
  };
  struct PartialHash {
    std::size_t operator()(const PartialKey& k) const noexcept {
      return hash_value(k.ticker) * 31 + static_cast<std::size_t>(k.tf);
    }
  };
  Kline fold_second(const Ticker& ticker, Timeframe tf, std::uint64_t second, Kline bar);

  CombinedStreamConnector connector_;
  std::unordered_set<std::string> intervals_;
  std::unordered_map<Ticker, Instrument> instruments_;
  std::unordered_map<PartialKey, Partial, PartialHash> partials_;
};

// The hooks whose only own step is parse, over a set of subscribed tickers
// (mark prices, liquidations, mini tickers): tickers are built from each
// record's own symbol, exactly as spelled, and others are dropped.
class TickerSetHooks : public StreamHooks {
 public:
  TickerSetHooks(CombinedStreamConnector connector, const std::vector<TickerInfo>& items);
  Task<std::expected<net::WsConnection, std::string>> connect() override;

 protected:
  // The subscribed ticker of a record's symbol, if any.
  std::optional<Ticker> subscribed(std::string_view symbol) const;

 private:
  CombinedStreamConnector connector_;
  std::unordered_set<Ticker> tickers_;
};

// An undecodable payload is an error (the connection is reopened).
class MarkPriceHooks : public TickerSetHooks {
 public:
  using TickerSetHooks::TickerSetHooks;
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;
};

// An undecodable payload is an error; a liquidation without a finite
// quantity and price above 0 is dropped.
class LiquidationHooks : public TickerSetHooks {
 public:
  using TickerSetHooks::TickerSetHooks;
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;
};

// Never fails: unreadable payloads and unusable closes give no event.
class MiniTickerHooks : public TickerSetHooks {
 public:
  using TickerSetHooks::TickerSetHooks;
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;
};

// The depth stream of one instrument: the topic is formed at every
// connection; each successful connection starts a new snapshot bridge.
class DepthHooks : public StreamHooks {
 public:
  struct Config {
    Clock* clock = nullptr;
    StreamEndpoints endpoints;
    rest::RequestPort requests;
    TickerInfo info;
    StreamTicksize depth_aggr;
    PushFrequency push_freq;
    std::optional<net::Proxy> proxy;
    bool adaptive_depth = false;
    std::shared_ptr<BookChangeSink> book_changes;
  };
  explicit DepthHooks(Config config);

  Task<std::expected<net::WsConnection, std::string>> connect() override;
  std::vector<StreamEvent> on_connect() override;
  // Bridge events first, then the payload's own; an error only when the diff
  // buffer overflows.
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override;
  std::vector<StreamEvent> on_tick() override;
  std::vector<StreamEvent> on_disconnect() override;
  // Two stale-depth reconnects within 120 s move a USD-M stream with the
  // server's default push interval to 500 ms pushes (adaptive depth only).
  void on_stale_depth() override;

  // The push interval of the next connection: 1000 for spot with MS1000; 500
  // on futures with MS500 or once the fallback is in force; else 100.
  std::uint32_t push_interval_ms() const;
  bool cadence_fallback() const { return cadence_fallback_; }
  const StreamKind& stream_kind() const { return stream_kind_; }
  const DepthBridge* bridge() const { return bridge_ ? &*bridge_ : nullptr; }

 private:
  Config config_;
  SizeConversion size_;
  MarketKind market_;
  StreamKind stream_kind_;
  std::optional<DepthBridge> bridge_;
  std::optional<Clock::Instant> last_stale_at_;
  bool cadence_fallback_ = false;
};

}  // namespace qv::market::binance
