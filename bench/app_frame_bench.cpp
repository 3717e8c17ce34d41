// Application-frame costs, each against a baseline measured in the same run:
//   perf_frame  the performance record's work per frame (five stamps, the
//               drain and store totals, with a sample every 60 frames),
//               against a naive record that keeps growing deques and sorts a
//               fresh copy for its percentiles every frame
//   no_time     the no-time lookback build (Tick(100) bars over 1.2 million
//               stored trades, read in 8192-trade batches), against a naive
//               build that reads the whole window into memory first and
//               folds it into the bars in one batch
// The last lines print the ratios.
#include "bench/bench_report.hpp"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

#include "app/frame/perf_hud.hpp"
#include "app/jobs/no_time_builder.hpp"
#include "storage/tick_store.hpp"

namespace {

namespace fs = std::filesystem;
using qv::app::PerfHud;

// A clock that moves 16 ms per reading pair, so samples come every ~60 frames.
class StepClock final : public qv::Clock {
 public:
  Instant now() const override { return Instant(std::chrono::microseconds(t_ += 8000)); }
  std::int64_t unix_millis() const override { return 1'700'000'000'000 + t_ / 1000; }
  void sleep_until(Instant) override {}
  std::cv_status wait_until(std::condition_variable_any&, std::unique_lock<std::mutex>&, Instant) override {
    return std::cv_status::timeout;
  }

 private:
  mutable std::int64_t t_ = 0;
};

void BM_PerfHudFrame(benchmark::State& st) {
  StepClock clock;
  PerfHud hud(clock, std::nullopt);
  std::uint64_t total = 0;
  for (auto _ : st) {
    perf_hud_record_frame(hud, true);
    hud.note_drain(12);
    total += 7;
    hud.note_logic_end({total, total, static_cast<std::uint64_t>(clock.unix_millis() - 30)});
    hud.note_ui_start();
    hud.finish_frame();
  }
  benchmark::DoNotOptimize(hud.summary_text().size());
}
BENCHMARK(BM_PerfHudFrame);

// The naive record: unbounded deques trimmed by pop_front, percentiles of a
// fresh sorted copy every frame.
void BM_NaiveFrame(benchmark::State& st) {
  StepClock clock;
  std::deque<double> rings[5];
  double sink = 0;
  auto last = clock.now();
  for (auto _ : st) {
    const auto start = clock.now();
    for (auto& ring : rings) {
      ring.push_back(std::chrono::duration<double, std::milli>(start - last).count());
      if (ring.size() > 1200) ring.pop_front();
      std::vector<double> sorted(ring.begin(), ring.end());
      std::sort(sorted.begin(), sorted.end());
      sink += sorted[sorted.size() * 95 / 100];
    }
    last = start;
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_NaiveFrame);

struct TickFixture {
  fs::path dir = fs::temp_directory_path() / ("qv-no-time-bench-" + std::to_string(::getpid()));
  qv::market::Ticker ticker{"BTCUSDT", qv::market::Exchange::BinanceLinear};
  std::uint64_t end = 0;
  std::optional<qv::storage::TickStore> store;

  TickFixture() {
    fs::remove_all(dir);
    store.emplace(*qv::storage::TickStore::open(dir));
    const std::uint64_t now = static_cast<std::uint64_t>(qv::system_clock().unix_millis());
    const std::uint64_t start = now - now % 3'600'000 - 3 * 3'600'000;
    std::mt19937_64 rng(7);
    std::vector<qv::storage::StoredTick> ticks;
    std::int64_t price = 10'000'000'000'000;
    for (std::uint64_t i = 0; i < 1'200'000; ++i) {
      price += (static_cast<std::int64_t>(rng() % 5) - 2) * 1'000'000'000;
      ticks.push_back({start + i * 9, i + 1, price, rng() % 100'000'000 + 1, (rng() & 1) != 0});
    }
    (void)store->write_backfill({ticker.exchange(), std::string(ticker.as_str())}, ticks);
    end = start + 3 * 3'600'000;
  }
  ~TickFixture() { fs::remove_all(dir); }
};

TickFixture& ticks() {
  static TickFixture f;
  return f;
}

void BM_NoTimeLookback(benchmark::State& st) {
  TickFixture& f = ticks();
  qv::CancelFlag cancel;
  for (auto _ : st) {
    auto b = qv::app::tick_lookback_scan(f.ticker, qv::app::BarSpec::tick(100), 1, 1, 1'000'000'000, 1'000'000'000,
                                         false);
    b.run_lookback(*f.store, f.end, 1'000'000'000, cancel);
    benchmark::DoNotOptimize(b.aggregator.bars().size());
  }
}
BENCHMARK(BM_NoTimeLookback)->Unit(benchmark::kMillisecond);

// The naive build: the whole window read into memory at once, converted and
// folded into the bars in one batch (no de-duplication, no gap check).
void BM_NaiveReadAllThenAggregate(benchmark::State& st) {
  TickFixture& f = ticks();
  const qv::storage::InstrumentKey key{f.ticker.exchange(), std::string(f.ticker.as_str())};
  for (auto _ : st) {
    auto all = f.store->read_range(key, f.end - 86'400'000, f.end);
    std::vector<qv::market::Trade> trades;
    trades.reserve(all->size());
    for (const auto& t : *all) trades.push_back(qv::app::trade_of(t));
    qv::domain::TickAggregator agg(qv::app::BarSpec::tick(100), 1'000'000'000, 1'000'000'000, {}, false);
    agg.push_trades(trades, 50'000, false);
    benchmark::DoNotOptimize(agg.bars().size());
  }
}
BENCHMARK(BM_NaiveReadAllThenAggregate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("perf_frame", "BM_PerfHudFrame", "BM_NaiveFrame");
  reporter.print_ratio("no_time", "BM_NoTimeLookback", "BM_NaiveReadAllThenAggregate");
  return 0;
}
