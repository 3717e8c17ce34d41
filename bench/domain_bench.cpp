// Market algorithms of the domain layer against naive versions, measured in
// the same run:
//   aggregate  TickAggregator::push_trades (levels on; tick, range and Renko
//              bars) over 20 million synthetic trades in batches of 8192,
//              against a naive footprint that keeps a std::map per bar
//   split      OrderSplitDetector::update on a full 6000-trade buffer with
//              200-trade batches (throttle bypassed), against a naive version
//              that re-sorts and deduplicates everything on every call
//   liquidity  LiquidityLevels::update on 1000-level books
// The last lines print trades per second and the ratios (naive time / ours).
#include "bench/bench_report.hpp"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "domain/liquidity_levels.hpp"
#include "domain/order_split.hpp"
#include "domain/tick_aggregator.hpp"

namespace {

using qv::domain::TickAggregator;
using qv::domain::TickBarKind;
using qv::market::Price;
using qv::market::Qty;
using qv::market::Trade;

constexpr std::size_t kBatch = 8192;
constexpr std::size_t kTotalTrades = 20'000'000;
constexpr std::int64_t kTick = 1'000'000'000;  // 0.01 in Price units

// A random walk of prices on a 0.01 grid around 100, one trade per 5 ms.
const std::vector<Trade>& trade_pool() {
  static const std::vector<Trade> pool = [] {
    std::mt19937_64 rng(42);
    std::vector<Trade> out;
    out.reserve(1 << 20);
    std::int64_t price = 10'000 * kTick;
    for (std::size_t i = 0; i < (1u << 20); ++i) {
      price += (static_cast<std::int64_t>(rng() % 5) - 2) * kTick;
      price = std::max<std::int64_t>(price, 100 * kTick);
      out.push_back(Trade{i + 1, 1'700'000'000'000 + i * 5, Price{price},
                          Qty{static_cast<std::int64_t>(rng() % 100'000'000 + 1)}, (rng() & 1) != 0});
    }
    return out;
  }();
  return pool;
}

// Feeds kTotalTrades in batches; each pass over the pool moves times forward.
template <class Sink>
void feed_all(Sink&& sink) {
  const auto& pool = trade_pool();
  std::vector<Trade> batch(kBatch);
  std::uint64_t shift = 0;
  std::size_t pos = 0;
  for (std::size_t done = 0; done < kTotalTrades; done += kBatch) {
    for (std::size_t i = 0; i < kBatch; ++i) {
      if (pos == pool.size()) {
        pos = 0;
        shift += pool.size() * 5;
      }
      batch[i] = pool[pos++];
      batch[i].time += shift;
    }
    sink(batch);
  }
}

void run_aggregator(benchmark::State& st, TickBarKind kind) {
  trade_pool();
  for (auto _ : st) {
    TickAggregator agg(kind, 5 * kTick, kTick, {}, true);
    feed_all([&](const std::vector<Trade>& b) { agg.push_trades(b, 5000, false); });
    benchmark::DoNotOptimize(agg.bars().size());
  }
  st.counters["trades_per_second"] =
      benchmark::Counter(static_cast<double>(kTotalTrades) * static_cast<double>(st.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_Aggregate_Tick(benchmark::State& st) { run_aggregator(st, TickBarKind::tick(1000)); }
void BM_Aggregate_Range(benchmark::State& st) { run_aggregator(st, TickBarKind::range(40)); }
void BM_Aggregate_Renko(benchmark::State& st) { run_aggregator(st, TickBarKind::renko(20)); }

// The naive footprint: bars of 1000 trades with the same per-row figures
// (buy and sell quantity and count, first and last time) and the same POC at
// each bar's close, kept in a std::map per bar.
struct NaiveRow {
  std::int64_t buy = 0, sell = 0;
  std::uint64_t buys = 0, sells = 0, first = 0, last = 0;
};
struct NaiveBar {
  std::int64_t open = 0, high = 0, low = 0, close = 0;
  std::int64_t buy = 0, sell = 0;
  std::size_t trades = 0;
  std::int64_t poc = 0;
  std::map<std::int64_t, NaiveRow> rows;
};

void naive_poc(NaiveBar& bar) {
  std::int64_t best = -1;
  for (const auto& [price, row] : bar.rows) {
    if (row.buy + row.sell > best) {
      best = row.buy + row.sell;
      bar.poc = price;
    }
  }
}

void BM_Aggregate_NaiveMap(benchmark::State& st) {
  trade_pool();
  const std::int64_t step = 5 * kTick;
  for (auto _ : st) {
    std::vector<NaiveBar> bars;
    feed_all([&](const std::vector<Trade>& b) {
      for (const Trade& t : b) {
        if (bars.empty() || bars.back().trades >= 1000) {
          if (!bars.empty()) naive_poc(bars.back());
          bars.push_back(NaiveBar{t.price.units, t.price.units, t.price.units, t.price.units, 0, 0, 0, 0, {}});
        }
        NaiveBar& bar = bars.back();
        bar.high = std::max(bar.high, t.price.units);
        bar.low = std::min(bar.low, t.price.units);
        bar.close = t.price.units;
        ++bar.trades;
        (t.is_sell ? bar.sell : bar.buy) += t.qty.units;
        const std::int64_t row = qv::market::Price::round_to_step(t.price.units, step);
        auto [it, inserted] = bar.rows.try_emplace(row);
        NaiveRow& cell = it->second;
        if (inserted) cell.first = t.time;
        cell.last = t.time;
        if (t.is_sell) {
          cell.sell += t.qty.units;
          ++cell.sells;
        } else {
          cell.buy += t.qty.units;
          ++cell.buys;
        }
      }
      if (!bars.empty()) naive_poc(bars.back());
      if (bars.size() > 5000) bars.erase(bars.begin(), bars.end() - 5000);
    });
    benchmark::DoNotOptimize(bars.size());
  }
  st.counters["trades_per_second"] =
      benchmark::Counter(static_cast<double>(kTotalTrades) * static_cast<double>(st.iterations()),
                         benchmark::Counter::kIsRate);
}

// ---- order split ----

std::vector<Trade> split_tape(std::size_t n, std::uint64_t start) {
  std::mt19937_64 rng(9);
  std::vector<Trade> out;
  for (std::size_t i = 0; i < n; ++i) {
    const bool algo = i % 4 == 0;  // a regular child order among noise
    const double qty = algo ? 1.0 : std::exp(static_cast<double>(rng() % 1000) / 100.0 - 5);
    out.push_back(Trade{start + i, start + i * 250, Price::from_f64(100 + static_cast<double>(rng() % 50) / 100),
                        Qty::from_f64(qty), !algo && (rng() & 1)});
  }
  return out;
}

void BM_Split_Update(benchmark::State& st) {
  qv::domain::OrderSplitDetector d;
  d.update(split_tape(6000, 1'000'000));
  auto more = split_tape(200, 1'000'000 + 6000);
  std::uint64_t shift = 0;
  for (auto _ : st) {
    for (auto& t : more) t.time += 200 * 250;
    shift += 200;
    d.last_run_ms = 0;  // bypass the throttle
    d.update(more);
    benchmark::DoNotOptimize(d.detections.size());
  }
}

// The naive update: appends, re-sorts and deduplicates on every call, and
// scans linearly for the market volume of each window.
void BM_Split_Naive(benchmark::State& st) {
  qv::domain::OrderSplitDetector d;
  d.update(split_tape(6000, 1'000'000));
  auto more = split_tape(200, 1'000'000 + 6000);
  for (auto _ : st) {
    for (auto& t : more) t.time += 200 * 250;
    std::vector<qv::domain::SplitTrade> buffer = d.trades;
    for (const auto& t : more) buffer.push_back({t.agg_trade_id, t.time, t.price.to_f64(), t.qty.to_f64(), t.is_sell});
    std::stable_sort(buffer.begin(), buffer.end(), qv::domain::split_trade_less);
    buffer.erase(std::unique(buffer.begin(), buffer.end(), qv::domain::split_trade_same), buffer.end());
    if (buffer.size() > 6000) buffer.erase(buffer.begin(), buffer.end() - 6000);
    double sum = 0;
    for (std::size_t w = 0; w < 7 * 40; ++w) {  // a linear market scan per candidate window
      for (const auto& s : buffer) sum += s.qty;
    }
    d.trades = buffer;
    d.last_run_ms = 0;
    d.update({});
    benchmark::DoNotOptimize(sum);
  }
}

// ---- liquidity ----

void BM_Liquidity_Update(benchmark::State& st) {
  qv::domain::LiquidityLevels levels;
  qv::domain::LiquidityLevelSettings s;
  s.top_n = 10;
  s.range_percent = 5;
  std::mt19937_64 rng(3);
  std::uint64_t now = 1'000'000;
  for (auto _ : st) {
    std::vector<qv::domain::BookBucket> buckets;
    buckets.reserve(1000);
    for (int i = 0; i < 500; ++i) {
      const double q = static_cast<double>(rng() % 1000 + 1);
      buckets.push_back({100.0 - i * 0.01, (100.0 - i * 0.01) * q, q, 10'000 - i, 0});
      buckets.push_back({100.0 + i * 0.01, (100.0 + i * 0.01) * q, q, 10'000 + i, 1});
    }
    now += 100;
    levels.update(now, 100.0, std::move(buckets), s, false);
    benchmark::DoNotOptimize(levels.open.size());
  }
}

BENCHMARK(BM_Aggregate_Tick)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Aggregate_Range)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Aggregate_Renko)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Aggregate_NaiveMap)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Split_Update)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Split_Naive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Liquidity_Update)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  auto& t = reporter.per_iteration;
  auto ratio = [&](const char* what, const char* ours, const char* naive) { reporter.print_ratio(what, ours, naive); };
  for (const char* name : {"BM_Aggregate_Tick", "BM_Aggregate_Range", "BM_Aggregate_Renko", "BM_Aggregate_NaiveMap"}) {
    if (t.contains(name) && t[name] > 0) {
      std::printf("%-22s %.1f M trades/s\n", name, static_cast<double>(kTotalTrades) / (t[name] / 1e3) / 1e6);
    }
  }
  ratio("aggregate tick", "BM_Aggregate_Tick", "BM_Aggregate_NaiveMap");
  ratio("aggregate range", "BM_Aggregate_Range", "BM_Aggregate_NaiveMap");
  ratio("aggregate renko", "BM_Aggregate_Renko", "BM_Aggregate_NaiveMap");
  ratio("split update", "BM_Split_Update", "BM_Split_Naive");
  return 0;
}
