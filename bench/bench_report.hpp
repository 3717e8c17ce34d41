// Shared by the benchmark programs: runs the benchmarks while keeping each
// one's time per iteration, so that main() can print ratio lines against the
// baselines measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qv::bench {

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Aggregates of repeated runs under their names ("BM_x/1000_median").
      if (r.run_type == Run::RT_Aggregate) per_iteration[r.benchmark_name()] = r.GetAdjustedRealTime();
      if (r.run_type != Run::RT_Iteration) continue;
      per_iteration[r.run_name.function_name] = r.GetAdjustedRealTime();
      // Also under the full name ("BM_x/1000"), for benchmarks with arguments.
      per_iteration[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time per iteration of a benchmark (function name, or full name with
  // its arguments), or 0 when it did not run.
  double time_of(const std::string& name) const {
    auto it = per_iteration.find(name);
    return it == per_iteration.end() ? 0.0 : it->second;
  }
  // Prints "ratio {what} baseline/qv = {x}x" when both ran.
  void print_ratio(const char* what, const char* ours, const char* baseline,
                   const char* label = "naive/qv") const {
    double a = time_of(ours), b = time_of(baseline);
    if (a <= 0 || b <= 0) return;
    std::printf("ratio %-16s %s = %.2fx\n", what, label, b / a);
  }

  std::map<std::string, double> per_iteration;
};

// Initializes Google Benchmark and runs every benchmark into `reporter`.
// Returns false when the command line held unknown arguments.
inline bool run_benchmarks(int& argc, char** argv, TimesReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace qv::bench
