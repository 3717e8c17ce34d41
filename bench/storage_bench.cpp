// The tick store against raw zstd and raw file writes on the real disk:
//   encode/decode   TickChunk::encode / decode against ZSTD_compress2 /
//                   ZSTD_decompressDCtx (+ a copy into a fresh tick list, as
//                   the decoder's result is) of the same payload
//   seal            sealing a 1M-tick WAL hour against decode + compress: by a
//                   back-fill of one tick, and by the first live batch of the
//                   next hour (the WAL alone)
//   read            load_tick_shards over 24 sealed hours, cold (empty cache)
//                   and warm (target: warm at least 50x faster), and read_range
//   append_live     one batch per call with 1, 10 and 30 series against
//                   write + fdatasync of the same bytes on a pre-opened file
//   kline           rewriting one bar of a full minute week against a raw zstd
//                   decompress + compress of the same chunk
// The compression ratio is printed as a counter; after the run, the codec and
// seal times are printed as ratios to their baselines with their targets.
#include "bench_report.hpp"
#include "storage/kline_store.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"
#include "storage/tick_wal.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::storage::StoredTick;
namespace fs = std::filesystem;
constexpr std::uint64_t kHour = 1714568400000ULL;

std::vector<StoredTick> synthetic_hour(std::size_t n, std::uint64_t hour = kHour, std::uint64_t first_id = 1) {
  std::mt19937_64 rng(42 + hour);
  std::normal_distribution<double> step(0, 1), lq(0, 1.2);
  std::vector<StoredTick> out;
  out.reserve(n);
  double price = 65000.0;
  for (std::size_t i = 0; i < n; ++i) {
    price += step(rng) * 0.5;
    StoredTick t;
    t.time_ms = hour + i * 3599999 / std::max<std::size_t>(n, 1);
    t.agg_trade_id = first_id + i;
    t.price_units = static_cast<std::int64_t>(std::llround(price * 10)) * 10'000'000'000LL;
    t.qty_units = static_cast<std::uint64_t>(std::exp(lq(rng)) * 1e6);
    t.is_sell = (rng() & 1) != 0;
    out.push_back(t);
  }
  return out;
}

std::string payload_of(const std::vector<StoredTick>& ticks) {
  std::string p(12, '\0');
  std::uint32_t v = 2;
  std::uint64_t n = ticks.size();
  std::memcpy(p.data(), &v, 4);
  std::memcpy(p.data() + 4, &n, 8);
  for (const auto& t : ticks) qv::storage::append_tick_record(p, t);
  return p;
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("qv-storage-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

void BM_EncodeTickChunk(benchmark::State& state) {
  auto ticks = synthetic_hour(static_cast<std::size_t>(state.range(0)));
  std::size_t out = 0;
  for (auto _ : state) {
    auto bytes = qv::storage::TickChunk::encode(ticks);
    out = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (12 + 33 * ticks.size())));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks.size()));
  state.counters["compression_ratio"] = static_cast<double>(12 + 33 * ticks.size()) / static_cast<double>(out);
}

void BM_RawCompress(benchmark::State& state) {
  auto payload = payload_of(synthetic_hour(static_cast<std::size_t>(state.range(0))));
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  std::string out(ZSTD_compressBound(payload.size()), '\0');
  std::size_t n = 0;
  for (auto _ : state) {
    n = ZSTD_compress2(c, out.data(), out.size(), payload.data(), payload.size());
    benchmark::DoNotOptimize(n);
  }
  ZSTD_freeCCtx(c);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
  state.counters["compression_ratio"] = static_cast<double>(payload.size()) / static_cast<double>(n);
}

void BM_DecodeTickChunk(benchmark::State& state) {
  auto ticks = synthetic_hour(static_cast<std::size_t>(state.range(0)));
  auto bytes = *qv::storage::TickChunk::encode(ticks);
  for (auto _ : state) {
    auto back = qv::storage::TickChunk::decode(bytes);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (12 + 33 * ticks.size())));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks.size()));
}

void BM_RawDecompressAndCopy(benchmark::State& state) {
  auto ticks = synthetic_hour(static_cast<std::size_t>(state.range(0)));
  auto payload = payload_of(ticks);
  auto bytes = *qv::storage::TickChunk::encode(ticks);
  ZSTD_DCtx* d = ZSTD_createDCtx();
  std::string out(payload.size(), '\0');
  for (auto _ : state) {
    std::size_t n = ZSTD_decompressDCtx(d, out.data(), out.size(), bytes.data() + 4, bytes.size() - 4);
    // The copy lands in a fresh list, as a reader's result does.
    std::vector<StoredTick> copy;
    copy.reserve(ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) copy.push_back(qv::storage::read_tick_record(out.data() + 12 + 33 * i));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(copy.data());
  }
  ZSTD_freeDCtx(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

// A wall clock standing still at `unix_ms`.
class FixedClock : public qv::Clock {
 public:
  explicit FixedClock(std::int64_t unix_ms) : unix_ms_(unix_ms) {}
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::int64_t unix_millis() const override { return unix_ms_; }
  void sleep_until(Instant) override {}
  std::cv_status wait_until(std::condition_variable_any&, std::unique_lock<std::mutex>&, Instant) override {
    return std::cv_status::timeout;
  }

 private:
  std::int64_t unix_ms_;
};

// Times `seal` (store, key, the hour's ticks) on a series folder holding
// only the WAL of the hour at kHour, written afresh before each pass.
template <class Seal>
void time_seal(benchmark::State& state, qv::Clock& clock, Seal seal) {
  TempDir dir;
  auto ticks = synthetic_hour(static_cast<std::size_t>(state.range(0)));
  auto store = *qv::storage::TickStore::open(dir.path, clock);
  store.set_retention_days(100000);
  qv::storage::InstrumentKey key{qv::market::Exchange::BinanceLinear, "BTCUSDT"};
  auto series = store.tick_series_dir(key);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(series);
    fs::create_directories(series);
    (void)qv::storage::append_wal_batch(series, kHour, ticks);
    state.ResumeTiming();
    auto r = seal(store, key, ticks);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks.size()));
}

