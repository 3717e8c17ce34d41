// Takes the results of metric-history loads into the snapshot store: at most
// one per frame, and only when it still answers the ticker's current load.
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "app/jobs/metric_runtime.hpp"
#include "app/snapshot/records.hpp"
#include "base/channel.hpp"
#include "market/ticker.hpp"

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::app {

// One finished load. `Records` is the list of time-stamped metric records the
// store merges as a whole.
template <class Records>
struct MetricJobResult {
  std::vector<MetricPoint> first;
  std::vector<MetricPoint> second;
  Records records;
  std::uint64_t job_id = 0;
  market::Ticker ticker;
};

inline constexpr auto kMetricPendingRepaint = std::chrono::milliseconds(33);

// The phase. `store` offers apply_metric_points(ticker, kind, points) and
// merge_into_snapshot(ticker, records); `spawn_blocking_task()` starts the
// loads the runtime releases.
template <class Records, class Store, class Spawn>
IntakeOutcome apply_metric_result(MetricRuntime& runtime, Receiver<MetricJobResult<Records>>& results, Store& store,
                                  Spawn&& spawn_blocking_task) {
  IntakeOutcome out;
  auto received = results.try_recv();
  if (!received) {
    if (!runtime.pending.empty() || !runtime.active_ids.empty()) out.repaint(kMetricPendingRepaint);
    return out;
  }
  MetricJobResult<Records>& r = *received;
  if (runtime.finish_job(r.ticker, r.job_id)) {
    if (!r.first.empty()) store.apply_metric_points(r.ticker, 0, std::move(r.first));
    if (!r.second.empty()) store.apply_metric_points(r.ticker, 1, std::move(r.second));
    if (!r.records.empty()) store.merge_into_snapshot(r.ticker, std::move(r.records));
  }
  spawn_blocking_task();
  out.repaint();
  return out;
}

}  // namespace qv::app
