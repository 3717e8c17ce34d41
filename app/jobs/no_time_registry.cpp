#include "app/jobs/no_time_registry.hpp"

#include <iterator>

namespace qv::app {

void NoTimeRegistry::end_job(std::uint64_t series_id) {
  auto old = jobs.find(series_id);
  if (old == jobs.end()) return;
  if (old->second.request) old->second.cancel.cancel();
  jobs.erase(old);
}

NoTimeRebuildStart NoTimeRegistry::register_rebuild(const RuntimeHandle& runtime, std::uint64_t series_id,
                                                    NoTimeRebuildRequest request) {
  end_job(series_id);
  const std::uint64_t gen = next_generation(generation);
  CancelFlag cancel;
  jobs.insert_or_assign(series_id, Job{std::move(request), cancel, gen});
  return NoTimeRebuildStart{runtime, std::move(cancel), gen};
}

bool NoTimeRegistry::same_rebuild_running(std::uint64_t series_id, const NoTimeRebuildRequest& request) const {
  auto it = jobs.find(series_id);
  return it != jobs.end() && it->second.request && *it->second.request == request;
}

bool NoTimeRegistry::buffer_live_trades(std::uint64_t series_id, std::vector<market::Trade> trades) {
  if (trades.empty()) return true;
  auto& list = pending_trades[series_id];
  if (list.size() + trades.size() > kMaxPendingTrades) return false;
  list.insert(list.end(), std::make_move_iterator(trades.begin()), std::make_move_iterator(trades.end()));
  return true;
}

std::vector<market::Trade> NoTimeRegistry::take_pending_trades(std::uint64_t series_id) {
  std::vector<market::Trade> out;
  if (auto buffered = pending_trades.find(series_id); buffered != pending_trades.end()) {
    out = std::move(buffered->second);
    pending_trades.erase(buffered);
  }
  return out;
}

std::vector<market::Trade> NoTimeRegistry::cancel_rebuild(std::uint64_t series_id,
                                                          std::vector<market::Trade> trades) {
  end_job(series_id);
  std::vector<market::Trade> out = take_pending_trades(series_id);
  out.insert(out.end(), std::make_move_iterator(trades.begin()), std::make_move_iterator(trades.end()));
  return out;
}

bool NoTimeRegistry::finish_job(std::uint64_t series_id, std::uint64_t gen) {
  auto it = jobs.find(series_id);
  if (it == jobs.end() || it->second.generation != gen) return false;
  jobs.erase(it);
  return true;
}

}  // namespace qv::app
