#include "app/jobs/metric_runtime.hpp"

#include <algorithm>
#include <iterator>

namespace qv::app {

std::vector<MetricLoadJob> MetricRuntime::next_load_jobs(const RuntimeHandle& runtime) {
  std::vector<MetricLoadJob> jobs;
  const std::size_t free_slots = active_ids.size() >= kMaxRunningLoads ? 0 : kMaxRunningLoads - active_ids.size();
  while (jobs.size() < free_slots && !pending.empty()) {
    market::Ticker ticker = pending.front();
    pending.pop_front();
    if (!wanted.contains(ticker) || in_flight.contains(ticker)) continue;
    const std::uint64_t id = next_job_id(next_id);
    CancelFlag cancel;
    in_flight.insert_or_assign(ticker, InFlightLoad{cancel, id});
    active_ids.insert(id);
    jobs.push_back(MetricLoadJob{runtime, std::move(cancel), id, ticker});
  }
  return jobs;
}

bool MetricRuntime::mark_ticker(const market::Ticker& ticker) {
  if (requested.contains(ticker)) {
    known.insert(ticker);
    return false;
  }
  if (!known.insert(ticker).second) return false;
  requested.insert(ticker);
  return true;
}

bool MetricRuntime::finish_job(const market::Ticker& ticker, std::uint64_t job_id) {
  active_ids.erase(job_id);
  auto it = in_flight.find(ticker);
  if (it == in_flight.end() || it->second.job_id != job_id) return false;
  in_flight.erase(it);
  return wanted.contains(ticker);
}

std::set<std::uint64_t> MetricRuntime::add_trades_to_minutes(const market::Ticker& ticker,
                                                             std::span<const market::Trade> trades) {
  std::set<std::uint64_t> touched;
  if (trades.empty()) return touched;
  std::vector<const market::Trade*> order;
  order.reserve(trades.size());
  for (const auto& t : trades) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const market::Trade* x, const market::Trade* y) {
    // Trades with an id first, by id; equal ids (and id-less trades) by time.
    if (x->agg_trade_id.has_value() != y->agg_trade_id.has_value()) return x->agg_trade_id.has_value();
    if (x->agg_trade_id != y->agg_trade_id) return *x->agg_trade_id < *y->agg_trade_id;
    return x->time < y->time;
  });
  auto& ticker_minutes = minutes[ticker];
  for (const market::Trade* t : order) {
    if (t->agg_trade_id) {
      auto last = last_counted_id.find(ticker);
      if ((last == last_counted_id.end() ? 0 : last->second) >= *t->agg_trade_id) continue;
      last_counted_id.insert_or_assign(ticker, *t->agg_trade_id);
    }
    const std::uint64_t start = minute_start_of(t->time);
    MinuteDelta& sums = ticker_minutes[start];
    (t->is_sell ? sums.sell : sums.buy) += t->qty.to_f64();
    touched.insert(start);
  }
  if (ticker_minutes.empty()) minutes.erase(ticker);
  return touched;
}

std::vector<ClosedMinute> MetricRuntime::closed_minutes_to_persist(const market::Ticker& ticker,
                                                                   std::uint64_t current_minute_start) {
  std::vector<ClosedMinute> out;
  auto held = minutes.find(ticker);
  if (held == minutes.end()) return out;
  auto& done = written[ticker];
  for (auto it = held->second.begin(); it != held->second.end() && it->first < current_minute_start; ++it) {
    auto w = done.find(it->first);
    if (w != done.end() && w->second == it->second) continue;
    done.insert_or_assign(it->first, it->second);
    out.push_back(ClosedMinute{it->first, it->second.buy, it->second.sell});
  }
  if (done.empty()) written.erase(ticker);
  return out;
}

void MetricRuntime::evict_old_minutes(std::uint64_t cutoff_ms) {
  for (auto* table : {&minutes, &written}) {
    for (auto it = table->begin(); it != table->end();) {
      auto& by_minute = it->second;
      by_minute.erase(by_minute.begin(), by_minute.lower_bound(cutoff_ms));
      it = by_minute.empty() ? table->erase(it) : std::next(it);
    }
  }
}

DeltaStatus MetricRuntime::delta_status(const market::Ticker& ticker, std::uint64_t a, std::uint64_t b) const {
  auto held = minutes.find(ticker);
  const std::size_t count = held == minutes.end() ? 0 : held->second.size();
  auto id = last_counted_id.find(ticker);
  return DeltaStatus{.id_found = id != last_counted_id.end(),
                     .last_counted_id = id == last_counted_id.end() ? 0 : id->second,
                     .a = a,
                     .b = b,
                     .minutes_held = count,
                     .minutes_expected = count};
}

}  // namespace qv::app