// A back-fill of one tick into the WAL hour seals it.
void BM_SealHourFromWal(benchmark::State& state) {
  time_seal(state, qv::system_clock(), [](auto& store, const auto& key, const std::vector<StoredTick>& ticks) {
    return store.write_backfill(key, {ticks.front()});
  });
}

// The hour-boundary seal of live trading: the first live batch of the next
// hour seals the finished hour, held in its WAL alone.
void BM_SealHourAtBoundary(benchmark::State& state) {
  FixedClock clock(static_cast<std::int64_t>(kHour + 3600000 + 60000));
  time_seal(state, clock, [](auto& store, const auto& key, const std::vector<StoredTick>& ticks) {
    StoredTick next = ticks.back();
    next.time_ms = kHour + 3600000 + 1000;
    next.agg_trade_id += 1;
    return store.append_live(key, {next});
  });
}

void BM_DecodePlusCompressBaseline(benchmark::State& state) {
  auto ticks = synthetic_hour(static_cast<std::size_t>(state.range(0)));
  auto wal = std::string("QVW1");
  for (const auto& t : ticks) qv::storage::append_tick_record(wal, t);
  for (auto _ : state) {
    std::vector<StoredTick> decoded;
    decoded.reserve(ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) decoded.push_back(qv::storage::read_tick_record(wal.data() + 4 + 33 * i));
    auto bytes = qv::storage::TickChunk::encode(decoded);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks.size()));
}

qv::storage::TickStore store_with_24_hours(const TempDir& dir, const qv::storage::InstrumentKey& key) {
  auto store = *qv::storage::TickStore::open(dir.path);
  store.set_retention_days(100000);
  for (std::uint64_t h = 0; h < 24; ++h) {
    std::uint64_t hour = kHour + h * 3600000;
    (void)store.persist_hour(key, hour, synthetic_hour(20000, hour, 1 + h * 20000));
  }
  return store;
}

