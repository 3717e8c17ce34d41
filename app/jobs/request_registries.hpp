// Small UI-thread registries that decide whether a background request must
// be started: look-ahead reads of kline history (one in flight per ticker
// and timeframe, the newest further range queued), retry times of the
// instrument catalog, and the tick requests of no-time charts already made.
#pragma once

#include "base/clock.hpp"
#include "domain/ticker_timeframe.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qv::app {

struct TickRequestKey {
  market::Ticker ticker;
  std::uint8_t timeframe = 0;  // timeframe byte
  std::int64_t row_size = 0;   // price units
  friend bool operator==(const TickRequestKey&, const TickRequestKey&) = default;
};

struct TickerByteKey {
  market::Ticker ticker;
  std::uint8_t timeframe = 0;
  friend bool operator==(const TickerByteKey&, const TickerByteKey&) = default;
};

struct RequestKeyHash {
  std::size_t operator()(const TickRequestKey& k) const noexcept {
    return domain::hash_mix(domain::hash_mix(market::hash_value(k.ticker), k.timeframe),
                            static_cast<std::uint64_t>(k.row_size));
  }
  std::size_t operator()(const TickerByteKey& k) const noexcept {
    return domain::hash_mix(market::hash_value(k.ticker), k.timeframe);
  }
};

// A range of Unix milliseconds.
struct MsRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  friend bool operator==(const MsRange&, const MsRange&) = default;
};

struct PrefetchReservations {
  std::unordered_map<domain::TickerTimeframe, MsRange> in_flight;
  // The newest range asked for while one is in flight.
  std::unordered_map<domain::TickerTimeframe, MsRange> queued;
};

// Reserves the key for a look-ahead read of [from, to]; false when a read of
// the key is already in flight (the caller then starts nothing).
bool reserve_prefetch(PrefetchReservations& r, const market::Ticker& ticker, market::Timeframe timeframe,
                      std::uint64_t from, std::uint64_t to);

// Remembers [from, to] to be read after the key's read in flight, replacing
// an older queued range; the range in flight itself is not queued again.
void queue_prefetch(PrefetchReservations& r, const market::Ticker& ticker, market::Timeframe timeframe,
                    std::uint64_t from, std::uint64_t to);

// Per ticker, the monotonic instant before which its catalog work is not
// retried.
using RetryTimes = std::unordered_map<market::Ticker, Clock::Instant>;

// True when no retry time is recorded for the ticker or it has been reached.
bool retry_due(const RetryTimes& retry_times, const market::Ticker& ticker, Clock& clock);

struct TickRequests {
  std::unordered_set<TickRequestKey, RequestKeyHash> requested;
  std::unordered_set<TickerByteKey, RequestKeyHash> pairs;  // (ticker, timeframe) with a request
};

// Records a tick request; false when the same one was already made.
bool mark_tick_request(TickRequests& requests, const market::Ticker& ticker, std::uint8_t timeframe,
                       std::int64_t row_size);

}  // namespace qv::app
