// The background pipelines whose results the update step takes in, each with
// its result channel, and the intake phases the update step calls on them.
// Each phase takes its pipeline and the shared services it touches and hands
// back an IntakeOutcome for the caller to apply.
//
//   Pipelines pipelines;                                   // channels at their capacities
//   IntakeOutcome out = take_no_time_results(pipelines.no_time, store, clock);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/fixture/fixture_state.hpp"
#include "app/intake/footprint_cache_intake.hpp"
#include "app/intake/footprint_pipeline_state.hpp"
#include "app/intake/footprint_warmup.hpp"
#include "app/intake/intake_outcome.hpp"
#include "app/intake/metric_intake.hpp"
#include "app/intake/no_time_intake.hpp"
#include "app/intake/order_split_intake.hpp"
#include "app/jobs/metric_runtime.hpp"
#include "app/jobs/no_time_registry.hpp"
#include "app/snapshot/records.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"

namespace qv::app {

class ExchangeRuntime;
class FrameHost;
class RuntimeHandle;
class SnapshotStore;

// Queued results of background jobs; a finishing job waits for room.
inline constexpr std::size_t kMetricResultCapacity = 2;
inline constexpr std::size_t kNoTimeResultCapacity = 64;
inline constexpr std::size_t kOrderSplitResultCapacity = 64;
inline constexpr std::size_t kFootprintCacheResultCapacity = 64;
inline constexpr std::size_t kFootprintWarmResultCapacity = 8;

template <class T>
using ResultChannel = std::pair<Sender<T>, Receiver<T>>;

struct MetricPipeline {
  using Result = MetricJobResult<std::vector<MetricPoint>>;
  MetricRuntime runtime;
  ResultChannel<Result> results = make_channel<Result>(kMetricResultCapacity);
};

struct NoTimePipeline {
  NoTimeRegistry registry;
  NoTimeBuilders builders;
  ResultChannel<NoTimeRebuildResult> results = make_channel<NoTimeRebuildResult>(kNoTimeResultCapacity);
};

struct OrderSplitPipeline {
  OrderSplitRuntime runtime;
  ResultChannel<OrderSplitResult> results = make_channel<OrderSplitResult>(kOrderSplitResultCapacity);
};

struct FootprintPipeline {
  FootprintPipelineState state;
  ResultChannel<FootprintCacheResult> cache_results = make_channel<FootprintCacheResult>(kFootprintCacheResultCapacity);
  // The warm jobs' results: the sending end for the jobs, the receiving end
  // in the warm-up state.
  Sender<FootprintWarmResult> warm_sender;
  FootprintWarmup warmup;

  FootprintPipeline();
};

struct Pipelines {
  MetricPipeline metric;
  NoTimePipeline no_time;
  OrderSplitPipeline order_split;
  FootprintPipeline footprint;
};

// At most one stored metric-history result into the store. Not built yet:
// the stored metric-history load job, so no load is released to run.
IntakeOutcome take_metric_results(MetricPipeline& pipeline, SnapshotStore& store);

IntakeOutcome take_no_time_results(NoTimePipeline& pipeline, SnapshotStore& store, Clock& clock);

// Footprint disk-cache answers: hits go into the store and `status_text`.
// Not built yet: the footprint pipeline's range requests, its request queue
// and its prefetch bursts, so a miss or a partial hit asks for nothing more.
IntakeOutcome take_footprint_cache_results(FootprintPipeline& pipeline, SnapshotStore& store,
                                           std::string& status_text, Clock& clock);

// Order-split results into the store. A job the runtime releases runs on
// the blocking pool; its result comes back on the channel and asks the host
// for a frame.
IntakeOutcome take_order_split_results(OrderSplitPipeline& pipeline, SnapshotStore& store,
                                       const RuntimeHandle& runtime, FrameHost& host);

// The frame's live market data: in fixture mode the synthetic market's tick,
// otherwise the exchange's events drained as one batch (its length goes to
// `note_drain`); live trades and books go into the store. Not built yet:
// order-flow results and batches, and mirroring the batch to isolated
// windows.
IntakeOutcome take_market_events(FixtureState& fixture, SnapshotStore& store, ExchangeRuntime& exchange,
                                 const std::function<void(std::uint64_t)>& note_drain, Clock& clock);

// Finished warm jobs are taken in. Not built yet: starting warm jobs (the
// footprint warm job and the chart panes' footprint settings).
IntakeOutcome take_warm_results(FootprintPipeline& pipeline, Clock& clock);

}  // namespace qv::app
