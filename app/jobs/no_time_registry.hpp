// Rebuilds of no-time series (bars cut by trade count, volume, range, Renko
// boxes or trend reversals, rebuilt from stored ticks): at most one rebuild
// per series is meant to continue, and only the newest generation's result is
// taken. Live trades that arrive while a series rebuilds are buffered, up to
// a budget, to be folded into the rebuilt bars.
//
// Owned and used by the UI thread only; a rebuild job sees its CancelFlag,
// generation and series id.
#pragma once

#include "app/jobs/task.hpp"
#include "base/cancel.hpp"
#include "domain/tick_aggregator.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv::app {

// The no-time basis of a pane with its size (tag and size or sizes).
using BarSpec = domain::TickBarKind;

struct NoTimeRebuildRequest {
  BarSpec spec;
  std::int64_t row_height = 0;  // price units of one footprint row
  std::int64_t price_step = 0;  // price units
  std::uint32_t lookback_days = 0;
  std::uint32_t row_multiplier = 0;
  market::Ticker ticker;
  bool with_footprint = false;
  // The instrument by exchange and symbol, the basis by tag and size, and
  // every other field by value.
  friend bool operator==(const NoTimeRebuildRequest&, const NoTimeRebuildRequest&) = default;
};

// What a registered rebuild job is given.
struct NoTimeRebuildStart {
  RuntimeHandle runtime;
  CancelFlag cancel;
  std::uint64_t generation = 0;
};

class NoTimeRegistry {
 public:
  // Live trades buffered per series while it rebuilds, at most.
  static constexpr std::size_t kMaxPendingTrades = 250'000;

  struct Job {
    std::optional<NoTimeRebuildRequest> request;
    CancelFlag cancel;
    std::uint64_t generation = 0;
  };

  std::unordered_map<std::uint64_t, Job> jobs;  // by series id
  std::uint64_t generation = 0;
  std::unordered_map<std::uint64_t, std::vector<market::Trade>> pending_trades;

  // Replaces the series' rebuild: the running one (if any) is asked to stop
  // and the new one gets the next generation.
  NoTimeRebuildStart register_rebuild(const RuntimeHandle& runtime, std::uint64_t series_id,
                                      NoTimeRebuildRequest request);

  // Whether the series' running rebuild already computes exactly this request.
  bool same_rebuild_running(std::uint64_t series_id, const NoTimeRebuildRequest& request) const;

  // Buffers live trades of a rebuilding series. False (nothing buffered) when
  // the batch would take the buffer past kMaxPendingTrades.
  bool buffer_live_trades(std::uint64_t series_id, std::vector<market::Trade> trades);

  // Hands back the series' buffered trades, leaving none buffered.
  std::vector<market::Trade> take_pending_trades(std::uint64_t series_id);

  // Ends the series' rebuild (asking it to stop) and hands back its buffered
  // trades followed by `trades`, for the caller to apply directly.
  std::vector<market::Trade> cancel_rebuild(std::uint64_t series_id, std::vector<market::Trade> trades);

  // Takes a finished rebuild back: true, and the job entry removed, only when
  // the series' current job has this generation. Any other result is stale.
  bool finish_job(std::uint64_t series_id, std::uint64_t generation);

 private:
  // Removes the series' job record; one holding a request is asked to stop.
  void end_job(std::uint64_t series_id);
};

}  // namespace qv::app
