// The application's metric runtime, as far as its background bookkeeping
// goes: the queue of per-ticker loads of stored metric history (at most two
// running at a time), the first-seen marks of tickers, and the live per-minute
// delta sums (volume bought and sold by aggressive trades) kept from the trade
// stream until their minutes are written to the local metric store.
//
// Owned and used by the UI thread only; the load jobs see just their
// CancelFlag, job id and ticker.
#pragma once

#include "app/jobs/task.hpp"
#include "base/cancel.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv::app {

// A metric-history load to start now, with what the job is given.
struct MetricLoadJob {
  RuntimeHandle runtime;
  CancelFlag cancel;
  std::uint64_t job_id = 0;
  market::Ticker ticker;
};

// Volumes in base units of the instrument (quantity / 10^8).
struct MinuteDelta {
  double buy = 0;
  double sell = 0;
  friend bool operator==(const MinuteDelta&, const MinuteDelta&) = default;
};

struct ClosedMinute {
  std::uint64_t minute_start = 0;  // Unix ms
  double buy = 0;
  double sell = 0;
  friend bool operator==(const ClosedMinute&, const ClosedMinute&) = default;
};

// The live delta status of a ticker: whether a last counted trade id is known
// and which, the two values the caller passes through, and the number of
// minutes held (given twice: as the available and as the expected count).
struct DeltaStatus {
  bool id_found = false;
  std::uint64_t last_counted_id = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::size_t minutes_held = 0;
  std::size_t minutes_expected = 0;
  friend bool operator==(const DeltaStatus&, const DeltaStatus&) = default;
};

// Minute start of a Unix-ms time.
constexpr std::uint64_t minute_start_of(std::uint64_t time_ms) { return time_ms - time_ms % 60'000; }

class MetricRuntime {
 public:
  static constexpr std::size_t kMaxRunningLoads = 2;

  struct InFlightLoad {
    CancelFlag cancel;
    std::uint64_t job_id = 0;
  };

  // Metric-history loads.
  std::deque<market::Ticker> pending;  // in request order
  std::unordered_set<market::Ticker> wanted;
  std::unordered_map<market::Ticker, InFlightLoad> in_flight;
  std::unordered_set<std::uint64_t> active_ids;  // ids of running loads
  std::uint64_t next_id = 0;
  std::unordered_set<market::Ticker> known;
  std::unordered_set<market::Ticker> requested;

  // Live delta minutes, per ticker by minute start.
  std::unordered_map<market::Ticker, std::map<std::uint64_t, MinuteDelta>> minutes;
  std::unordered_map<market::Ticker, std::map<std::uint64_t, MinuteDelta>> written;
  std::unordered_map<market::Ticker, std::uint64_t> last_counted_id;

  // Takes tickers off `pending` while fewer than two loads run: a ticker no
  // longer wanted, or one whose load already runs, is discarded; each other
  // one gets a fresh id, a CancelFlag and an in_flight entry. The caller
  // starts each returned job on the blocking pool.
  std::vector<MetricLoadJob> next_load_jobs(const RuntimeHandle& runtime);

  // True only the first time the ticker is seen (its first feed request is
  // made then).
  bool mark_ticker(const market::Ticker& ticker);

  // Takes a finished load back: its id always leaves active_ids (freeing its
  // slot); the ticker's in_flight entry goes only when it carries this id.
  // True when the result answers the ticker's current load and the ticker is
  // still wanted; otherwise the result is stale and must be dropped.
  bool finish_job(const market::Ticker& ticker, std::uint64_t job_id);

  // Counts a batch of live trades into their minutes, each aggregate trade id
  // once (in id order; trades without an id always count, after the others).
  // Returns the minute starts touched.
  std::set<std::uint64_t> add_trades_to_minutes(const market::Ticker& ticker, std::span<const market::Trade> trades);

  // The ticker's minutes before `current_minute_start` whose sums changed
  // since they were last returned, in time order; they count as written.
  std::vector<ClosedMinute> closed_minutes_to_persist(const market::Ticker& ticker,
                                                      std::uint64_t current_minute_start);

  // Drops every minute (held and written) that starts before the cutoff.
  void evict_old_minutes(std::uint64_t cutoff_ms);

  DeltaStatus delta_status(const market::Ticker& ticker, std::uint64_t a, std::uint64_t b) const;
};

}  // namespace qv::app
