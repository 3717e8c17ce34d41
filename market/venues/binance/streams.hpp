// Binance live feeds: one combined-stream websocket per subscription (one
// stream kind for one or more instruments of one Binance market), each run by
// the common stream task (market/stream) with the hooks of its kind.
//
//   binance::StreamContext ctx{&runtime, &system_clock()};
//   auto events = binance::subscribe_trades(ctx, {btc_info, eth_info}, MarketKind::LinearPerps, std::nullopt);
//   // events: Connected, TradesReceived (one per ticker per 33 ms tick), Disconnected, ...
//
// Dropping the receiver ends the task at its next send.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async_fwd.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "market/depth_book.hpp"
#include "net/proxy.hpp"
#include "net/ws/ws_connection.hpp"
#include "market/rest/port.hpp"
#include "market/stream/stream_event.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"
#include "market/venues/binance/stream_records.hpp"

namespace qv {
class Runtime;
}

namespace qv::market::binance {

// The stream hosts. Tests point them at loopback and set the scheme and one
// port for every host (spot URLs otherwise carry port 9443, futures URLs
// none).
struct StreamEndpoints {
  std::string spot_host = "stream.binance.com";
  std::string usdm_host = "fstream.binance.com";
  std::string coinm_host = "dstream.binance.com";
  std::string scheme = "wss";
  std::optional<std::uint16_t> port;
};

// Futures hosts serve depth on the public path, every other kind on the
// market path; spot has one path.
enum class StreamPath : std::uint8_t { Market, Public };

struct StreamTarget {
  std::string host;  // also the expected host of the connection
  std::string url;
};
// "wss://{host}:9443/stream?streams={topics}" on spot,
// "wss://{host}/{market/stream|public/stream}?streams={topics}" on futures.
StreamTarget combined_stream_target(const StreamEndpoints& endpoints, MarketKind market, StreamPath path,
                                    std::string_view topics);

// The kline interval text of a timeframe: its interval text ("1m", "8h"),
// except that S5, S15 and S30 are built from one-second bars and subscribe
// "1s".
std::string_view kline_interval(Timeframe tf);
// Topic texts: the symbol in lower case (full Unicode lower-casing; the
// mini-ticker topic lower-cases ASCII letters only).
std::string depth_topic(const Ticker& ticker, std::uint32_t interval_ms);
std::string kline_topic(const Ticker& ticker, Timeframe tf);
std::string mini_ticker_topic(const Ticker& ticker);
std::string trade_topic(const Ticker& ticker);
std::string mark_price_topic(const Ticker& ticker);
std::string liquidation_topic(const Ticker& ticker);

// Opens the combined stream of `topics` ("Failed to connect to websocket: {}"
// on failure).
Task<std::expected<net::WsConnection, std::string>> connect_combined_stream(Clock& clock,
                                                                            const StreamEndpoints& endpoints,
                                                                            std::string topics,
                                                                            std::optional<net::Proxy> proxy,
                                                                            MarketKind market, StreamPath path);

// The envelope ("data") first, then the bare record; when both fail, the
// bare reading's error text.
std::expected<StreamMarkPrice, std::string> decode_mark_price_message(std::string_view payload);
std::expected<StreamForceOrderInner, std::string> decode_liquidation_message(std::string_view payload);

// A liquidation as a force-order message reports it.
struct BinanceLiquidation {
  std::string symbol;
  std::uint64_t time_ms = 0;  // the trade time "T"
  Price price;
  Qty qty;
  bool is_sell = false;

  Liquidation event() const { return Liquidation{time_ms, price, qty, is_sell}; }
  friend bool operator==(const BinanceLiquidation&, const BinanceLiquidation&) = default;
};

// Quantity "z" when above 0, else "l"; price "ap" when above 0, else "p";
// none unless both chosen values are finite and above 0. Sell when the side
// is "sell" in any ASCII case.
std::optional<BinanceLiquidation> binance_liquidation_from_force_order(const StreamForceOrderInner& order);

// The value of QUORVANE_BINANCE_ADAPTIVE_DEPTH is exactly "1".
bool adaptive_depth_switch(const std::optional<std::string>& value);


// What every builder needs besides its arguments.
struct StreamContext {
  Runtime* runtime = nullptr;
  Clock* clock = nullptr;
  StreamEndpoints endpoints;
  // Fed with the snapshots and applied diffs of depth streams.
  std::shared_ptr<BookChangeSink> book_changes;
  // Linear-perpetual depth streams may fall back to an adaptive
  // subscription (adaptive_depth_switch of the process's switches).
  bool adaptive_depth = false;
};

// `requests`: the request port of the instrument's market (snapshots go on
// its priority lane).
Receiver<StreamEvent> subscribe_depth(const StreamContext& ctx, rest::RequestPort requests, TickerInfo info,
                                      StreamTicksize depth_aggr, PushFrequency push_freq,
                                      std::optional<net::Proxy> proxy);
Receiver<StreamEvent> subscribe_klines(const StreamContext& ctx, std::vector<std::pair<TickerInfo, Timeframe>> items,
                                       MarketKind market, std::optional<net::Proxy> proxy);
Receiver<StreamEvent> subscribe_mini_tickers(const StreamContext& ctx, std::vector<TickerInfo> items,
                                             MarketKind market, std::optional<net::Proxy> proxy);
Receiver<StreamEvent> subscribe_trades(const StreamContext& ctx, std::vector<TickerInfo> items, MarketKind market,
                                       std::optional<net::Proxy> proxy);
Receiver<StreamEvent> subscribe_mark_prices(const StreamContext& ctx, std::vector<TickerInfo> items,
                                            MarketKind market, std::optional<net::Proxy> proxy);
Receiver<StreamEvent> subscribe_liquidations(const StreamContext& ctx, std::vector<TickerInfo> items,
                                             MarketKind market, std::optional<net::Proxy> proxy);

}  // namespace qv::market::binance
