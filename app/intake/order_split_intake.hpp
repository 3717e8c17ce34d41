// Order-split detection runs per ticker as background jobs, one job per
// ticker at a time, each over the trades collected since the ticker's last
// job. The intake takes every finished job, installs the detections of
// still-wanted tickers and starts each ticker's next job.
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "base/channel.hpp"
#include "domain/order_split.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv::app {

struct OrderSplitResult {
  std::vector<market::Trade> consumed;
  std::vector<domain::OrderSplitDetection> detections;
  domain::OrderSplitDetector state;
  std::uint64_t job_id = 0;
  market::Ticker ticker;
};

struct OrderSplitJob {
  market::Ticker ticker;
  domain::OrderSplitDetector state;
  std::vector<market::Trade> trades;
  std::uint64_t job_id = 0;
};

class OrderSplitRuntime {
 public:
  std::unordered_set<market::Ticker> wanted;
  std::unordered_map<market::Ticker, std::uint64_t> current;
  std::unordered_map<market::Ticker, domain::OrderSplitDetector> states;
  std::unordered_map<market::Ticker, std::uint64_t> running;
  std::unordered_map<market::Ticker, std::vector<market::Trade>> pending_trades;

  struct Finished {
    std::optional<std::pair<market::Ticker, std::vector<domain::OrderSplitDetection>>> install;
    std::optional<OrderSplitJob> next;
  };

  // A stale result (not the ticker's running job) gives nothing.
  Finished finish_job(OrderSplitResult result);

  // The ticker's next job over its pending trades, when it is wanted, no
  // job runs and trades wait.
  std::optional<OrderSplitJob> next_job(const market::Ticker& ticker);
};

// The work of one job: the detector takes the job's trades.
OrderSplitResult run_order_split_job(OrderSplitJob job);

// The phase. `store` offers install_order_splits(ticker, detections);
// `start(OrderSplitJob)` runs a job on the runtime.
template <class Store, class Start>
IntakeOutcome drain_order_split_results(OrderSplitRuntime& runtime, Receiver<OrderSplitResult>& results, Store& store,
                                        Start&& start) {
  IntakeOutcome out;
  std::vector<OrderSplitJob> jobs;
  bool applied = false;
  while (auto received = results.try_recv()) {
    auto finished = runtime.finish_job(std::move(*received));
    if (finished.install) {
      store.install_order_splits(finished.install->first, std::move(finished.install->second));
      applied = true;
    }
    if (finished.next) jobs.push_back(std::move(*finished.next));
  }
  for (auto& job : jobs) start(std::move(job));
  if (applied) out.repaint();
  return out;
}

}  // namespace qv::app
