// The venue HTTP worker: one task per venue market that takes one request at
// a time from its port (priority lane first, but a waiting normal request
// after every 8 priority requests in a row), runs the venue's operation to
// completion and puts the result into the request's reply slot. Operations
// may block (HTTP, limiter waits), so they run on the runtime's blocking
// pool; one that never blocks says so by returning Immediate<...>, and the
// worker then runs it on its own task, without the trip to the pool.
//
// A venue plugs in as a type derived from VenueFetchDefaults that provides
// fetch_ticker_info, fetch_ticker_stats, fetch_klines and
// fetch_agg_trades_page, and may replace any default:
//
//   struct BybitFetch : VenueFetchDefaults {
//     Result<std::vector<Kline>> fetch_klines(http::LimitedClient& c, FetchKlines& r) const;
//     ...
//   };
//   RequestPort port = spawn_venue_worker(runtime, BybitFetch{...}, std::move(limited_client));
//
// Include only in code that spawns workers: it pulls in Asio.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/channel_async.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"
#include "market/http/request.hpp"
#include "market/rest/port.hpp"

namespace qv::market::rest {

// "{name} is not supported by this worker".
AdapterError unsupported_fetch(std::string_view name);

// The result of an operation that never blocks (no network, no limiter
// wait, no sleep): the worker runs such an operation on its own task.
template <class T>
struct Immediate {
  T result;
};

struct VenueFetchDefaults {
  template <class C>
  Immediate<Result<std::vector<OpenInterestPoint>>> fetch_open_interest(C&, FetchOpenInterest&) const {
    return {std::unexpected(unsupported_fetch("Open interest fetch"))};
  }
  template <class C>
  Immediate<Result<OpenInterestPoint>> fetch_current_open_interest(C&, FetchCurrentOpenInterest&) const {
    return {std::unexpected(unsupported_fetch("Current open interest fetch"))};
  }
  template <class C>
  Immediate<Result<std::vector<FundingRatePoint>>> fetch_funding_rates(C&, FetchFundingRates&) const {
    return {std::unexpected(unsupported_fetch("Funding rate fetch"))};
  }
  template <class C>
  Immediate<Result<std::vector<LongShortRatioPoint>>> fetch_long_short_ratio(C&, FetchLongShortRatio&) const {
    return {std::unexpected(unsupported_fetch("Long/short ratio fetch"))};
  }
  template <class C>
  Immediate<Result<DepthSnapshot>> fetch_depth_snapshot(C&, FetchDepthSnapshot&) const {
    return {std::unexpected(unsupported_fetch("Depth snapshot fetch"))};
  }
  template <class C>
  Immediate<Result<std::vector<Trade>>> fetch_trades(C&, FetchTrades&) const {
    return {std::unexpected(unsupported_fetch("Trades fetch"))};
  }
  template <class C>
  Immediate<Result<std::vector<Trade>>> fetch_vision_day(C&, FetchVisionDay&) const {
    return {std::unexpected(unsupported_fetch("Vision aggTrades day fetch"))};
  }
  template <class C>
  Immediate<Result<std::uint64_t>> stream_vision_day(C&, StreamVisionDay& r) const {
    // The caller's batch queue ends without a batch.
    r.cache_dir.clear();
    r.batches = {};
    return {std::unexpected(unsupported_fetch("Vision aggTrades day stream"))};
  }
};

namespace detail {

void log_depth_startup(const Ticker& ticker, std::uint64_t fetch_ms, bool ok);

template <class T>
struct IsImmediate : std::false_type {};
template <class T>
struct IsImmediate<Immediate<T>> : std::true_type {};

template <class T>
T unwrap(T result) {
  return result;
}
template <class T>
T unwrap(Immediate<T> ready) {
  return std::move(ready.result);
}

template <class V>
struct WorkerCore {
  V venue;
  http::LimitedClient client;

