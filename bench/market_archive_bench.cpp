// One archive day of 3,000,000 aggregate-trade rows (a generated ZIP, deflated)
// through the archive readers, against libzip inflating the same entry into a
// null sink (the raw limit of reading the file):
//   BM_Inflate        zip_fread of the entry in 8 KiB reads, bytes dropped
//   BM_ReadArchive    read_archive_trades: inflate, CSV, row rules, trades
//   BM_StreamArchive  stream_archive_trades into a channel drained by a thread
// The last lines print inflate time / reader time (1.00x: no cost above
// inflating; 0.50x: twice the time of inflating alone).
#include "bench/bench_report.hpp"
#include "market/venues/binance/archive.hpp"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qv::market;

constexpr std::size_t kRows = 3'000'000;
constexpr std::uint64_t kDayStart = 1'699'833'600'000;

const fs::path& archive_path() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / fmt::format("qv-archive-bench-{}.zip", ::getpid());
    std::mt19937_64 rng(11);
    std::string csv = "agg_trade_id,price,quantity,first_trade_id,last_trade_id,transact_time,is_buyer_maker\n";
    csv.reserve(kRows * 64);
    double price = 37000;
    for (std::size_t i = 0; i < kRows; ++i) {
      price += static_cast<double>(static_cast<int>(rng() % 21) - 10) * 0.1;
      std::uint64_t time = kDayStart + i * 86'400'000 / kRows;
      csv += fmt::format("{},{:.1f},{:.3f},{},{},{},{}\n", 2'000'000'000 + i, price,
                         static_cast<double>(rng() % 5000 + 1) / 1000.0, 3'000'000'000 + 2 * i,
                         3'000'000'001 + 2 * i, time, (rng() & 1) ? "true" : "false");
    }
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_source_t* src = zip_source_buffer(z, csv.data(), csv.size(), 0);
    zip_file_add(z, "BTCUSDT-aggTrades-2023-11-13.csv", src, 0);
    zip_close(z);
    return p;
  }();
  return path;
}

TickerInfo info() { return TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), 0.1f, 0.001f, std::nullopt); }

void BM_Inflate(benchmark::State& st) {
  std::uint64_t bytes = 0;
  for (auto _ : st) {
    zip_t* z = zip_open(archive_path().c_str(), ZIP_RDONLY, nullptr);
    zip_file_t* f = zip_fopen_index(z, 0, 0);
    char buf[8192];
    zip_int64_t n = 0;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
      benchmark::DoNotOptimize(buf);
      bytes += static_cast<std::uint64_t>(n);
    }
    zip_fclose(f);
    zip_discard(z);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ReadArchive(benchmark::State& st) {
  for (auto _ : st) {
    auto trades = binance::read_archive_trades(archive_path(), info(), MarketKind::LinearPerps);
    if (!trades || trades->size() != kRows) st.SkipWithError("read failed");
    benchmark::DoNotOptimize(trades);
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kRows));
}

void BM_StreamArchive(benchmark::State& st) {
  for (auto _ : st) {
    auto [tx, rx] = qv::make_channel<binance::ArchiveHourBatch>(4);
    std::thread drain([rx = std::move(rx)]() mutable {
      while (rx.recv_blocking(std::chrono::seconds(60))) {
      }
    });
    auto count = binance::stream_archive_trades(archive_path(), info(), MarketKind::LinearPerps, tx);
    tx = {};
    drain.join();
    if (!count || *count != kRows) st.SkipWithError("stream failed");
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kRows));
}

BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamArchive)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  (void)archive_path();  // built before anything is timed
  qv::bench::TimesReporter reporter;
  bool ok = qv::bench::run_benchmarks(argc, argv, reporter);
  reporter.print_ratio("archive read", "BM_ReadArchive", "BM_Inflate", "inflate/qv");
  reporter.print_ratio("archive stream", "BM_StreamArchive", "BM_Inflate", "inflate/qv");
  std::error_code ec;
  fs::remove(archive_path(), ec);
  return ok ? 0 : 1;
}
