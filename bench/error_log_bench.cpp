// The error log under a flood: 8 threads each report the same entry 10^6
// times, then 10^5 distinct entries follow. Baseline: a plain spdlog file
// sink that writes every line.
#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_report.hpp"
#include "platform/error_log.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr int kRepeatsPerThread = 1'000'000;
constexpr int kDistinct = 100'000;

fs::path scratch_dir() {
  fs::path dir = fs::temp_directory_path() / fmt::format("qv-error-log-bench-{}", ::getpid());
  fs::create_directories(dir);
  return dir;
}

template <class Report>
void flood(Report&& report) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&report] {
      for (int i = 0; i < kRepeatsPerThread; ++i) report("MARKET_WS", "connection reset by peer; reconnecting");
    });
  }
  for (auto& th : threads) th.join();
}

template <class Report>
void distinct(Report&& report) {
  for (int i = 0; i < kDistinct; ++i) report("FEED", fmt::format("stream {} stalled for {} ms", i, i % 977));
}

// Runs `load` once per iteration against a fresh error log, or against a
// fresh spdlog file logger writing every line.
template <class Load>
void run_error_log(benchmark::State& state, Load load) {
  const fs::path dir = scratch_dir();
  for (auto _ : state) {
    fs::remove_all(dir / "error.log");
    qv::platform::ErrorLog log(dir / "error.log");
    load([&](std::string_view c, std::string_view m) { log.write_entry(c, m); });
  }
  fs::remove_all(dir);
}

template <class Load>
void run_spdlog(benchmark::State& state, Load load) {
  const fs::path dir = scratch_dir();
  for (auto _ : state) {
    fs::remove_all(dir / "error.log");
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((dir / "error.log").string(), true);
    spdlog::logger logger("bench", sink);
    logger.set_pattern("[%Y-%m-%d %H:%M:%S.%e] %v");
    load([&](std::string_view c, std::string_view m) { logger.error("[{}] {}", c, m); });
    logger.flush();
  }
  fs::remove_all(dir);
}

void BM_Flood_ErrorLog(benchmark::State& state) { run_error_log(state, [](auto report) { flood(report); }); }
void BM_Flood_Spdlog(benchmark::State& state) { run_spdlog(state, [](auto report) { flood(report); }); }
void BM_Distinct_ErrorLog(benchmark::State& state) { run_error_log(state, [](auto report) { distinct(report); }); }
void BM_Distinct_Spdlog(benchmark::State& state) { run_spdlog(state, [](auto report) { distinct(report); }); }

BENCHMARK(BM_Flood_ErrorLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Flood_Spdlog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Distinct_ErrorLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Distinct_Spdlog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("identical flood", "BM_Flood_ErrorLog", "BM_Flood_Spdlog", "spdlog/qv");
  reporter.print_ratio("distinct", "BM_Distinct_ErrorLog", "BM_Distinct_Spdlog", "spdlog/qv");
  return 0;
}