// 24 sealed hours of 20,000 ticks each. Cold: a fresh store (empty cache)
// per pass; warm: one store whose cache already holds every hour.
void load_24_hours(benchmark::State& state, bool warm) {
  TempDir dir;
  qv::storage::InstrumentKey key{qv::market::Exchange::BinanceLinear, "BTCUSDT"};
  auto store = store_with_24_hours(dir, key);
  std::uint64_t n = 0;
  auto visit = [&](std::span<const StoredTick> s) {
    n += s.size();
    return qv::storage::TickVisit::Continue;
  };
  (void)store.load_tick_shards(key, kHour, kHour + 24 * 3600000 - 1, nullptr, visit);
  for (auto _ : state) {
    n = 0;
    auto reader = warm ? store : *qv::storage::TickStore::open(dir.path);
    auto r = reader.load_tick_shards(key, kHour, kHour + 24 * 3600000 - 1, nullptr, visit);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
void BM_LoadTickShards24HoursCold(benchmark::State& state) { load_24_hours(state, false); }
void BM_LoadTickShards24HoursWarm(benchmark::State& state) { load_24_hours(state, true); }

void BM_ReadRange24Hours(benchmark::State& state) {
  TempDir dir;
  qv::storage::InstrumentKey key{qv::market::Exchange::BinanceLinear, "BTCUSDT"};
  auto store = store_with_24_hours(dir, key);
  std::size_t n = 0;
  for (auto _ : state) {
    auto r = store.read_range(key, kHour, kHour + 24 * 3600000 - 1);
    n = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A full week of 1-minute bars (10,080 bars, about 564 KB of payload).
std::vector<qv::storage::StoredBar> minute_week(std::uint64_t monday_ms) {
  std::vector<qv::storage::StoredBar> bars;
  std::mt19937_64 rng(7);
  std::int64_t price = 650'000'000;
  for (std::uint64_t i = 0; i < 10080; ++i) {
    price += static_cast<std::int64_t>(rng() % 2001) - 1000;
    bars.push_back({monday_ms + i * 60000, price, price + 500, price - 500, price + 100, rng() % 1000, rng() % 1000});
  }
  return bars;
}

constexpr std::uint64_t kMonday = 1714348800000ULL;  // 2024-04-29 00:00 UTC

// Rewriting one bar of a full week: read, decode, merge, encode, replace.
void BM_KlineWeekRewrite(benchmark::State& state) {
  TempDir dir;
  auto store = *qv::storage::KlineStore::open(dir.path);
  qv::storage::SeriesKey key{qv::market::Exchange::BinanceLinear, "BTCUSDT", qv::market::Timeframe::M1};
  auto bars = minute_week(kMonday);
  (void)store.write(key, bars);
  for (auto _ : state) {
    auto r = store.write(key, {bars[5000]});
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (20 + 56 * bars.size())));
}

// The same week's chunk bytes through a raw zstd decompress + compress.
void BM_KlineWeekRawRoundTrip(benchmark::State& state) {
  TempDir dir;
  auto path = dir.path / "w.qvk.zst";
  auto bars = minute_week(kMonday);
  (void)qv::storage::KlineChunk::write_file(path, bars);
  std::string file(fs::file_size(path), '\0');
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fread(file.data(), 1, file.size(), f);
  std::fclose(f);
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  std::string payload(20 + 56 * bars.size(), '\0');
  std::string out(ZSTD_compressBound(payload.size()), '\0');
  for (auto _ : state) {
    std::size_t n = ZSTD_decompressDCtx(d, payload.data(), payload.size(), file.data() + 4, file.size() - 4);
    std::size_t m = ZSTD_compress2(c, out.data(), out.size(), payload.data(), n);
    benchmark::DoNotOptimize(m);
  }
  ZSTD_freeDCtx(d);
  ZSTD_freeCCtx(c);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_AppendLive(benchmark::State& state) {
  TempDir dir;
  auto store = *qv::storage::TickStore::open(dir.path);
  auto series = static_cast<int>(state.range(0));
  std::uint64_t hour = static_cast<std::uint64_t>(qv::system_clock().unix_millis()) / 3600000 * 3600000;
  std::vector<StoredTick> batch = synthetic_hour(static_cast<std::size_t>(state.range(1)), hour);
  int i = 0;
  for (auto _ : state) {
    qv::storage::InstrumentKey key{qv::market::Exchange::BinanceLinear, "S" + std::to_string(i++ % series)};
    auto r = store.append_live(key, batch);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch.size()));
}

void BM_RawWriteFdatasync(benchmark::State& state) {
  TempDir dir;
  int fd = ::open((dir.path / "raw").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::string bytes;
  for (const auto& t : synthetic_hour(static_cast<std::size_t>(state.range(1)))) qv::storage::append_tick_record(bytes, t);
  for (auto _ : state) {
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fdatasync(fd);
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (bytes.size() / 33)));
}

}  // namespace

BENCHMARK(BM_EncodeTickChunk)->Arg(5000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCompress)->Arg(5000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTickChunk)->Arg(5000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDecompressAndCopy)->Arg(5000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealHourFromWal)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SealHourAtBoundary)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodePlusCompressBaseline)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTickShards24HoursCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTickShards24HoursWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRange24Hours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KlineWeekRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KlineWeekRawRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendLive)->ArgsProduct({{1, 10, 30}, {1, 100}})->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { auto s = v; std::sort(s.begin(), s.end()); return s[s.size() / 2]; })
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { auto s = v; std::sort(s.begin(), s.end()); return s[std::min(s.size() - 1, s.size() * 99 / 100)]; })
    ->Repetitions(20)->Iterations(50);
BENCHMARK(BM_RawWriteFdatasync)->ArgsProduct({{1}, {1, 100}})->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { auto s = v; std::sort(s.begin(), s.end()); return s[s.size() / 2]; })
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { auto s = v; std::sort(s.begin(), s.end()); return s[std::min(s.size() - 1, s.size() * 99 / 100)]; })
    ->Repetitions(20)->Iterations(50);

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  // "ours/raw": how many times the baseline's time ours takes; from the
  // medians when the run was repeated (the machine may be shared: use
  // --benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
  auto time = [&](const std::string& name) {
    double median = reporter.time_of(name + "_median");
    return median > 0 ? median : reporter.time_of(name);
  };
  auto cost = [&](const std::string& what, const std::string& ours, const std::string& raw, const char* target) {
    double a = time(ours), b = time(raw);
    if (a > 0 && b > 0) std::printf("ratio %-16s qv/raw = %.2fx (target <= %s)\n", what.c_str(), a / b, target);
  };
  for (const char* n : {"5000", "200000", "1000000"}) {
    cost(std::string("encode/") + n, std::string("BM_EncodeTickChunk/") + n, std::string("BM_RawCompress/") + n, "1.2x");
    cost(std::string("decode/") + n, std::string("BM_DecodeTickChunk/") + n, std::string("BM_RawDecompressAndCopy/") + n,
         "1.3x");
  }
  cost("seal/1000000", "BM_SealHourFromWal/1000000/iterations:3", "BM_DecodePlusCompressBaseline/1000000", "2x");
  cost("seal-boundary/1M", "BM_SealHourAtBoundary/1000000/iterations:3", "BM_DecodePlusCompressBaseline/1000000",
       "2x");
  return 0;
}
