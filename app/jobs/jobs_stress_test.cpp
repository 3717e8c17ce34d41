// Background jobs on a real runtime: superseded work is asked to stop before
// it runs, and only the newest job's result is taken.
#include "app/jobs/metric_runtime.hpp"
#include "app/jobs/no_time_registry.hpp"
#include "app/jobs/task.hpp"
#include "base/channel.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qv::app {
namespace {

using namespace std::chrono_literals;
using market::Exchange;
using market::Ticker;

constexpr auto kWait = 30s;

struct RebuildResult {
  std::uint64_t series_id = 0;
  std::uint64_t generation = 0;
  bool built = false;  // a cancelled job reports no builder
};

TEST(JobsStress, SupersededRebuildsStopAndOnlyTheNewestGenerationIsTaken) {
  Runtime rt({.name = "jobs-stress", .worker_threads = 1, .blocking_threads = 3});
  RuntimeHandle handle(rt);
  NoTimeRegistry reg;
  auto [tx, rx] = make_channel<RebuildResult>(1024);
  // Jobs wait for this gate before their first look at their flag, so the
  // registry gets to supersede them while they are still queued or waiting.
  CancelFlag gate;

  std::mt19937 rng(12345);
  constexpr std::uint64_t kSeries = 6;
  constexpr int kRegistrations = 400;
  std::map<std::uint64_t, std::uint64_t> newest;  // series -> generation
  std::map<std::uint64_t, std::uint64_t> series_of;  // generation -> series
  std::uint64_t cancelled_by_registry = 0;

  auto start_job = [&](std::uint64_t series, const NoTimeRebuildStart& s) {
    spawn_app_blocking(s.runtime, "rebuild", [series, s, gate, tx = tx]() mutable {
      gate.wait();
      // A few steps, each checking the flag, as a lookback scan does.
      bool cancelled = false;
      for (int step = 0; step < 50 && !cancelled; ++step) cancelled = s.cancel.is_cancelled();
      (void)tx.send_blocking(RebuildResult{series, s.generation, !cancelled});
    });
  };

  for (int i = 0; i < kRegistrations; ++i) {
    const std::uint64_t series = 1 + rng() % kSeries;
    if (rng() % 10 == 0 && reg.jobs.contains(series)) {
      reg.cancel_rebuild(series, {});
      newest.erase(series);
      ++cancelled_by_registry;
      continue;
    }
    NoTimeRebuildRequest request;
    request.spec = BarSpec::tick(static_cast<std::uint16_t>(100 + i));
    auto s = reg.register_rebuild(handle, series, request);
    newest[series] = s.generation;
    series_of[s.generation] = series;
    start_job(series, s);
  }
  // Every job is queued; every one but the newest of each series was
  // cancelled before it could run its first step.
  gate.cancel();

  std::map<std::uint64_t, int> taken;
  std::size_t received = 0;
  for (; received < series_of.size(); ++received) {
    auto r = rx.recv_blocking(kWait);
    ASSERT_TRUE(r.has_value()) << "missing results after " << received;
    const bool is_newest = newest.contains(r->series_id) && newest.at(r->series_id) == r->generation;
    EXPECT_EQ(r->built, is_newest) << "generation " << r->generation;
    const bool accepted = reg.finish_job(r->series_id, r->generation);
    EXPECT_EQ(accepted, is_newest) << "generation " << r->generation;
    if (accepted) ++taken[r->series_id];
  }
  EXPECT_EQ(received, static_cast<std::size_t>(kRegistrations) - cancelled_by_registry);
  for (const auto& [series, generation] : newest) EXPECT_EQ(taken[series], 1) << "series " << series;
  EXPECT_EQ(taken.size(), newest.size());
  EXPECT_TRUE(reg.jobs.empty());
}

TEST(JobsStress, RegistrationsRacingRunningRebuilds) {
  Runtime rt({.name = "jobs-race", .worker_threads = 1, .blocking_threads = 3});
  RuntimeHandle handle(rt);
  NoTimeRegistry reg;
  auto [tx, rx] = make_channel<RebuildResult>(64);
  std::mt19937 rng(777);
  constexpr std::uint64_t kSeries = 4;
  std::map<std::uint64_t, std::uint64_t> newest;
  std::size_t started = 0, received = 0;
  std::map<std::uint64_t, int> taken_final;

  auto take = [&](const RebuildResult& r) {
    ++received;
    const bool current = newest.at(r.series_id) == r.generation;
    const bool accepted = reg.finish_job(r.series_id, r.generation);
    // A superseded job may have finished before it saw its flag; its result
    // is refused all the same.
    EXPECT_EQ(accepted, current) << "generation " << r.generation;
    if (accepted) {
      EXPECT_TRUE(r.built);
      ++taken_final[r.series_id];
    }
  };

  // The UI thread keeps registering while earlier rebuilds run and report.
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t series = 1 + rng() % kSeries;
    NoTimeRebuildRequest request;
    request.spec = BarSpec::tick(static_cast<std::uint16_t>(1 + i % 1000));
    auto s = reg.register_rebuild(handle, series, request);
    newest[series] = s.generation;
    ++started;
    spawn_app_blocking(handle, "rebuild", [series, s, tx = tx]() mutable {
      bool cancelled = false;
      for (int step = 0; step < 200 && !cancelled; ++step) cancelled = s.cancel.is_cancelled();
      (void)tx.send_blocking(RebuildResult{series, s.generation, !cancelled});
    });
    while (auto r = rx.try_recv()) take(*r);
  }
  while (received < started) {
    auto r = rx.recv_blocking(kWait);
    ASSERT_TRUE(r.has_value()) << "missing results after " << received;
    take(*r);
  }
  // A series whose newest result was taken has no job left; the rest were
  // taken earlier and replaced, so no series is taken twice for one
  // generation and every series ends idle.
  EXPECT_TRUE(reg.jobs.empty());
  for (std::uint64_t series = 1; series <= kSeries; ++series) EXPECT_GE(taken_final[series], 1) << series;
}

