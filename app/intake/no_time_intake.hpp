// Takes finished no-time rebuilds into the snapshot store: the buffered live
// trades are folded in, the newest bars installed, and the builder kept for
// live updates. At most 2 results and 2 ms per frame.
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "app/jobs/no_time_builder.hpp"
#include "app/jobs/no_time_registry.hpp"
#include "app/snapshot/records.hpp"
#include "app/snapshot/snapshot_store.hpp"
#include "base/channel.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qv::app {

// One rebuild's answer; a rebuild that produced nothing carries no builder.
struct NoTimeRebuildResult {
  std::unique_ptr<NoTimeBuilder> builder;
  std::uint64_t generation = 0;
  std::uint64_t series_id = 0;
};

// The builders of installed series, kept for live updates.
struct NoTimeBuilders {
  std::unordered_map<std::uint64_t, std::unique_ptr<NoTimeBuilder>> by_series;
  // Keeps the builder, dropping the series' previous one.
  void store_builder(std::uint64_t series_id, std::unique_ptr<NoTimeBuilder> builder) {
    by_series[series_id] = std::move(builder);
  }
};

struct NoTimeSeries {
  std::vector<market::Kline> klines;
  std::vector<FootprintBar> footprints;  // empty without footprints
  std::vector<BarDeltaPoint> deltas;
};

// The series of the newest `n` bars of the builder (all when fewer).
NoTimeSeries no_time_tail_series(const NoTimeBuilder& builder, std::size_t n);

// Replaces the series' three lists and moves its revision on.
void install_no_time_series(SnapshotStore& store, std::uint64_t series_id, NoTimeSeries series);

inline constexpr std::size_t kNoTimeResultsPerFrame = 2;

// The phase.
IntakeOutcome drain_no_time_results(NoTimeRegistry& registry, NoTimeBuilders& builders,
                                    Receiver<NoTimeRebuildResult>& results, SnapshotStore& store, Clock& clock);

}  // namespace qv::app
