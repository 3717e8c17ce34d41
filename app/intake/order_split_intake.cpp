#include "app/intake/order_split_intake.hpp"

namespace qv::app {

OrderSplitRuntime::Finished OrderSplitRuntime::finish_job(OrderSplitResult r) {
  auto run = running.find(r.ticker);
  if (run == running.end() || run->second != r.job_id) return {};
  running.erase(run);
  Finished out;
  auto cur = current.find(r.ticker);
  if (wanted.contains(r.ticker) && cur != current.end() && cur->second == r.job_id) {
    out.install.emplace(r.ticker, std::move(r.detections));
    states.insert_or_assign(r.ticker, std::move(r.state));
  }
  out.next = next_job(r.ticker);
  return out;
}

std::optional<OrderSplitJob> OrderSplitRuntime::next_job(const market::Ticker& ticker) {
  if (running.contains(ticker) || !wanted.contains(ticker)) return std::nullopt;
  auto p = pending_trades.find(ticker);
  if (p == pending_trades.end()) return std::nullopt;
  std::vector<market::Trade> trades = std::move(p->second);
  pending_trades.erase(p);
  auto cur = current.find(ticker);
  if (trades.empty() || cur == current.end()) return std::nullopt;
  running[ticker] = cur->second;
  domain::OrderSplitDetector state;
  if (auto s = states.find(ticker); s != states.end()) {
    state = std::move(s->second);
    states.erase(s);
  }
  return OrderSplitJob{ticker, std::move(state), std::move(trades), cur->second};
}

OrderSplitResult run_order_split_job(OrderSplitJob job) {
  job.state.update(job.trades);
  OrderSplitResult result;
  result.detections = job.state.detections;
  result.consumed = std::move(job.trades);
  result.state = std::move(job.state);
  result.job_id = job.job_id;
  result.ticker = std::move(job.ticker);
  return result;
}

}  // namespace qv::app