struct LoadResult {
  Ticker ticker;
  std::uint64_t job_id = 0;
};

TEST(JobsStress, MetricLoadsRunTwoAtATimeAndStaleResultsAreDropped) {
  Runtime rt({.name = "loads-stress", .worker_threads = 1, .blocking_threads = 4});
  RuntimeHandle handle(rt);
  MetricRuntime m;
  auto [tx, rx] = make_channel<LoadResult>(64);
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  // The id of the last job that sent its result: jobs send in start order.
  std::atomic<std::uint64_t> last_sent{0};

  std::vector<Ticker> tickers;
  for (int i = 0; i < 40; ++i) tickers.emplace_back("T" + std::to_string(i) + "USDT", Exchange::BinanceLinear);
  for (const auto& t : tickers) m.wanted.insert(t);
  // Every ticker is asked for twice; the second ask finds the first in flight
  // or finished.
  for (const auto& t : tickers) m.pending.push_back(t);
  for (const auto& t : tickers) m.pending.push_back(t);

  auto start = [&] {
    for (auto& job : m.next_load_jobs(handle)) {
      spawn_app_blocking(job.runtime, "metric-load", [job, tx = tx, &running, &most_running, &last_sent]() mutable {
        int now = running.fetch_add(1) + 1;
        int seen = most_running.load();
        while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
        }
        running.fetch_sub(1);
        // A job held up by the scheduler must not let later ones overtake it
        // by a whole round of asks: results come back in start order.
        while (last_sent.load() + 1 != job.job_id) std::this_thread::yield();
        (void)tx.send_blocking(LoadResult{job.ticker, job.job_id});
        last_sent.store(job.job_id);
      });
    }
  };

  std::map<std::string, int> merged;
  int results = 0;
  start();
  while (!m.active_ids.empty()) {
    auto r = rx.recv_blocking(kWait);
    ASSERT_TRUE(r.has_value());
    ++results;
    // Charts close while loads run: every fifth result finds its ticker no
    // longer wanted, and is dropped.
    const bool closed = results % 5 == 0;
    if (closed) m.wanted.erase(r->ticker);
    const bool accepted = m.finish_job(r->ticker, r->job_id);
    EXPECT_EQ(accepted, !closed);
    if (accepted) ++merged[std::string(r->ticker.as_str())];
    start();
  }
  EXPECT_LE(most_running.load(), 2);
  EXPECT_TRUE(m.in_flight.empty());
  EXPECT_TRUE(m.pending.empty());
  // The queue is first-in first-out and results come back in start order, so
  // a ticker's first load has finished when its second ask comes up: a ticker wanted throughout loads twice; one
  // closed on its first result never loads again, one closed on its second
  // keeps the first.
  for (const auto& t : tickers) {
    const int n = merged[std::string(t.as_str())];
    if (m.wanted.contains(t)) {
      EXPECT_EQ(n, 2) << t.as_str();
    } else {
      EXPECT_LE(n, 1) << t.as_str();
    }
  }
}

TEST(SpawnAppTask, RunsCoroutinesDetachedAndRefusesThemOnceStopping) {
  Runtime rt({.name = "task-test", .worker_threads = 1, .blocking_threads = 1});
  RuntimeHandle handle(rt);
  auto [tx, rx] = make_channel<int>(4);
  auto job = [](Sender<int> out, int v) -> Task<void> {
    (void)out.try_send(v);
    co_return;
  };
  spawn_app_task(handle, "first", job(tx, 1));
  EXPECT_EQ(rx.recv_blocking(kWait).value_or(0), 1);

  spawn_app_blocking(handle, "blocking", [tx = tx]() mutable { (void)tx.try_send(2); });
  EXPECT_EQ(rx.recv_blocking(kWait).value_or(0), 2);

  rt.stop();
  spawn_app_task(handle, "late", job(tx, 3));
  spawn_app_blocking(handle, "late-blocking", [tx = tx]() mutable { (void)tx.try_send(4); });
  tx = Sender<int>();
  // Both were dropped unrun: the channel closes with nothing queued.
  EXPECT_FALSE(rx.recv_blocking(kWait).has_value());
}

}  // namespace
}  // namespace qv::app
