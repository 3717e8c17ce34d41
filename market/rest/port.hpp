// Request ports: the only way into a venue's HTTP worker. A port is two
// bounded lanes (normal 128, priority 32) into one worker; each request
// carries the sending half of its one-shot reply.
//
//   auto klines = co_await port.exchange<FetchKlines>(Lane::Normal, info, range, Timeframe::M1);
//
// Callers wait for room without a time limit and then for the reply; a
// closed lane gives Stream "Request port is closed", a request dropped
// unanswered gives Stream "Response channel dropped".
#pragma once

#include "base/async_fwd.hpp"
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/oneshot.hpp"
#include "market/adapter_error.hpp"
#include "market/exchange.hpp"
#include "market/kline.hpp"
#include "market/depth_order.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"


namespace qv::market::rest {

template <class T>
using Result = std::expected<T, AdapterError>;
template <class T>
using Awaitable = qv::Task<T>;

using TimeRange = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// --- payloads -------------------------------------------------------------

// The 24-hour figures of one instrument.
struct TickerStats {
  Price last_price;
  Qty daily_volume;  // in the quote currency
  float daily_change_pct = 0;
  bool operator==(const TickerStats&) const = default;
};
struct OpenInterestPoint {
  std::uint64_t time = 0;
  double value = 0;
  bool operator==(const OpenInterestPoint&) const = default;
};
struct FundingRatePoint {
  std::uint64_t time = 0;
  double rate = 0;
  bool operator==(const FundingRatePoint&) const = default;
};
struct LongShortRatioPoint {
  std::uint64_t time = 0;
  double ratio = 0;
  double long_share = 0;
  double short_share = 0;
  bool operator==(const LongShortRatioPoint&) const = default;
};
// A level as the exchange sent it.
using DepthLevel = qv::market::DepthOrder;
struct DepthSnapshot {
  std::uint64_t last_update_id = 0;
  std::uint64_t time = 0;
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;
  bool operator==(const DepthSnapshot&) const = default;
};

using TickerInfoMap = std::unordered_map<Ticker, std::optional<TickerInfo>>;
using TickerStatsMap = std::unordered_map<Ticker, TickerStats>;

// --- selectors ------------------------------------------------------------

struct BinanceSelector {
  std::optional<std::unordered_map<Ticker, std::int8_t>> contract_sizes;
  MarketKind market = MarketKind::Spot;
};
// Binance; OKX (the markets wanted); Bybit, Hyperliquid, Lighter (one market).
using MarketSelector = std::variant<BinanceSelector, std::vector<MarketKind>, MarketKind>;

// --- requests -------------------------------------------------------------

template <class P>
struct Reply {
  using Payload = P;
  OneshotSender<Result<P>> reply;
};

struct FetchTickerInfo : Reply<TickerInfoMap> {
  MarketSelector selector;
};
struct FetchTickerStats : Reply<TickerStatsMap> {
  MarketSelector selector;
};
struct FetchKlines : Reply<std::vector<Kline>> {
  TickerInfo info;
  TimeRange range;
  Timeframe timeframe;
};
struct FetchOpenInterest : Reply<std::vector<OpenInterestPoint>> {
  TickerInfo info;
  TimeRange range;
  Timeframe period;
};
struct FetchCurrentOpenInterest : Reply<OpenInterestPoint> {
  TickerInfo info;
};
struct FetchFundingRates : Reply<std::vector<FundingRatePoint>> {
  TickerInfo info;
  TimeRange range;
};
struct FetchLongShortRatio : Reply<std::vector<LongShortRatioPoint>> {
  TickerInfo info;
  TimeRange range;
  Timeframe period;
};
struct FetchDepthSnapshot : Reply<DepthSnapshot> {
  Ticker ticker;
};
struct FetchTrades : Reply<std::vector<Trade>> {
  TickerInfo info;
  std::optional<std::filesystem::path> cache_dir;
  std::uint64_t start_ms = 0;
};
struct FetchAggTradesPage : Reply<std::vector<Trade>> {
  TickerInfo info;
  std::optional<std::uint64_t> from_id;
};
struct FetchVisionDay : Reply<std::vector<Trade>> {
  TickerInfo info;
  std::filesystem::path cache_dir;
  std::chrono::year_month_day date;
};
// The trades of one UTC hour of an archive day, in file order.
struct ArchiveHourBatch {
  std::uint64_t hour_start_ms = 0;  // a multiple of 3,600,000
  std::vector<Trade> trades;
  bool operator==(const ArchiveHourBatch&) const = default;
};
// Replies with the number of trades sent as batches.
struct StreamVisionDay : Reply<std::uint64_t> {
  TickerInfo info;
  std::filesystem::path cache_dir;
  std::chrono::year_month_day date;
  Sender<ArchiveHourBatch> batches;
};

using PortRequest =
    std::variant<FetchTickerInfo, FetchTickerStats, FetchKlines, FetchOpenInterest, FetchCurrentOpenInterest,
                 FetchFundingRates, FetchLongShortRatio, FetchDepthSnapshot, FetchTrades, FetchAggTradesPage,
                 FetchVisionDay, StreamVisionDay>;

inline constexpr std::size_t kNormalLaneCapacity = 128;
inline constexpr std::size_t kPriorityLaneCapacity = 32;

enum class Lane : std::uint8_t { Normal, Priority };

// The worker's ends of a port.
struct PortReceivers {
  Receiver<PortRequest> normal;
  Receiver<PortRequest> priority;
  Receiver<char> doorbell;  // rung after every request; closed with the last port copy
};

class RequestPort {
 public:
  // A new port and the worker's ends of it.
  static std::pair<RequestPort, PortReceivers> create();

  // The exchange of one request: `R` built from `args` (without its reply).
  template <class R, class... Args>
  Awaitable<Result<typename R::Payload>> exchange(Lane lane, Args... args) const;

  // A depth snapshot on the priority lane, with one "depth_startup" record
  // of the time from queueing to reply.
  Awaitable<Result<DepthSnapshot>> priority_depth_snapshot(Ticker ticker, Clock& clock = system_clock()) const;

  // Puts a ready request (its reply slot already made) into a lane; false
  // when the lane is closed (the request is dropped).
  Awaitable<bool> send(Lane lane, PortRequest request) const;
  // The same for plain threads.
  bool send_blocking(Lane lane, PortRequest request) const;

 private:
  RequestPort(Sender<char> doorbell, Sender<PortRequest> normal, Sender<PortRequest> priority)
      : doorbell_(std::move(doorbell)), normal_(std::move(normal)), priority_(std::move(priority)) {}
  // The doorbell goes last, after both lanes.
  mutable Sender<char> doorbell_;
  mutable Sender<PortRequest> normal_;
  mutable Sender<PortRequest> priority_;
};

inline constexpr std::string_view kPortClosed = "Request port is closed";
inline constexpr std::string_view kReplyDropped = "Response channel dropped";

// Awaits a reply slot: the value, or Stream "Response channel dropped".
template <class P>
Awaitable<Result<P>> await_reply(OneshotReceiver<Result<P>> rx);

}  // namespace qv::market::rest