  template <class R>
  auto run(R& r) {
    if constexpr (std::is_same_v<R, FetchTickerInfo>) return venue.fetch_ticker_info(client, r);
    else if constexpr (std::is_same_v<R, FetchTickerStats>) return venue.fetch_ticker_stats(client, r);
    else if constexpr (std::is_same_v<R, FetchKlines>) return venue.fetch_klines(client, r);
    else if constexpr (std::is_same_v<R, FetchOpenInterest>) return venue.fetch_open_interest(client, r);
    else if constexpr (std::is_same_v<R, FetchCurrentOpenInterest>) return venue.fetch_current_open_interest(client, r);
    else if constexpr (std::is_same_v<R, FetchFundingRates>) return venue.fetch_funding_rates(client, r);
    else if constexpr (std::is_same_v<R, FetchLongShortRatio>) return venue.fetch_long_short_ratio(client, r);
    else if constexpr (std::is_same_v<R, FetchDepthSnapshot>) return venue.fetch_depth_snapshot(client, r);
    else if constexpr (std::is_same_v<R, FetchTrades>) return venue.fetch_trades(client, r);
    else if constexpr (std::is_same_v<R, FetchAggTradesPage>) return venue.fetch_agg_trades_page(client, r);
    else if constexpr (std::is_same_v<R, FetchVisionDay>) return venue.fetch_vision_day(client, r);
    else return venue.stream_vision_day(client, r);
  }

  // Whether the venue's operation for this request never blocks.
  bool immediate(const PortRequest& request) {
    return std::visit(
        [this](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          return IsImmediate<decltype(run(std::declval<R&>()))>::value;
        },
        request);
  }

  void serve(PortRequest request) {
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, FetchDepthSnapshot>) {
            auto started = client.clock->now();
            auto result = unwrap(run(r));
            log_depth_startup(r.ticker, whole_ms(started, client.clock->now()), result.has_value());
            (void)r.reply.send(std::move(result));
          } else {
            (void)r.reply.send(unwrap(run(r)));  // a requester that left does not want it
          }
        },
        request);
  }
};

enum class Next : std::uint8_t { Got, Empty, Closed };

// One step of the lane choice; `streak` counts priority requests in a row.
Next next_request(PortReceivers& rx, std::uint64_t& streak, PortRequest& out);

// A depth snapshot whose requester has already left is skipped unanswered.
bool skip_request(const PortRequest& request);

template <class V>
Awaitable<void> run_worker(Runtime* runtime, std::shared_ptr<WorkerCore<V>> core, PortReceivers rx) {
  std::uint64_t streak = 0;
  bool bell_open = true;
  for (;;) {
    PortRequest request;
    Next next = next_request(rx, streak, request);
    if (next == Next::Closed) co_return;
    if (next == Next::Empty) {
      if (!bell_open) co_return;  // every port copy is gone and both lanes are drained
      auto bell = co_await rx.doorbell.recv();
      bell_open = bell.has_value();
      continue;
    }
    if (skip_request(request)) continue;
    if (core->immediate(request)) {
      core->serve(std::move(request));
      continue;
    }
    auto done = runtime->spawn_blocking("venue-request", [core, r = std::move(request)]() mutable {
      core->serve(std::move(r));
    });
    (void)co_await done.recv();
  }
}

}  // namespace detail

// Starts the worker on `runtime` (which needs a blocking pool) and returns
// its port. The worker ends once every copy of the port is gone and the
// requests queued before have been served.
template <class V>
RequestPort spawn_venue_worker(Runtime& runtime, V venue, http::LimitedClient client, std::string name = "venue-worker") {
  auto [port, receivers] = RequestPort::create();
  auto core = std::make_shared<detail::WorkerCore<V>>(detail::WorkerCore<V>{std::move(venue), std::move(client)});
  runtime.spawn(std::move(name), detail::run_worker<V>(&runtime, std::move(core), std::move(receivers)));
  return port;
}

}  // namespace qv::market::rest
