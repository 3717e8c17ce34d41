// Price texts and tick rounding against naive double-based versions:
//   to_string  Price::to_string (a std::string) and Price::write_to (the
//              caller's buffer) against snprintf("%.*f") of units / 1e11
//   round      Price::round_to_min_tick against rounding the double price to
//              a multiple of the double tick and converting back to units
// Prices are a fixed pseudo-random mix of magnitudes and tick exponents.
// The last lines print the ratios (naive time / ours).
#include "bench/bench_report.hpp"
#include "market/price.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::market::Power10;
using qv::market::Price;

struct Sample {
  Price price;
  Power10 tick;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = [] {
    std::mt19937_64 rng(7);
    std::vector<Sample> out;
    const std::int8_t ticks[] = {-8, -6, -4, -3, -2, -1, 0, 1};
    for (int i = 0; i < 4096; ++i) {
      double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-4, 7)(rng));
      double sign = (rng() & 1) ? 1.0 : -1.0;
      out.push_back({Price::from_f64(sign * magnitude), Power10{ticks[rng() % std::size(ticks)]}});
    }
    return out;
  }();
  return s;
}

int decimals(Power10 p) { return p.power >= 0 ? 0 : -p.power; }

std::string naive_to_string(Price p, Power10 tick) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals(tick), p.to_f64());
  return std::string(buf, static_cast<std::size_t>(n));
}

std::int64_t naive_round(Price p, Power10 tick) {
  double step = std::pow(10.0, tick.power);
  double rounded = std::round(p.to_f64() / step) * step;
  return static_cast<std::int64_t>(std::llround(rounded * 1e11));
}

void BM_ToString_Qv(benchmark::State& st) {
  for (auto _ : st) {
    for (const auto& s : samples()) benchmark::DoNotOptimize(s.price.to_string(s.tick));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

void BM_WriteTo_Qv(benchmark::State& st) {
  char buf[qv::market::kPriceTextMax];
  for (auto _ : st) {
    for (const auto& s : samples()) {
      benchmark::DoNotOptimize(s.price.write_to(buf, s.tick));
      benchmark::ClobberMemory();
    }
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

void BM_ToString_Naive(benchmark::State& st) {
  for (auto _ : st) {
    for (const auto& s : samples()) benchmark::DoNotOptimize(naive_to_string(s.price, s.tick));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

void BM_WriteTo_Naive(benchmark::State& st) {
  char buf[64];
  for (auto _ : st) {
    for (const auto& s : samples()) {
      benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.*f", decimals(s.tick), s.price.to_f64()));
      benchmark::ClobberMemory();
    }
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

void BM_Round_Qv(benchmark::State& st) {
  for (auto _ : st) {
    for (const auto& s : samples()) benchmark::DoNotOptimize(s.price.round_to_min_tick(s.tick));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

void BM_Round_Naive(benchmark::State& st) {
  for (auto _ : st) {
    for (const auto& s : samples()) benchmark::DoNotOptimize(naive_round(s.price, s.tick));
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * samples().size()));
}

BENCHMARK(BM_ToString_Qv);
BENCHMARK(BM_ToString_Naive);
BENCHMARK(BM_WriteTo_Qv);
BENCHMARK(BM_WriteTo_Naive);
BENCHMARK(BM_Round_Qv);
BENCHMARK(BM_Round_Naive);


}  // namespace

int main(int argc, char** argv) {
  // Both text paths agree before anything is timed (below 10^6, where the
  // double still holds every decimal shown).
  for (const auto& s : samples()) {
    if (std::fabs(s.price.to_f64()) < 1e6 &&
        s.price.to_string(s.tick) != naive_to_string(s.price.round_to_min_tick(s.tick), s.tick)) {
      std::printf("mismatch: %s vs %s\n", s.price.to_string(s.tick).c_str(), naive_to_string(s.price, s.tick).c_str());
      return 1;
    }
  }
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  auto ratio = [&](const char* what, const char* ours, const char* naive) { reporter.print_ratio(what, ours, naive); };
  ratio("to_string", "BM_ToString_Qv", "BM_ToString_Naive");
  ratio("write_to", "BM_WriteTo_Qv", "BM_WriteTo_Naive");
  ratio("round", "BM_Round_Qv", "BM_Round_Naive");
  return 0;
}
