#include "app/jobs/request_registries.hpp"

namespace qv::app {

bool reserve_prefetch(PrefetchReservations& r, const market::Ticker& ticker, market::Timeframe timeframe,
                      std::uint64_t from, std::uint64_t to) {
  return r.in_flight.try_emplace(domain::TickerTimeframe{ticker, timeframe}, MsRange{from, to}).second;
}

void queue_prefetch(PrefetchReservations& r, const market::Ticker& ticker, market::Timeframe timeframe,
                    std::uint64_t from, std::uint64_t to) {
  const domain::TickerTimeframe key{ticker, timeframe};
  const MsRange range{from, to};
  if (auto it = r.in_flight.find(key); it != r.in_flight.end() && it->second == range) return;
  r.queued.insert_or_assign(key, range);
}

bool retry_due(const RetryTimes& retry_times, const market::Ticker& ticker, Clock& clock) {
  auto it = retry_times.find(ticker);
  return it == retry_times.end() || clock.now() >= it->second;
}

bool mark_tick_request(TickRequests& requests, const market::Ticker& ticker, std::uint8_t timeframe,
                       std::int64_t row_size) {
  if (!requests.requested.insert(TickRequestKey{ticker, timeframe, row_size}).second) return false;
  requests.pairs.insert(TickerByteKey{ticker, timeframe});
  return true;
}

}  // namespace qv::app
