// The Binance depth and trade stream paths.
//   depth/pipeline        one 50-level combined depth frame: read, continuity
//                         check, applied to a 1,000-level book (both sides)
//   depth/pipeline_held   the same while a consumer holds the previous book
//                         (every diff copies the book)
//   depth/map_in_place    baseline: the 50 levels, already parsed, applied to
//                         a std::map in place (no reading, no copy)
//   trade/qv              the aggTrade frame reader (record layer)
//   trade/nlohmann        nlohmann parse + extraction of the same fields
//   trade/simdjson        simdjson on-demand extraction (the upper bound)
// The last lines print the ratios.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "bench/bench_report.hpp"
#include "market/venues/binance/depth_bridge.hpp"
#include "market/venues/binance/stream_frame.hpp"

namespace {

using namespace qv::market;
using namespace qv::market::binance;

constexpr std::size_t kFrames = 4096;
constexpr int kBookLevels = 1000;

// Diffs that continue each other from update id 1000 on, each changing 25
// bids and 25 asks of a 1,000-level book (sizes of 0 remove a level, which a
// later diff brings back).
std::vector<std::string> depth_frames() {
  std::vector<std::string> frames;
  frames.reserve(kFrames);
  std::uint64_t id = 1001;
  for (std::size_t i = 0; i < kFrames; ++i) {
    std::string bids, asks;
    for (int l = 0; l < 25; ++l) {
      int level = static_cast<int>((i * 37 + static_cast<std::size_t>(l) * 41) % kBookLevels);
      double size = (i + static_cast<std::size_t>(l)) % 7 == 0 ? 0.0 : 0.5 + l;
      bids += fmt::format(R"({}["{:.1f}","{:.3f}"])", l ? "," : "", 40000.0 - level * 0.1, size);
      asks += fmt::format(R"({}["{:.1f}","{:.3f}"])", l ? "," : "", 40000.1 + level * 0.1, size);
    }
    frames.push_back(fmt::format(
        R"({{"stream":"btcusdt@depth@100ms","data":{{"e":"depthUpdate","E":{},"T":{},"s":"BTCUSDT","U":{},"u":{},"pu":{},"b":[{}],"a":[{}]}}}})",
        1'700'000'000'000 + i, 1'700'000'000'000 + i, id, id + 2, id - 1, bids, asks));
    id += 3;
  }
  return frames;
}

rest::DepthSnapshot book_snapshot() {
  rest::DepthSnapshot s{1000, 0, {}, {}};
  for (int l = 0; l < kBookLevels; ++l) {
    s.bids.push_back({40000.0 - l * 0.1, 1.0});
    s.asks.push_back({40000.1 + l * 0.1, 1.0});
  }
  return s;
}

DepthCache fresh_cache(const rest::DepthSnapshot& s) {
  DepthCache cache;
  cache.apply(DepthUpdate{DepthUpdate::Kind::Snapshot, s.bids, s.asks, s.last_update_id, s.time}, std::nullopt);
  return cache;
}

void depth_pipeline(benchmark::State& state, bool held) {
  static const auto frames = depth_frames();
  static const auto snapshot = book_snapshot();
  DepthCache cache = fresh_cache(snapshot);
  std::uint64_t prev = 0;
  std::shared_ptr<const DepthBook> holder;
  std::size_t i = 0;
  for (auto _ : state) {
    if (i == kFrames) {
      state.PauseTiming();
      cache = fresh_cache(snapshot);
      prev = 0;
      holder.reset();
      i = 0;
      state.ResumeTiming();
    }
    auto frame = decode_binance_stream_message(frames[i++], MarketKind::LinearPerps);
    auto& depth = std::get<PerpDepth>(*frame);
    auto outcome = apply_sequenced_diff(DepthDiff::from(std::move(depth)), cache, std::nullopt, prev);
    if (!std::holds_alternative<DiffApplied>(outcome)) state.SkipWithError("continuity lost");
    if (held) holder = cache.book();
    benchmark::DoNotOptimize(cache.last_update_id());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DepthPipeline(benchmark::State& state) { depth_pipeline(state, false); }
void BM_DepthPipelineHeld(benchmark::State& state) { depth_pipeline(state, true); }

void BM_DepthMapInPlace(benchmark::State& state) {
  static const auto frames = depth_frames();
  std::vector<PerpDepth> parsed;
  for (const auto& f : frames) parsed.push_back(std::get<PerpDepth>(*decode_binance_stream_message(f, MarketKind::LinearPerps)));
  std::map<Price, Qty> bids, asks;
  for (int l = 0; l < kBookLevels; ++l) {
    bids[Price::from_f64(40000.0 - l * 0.1)] = Qty::from_f64(1.0);
    asks[Price::from_f64(40000.1 + l * 0.1)] = Qty::from_f64(1.0);
  }
  auto apply = [](std::map<Price, Qty>& side, const std::vector<DepthLevel>& levels) {
    for (const auto& l : levels) {
      Qty q = Qty::from_f64(l.qty);
      if (q.units == 0) {
        side.erase(Price::from_f64(l.price));
      } else {
        side[Price::from_f64(l.price)] = q;
      }
    }
  };
  std::size_t i = 0;
  for (auto _ : state) {
    const PerpDepth& d = parsed[i++ % kFrames];
    apply(bids, d.bids);
    apply(asks, d.asks);
    benchmark::DoNotOptimize(bids.size());
  }
  state.SetItemsProcessed(state.iterations());
}

// --- trade frames -------------------------------------------------------------------

std::vector<std::string> trade_frames() {
  std::vector<std::string> frames;
  for (std::size_t i = 0; i < 1024; ++i) {
    frames.push_back(fmt::format(
        R"({{"stream":"btcusdt@aggTrade","data":{{"e":"aggTrade","E":{},"s":"BTCUSDT","a":{},"p":"{:.1f}","q":"{:.3f}","f":{},"l":{},"T":{},"m":{}}}}})",
        1'700'000'000'003 + i, 5'000'000 + i, 43000.0 + static_cast<double>(i % 200) / 10.0,
        0.001 + static_cast<double>(i % 5000) / 1000.0, 9'000'000 + 2 * i, 9'000'001 + 2 * i,
        1'700'000'000'000 + i, i % 3 == 0 ? "true" : "false"));
  }
  return frames;
}

std::size_t total_bytes(const std::vector<std::string>& frames) {
  std::size_t n = 0;
  for (const auto& f : frames) n += f.size();
  return n;
}

void BM_TradeFrameQv(benchmark::State& state) {
  static const auto frames = trade_frames();
  std::size_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    auto frame = decode_binance_stream_message(frames[i++ % frames.size()], MarketKind::LinearPerps);
    const auto& t = std::get<TradeFrame>(*frame);
    sum += t.trade.agg_trade_id + t.trade.time + static_cast<std::uint64_t>(t.trade.price + t.trade.qty) +
           t.trade.is_buyer_maker + t.ticker.as_str().size();
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(frames) / frames.size()));
}

void BM_TradeFrameNlohmann(benchmark::State& state) {
  static const auto frames = trade_frames();
  std::size_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(frames[i++ % frames.size()]);
    const auto& stream = doc["stream"].get_ref<const std::string&>();
    const auto& d = doc["data"];
    double p = qv::read_f64(d["p"].get_ref<const std::string&>()).value_or(0);
    double q = qv::read_f64(d["q"].get_ref<const std::string&>()).value_or(0);
    sum += d["a"].get<std::uint64_t>() + d["T"].get<std::uint64_t>() + static_cast<std::uint64_t>(p + q) +
           d["m"].get<bool>() + stream.find('@');
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(frames) / frames.size()));
}

void BM_TradeFrameSimdjson(benchmark::State& state) {
  static const auto frames = trade_frames();
  std::vector<simdjson::padded_string> padded;
  for (const auto& f : frames) padded.emplace_back(f);
  simdjson::ondemand::parser parser;
  std::size_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    auto doc = parser.iterate(padded[i++ % padded.size()]);
    std::string_view stream;
    std::uint64_t a = 0, t = 0;
    double p = 0, q = 0;
    bool m = false;
    for (auto field : doc.get_object()) {
      std::string_view key = field.unescaped_key().value_unsafe();
      if (key == "stream") {
        stream = field.value().get_string().value_unsafe();
      } else if (key == "data") {
        for (auto f : field.value().get_object()) {
          std::string_view k = f.unescaped_key().value_unsafe();
          if (k == "a") a = f.value().get_uint64().value_unsafe();
          else if (k == "T") t = f.value().get_uint64().value_unsafe();
          else if (k == "p") p = qv::read_f64(f.value().get_string().value_unsafe()).value_or(0);
          else if (k == "q") q = qv::read_f64(f.value().get_string().value_unsafe()).value_or(0);
          else if (k == "m") m = f.value().get_bool().value_unsafe();
        }
      }
    }
    sum += a + t + static_cast<std::uint64_t>(p + q) + m + stream.find('@');
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(frames) / frames.size()));
}

BENCHMARK(BM_DepthPipeline);
BENCHMARK(BM_DepthPipelineHeld);
BENCHMARK(BM_DepthMapInPlace);
BENCHMARK(BM_TradeFrameQv);
BENCHMARK(BM_TradeFrameNlohmann);
BENCHMARK(BM_TradeFrameSimdjson);

}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("depth", "BM_DepthPipeline", "BM_DepthMapInPlace", "in_place_map/pipeline");
  reporter.print_ratio("depth_held", "BM_DepthPipelineHeld", "BM_DepthMapInPlace", "in_place_map/held");
  reporter.print_ratio("trade", "BM_TradeFrameQv", "BM_TradeFrameNlohmann", "nlohmann/qv");
  reporter.print_ratio("trade_bound", "BM_TradeFrameQv", "BM_TradeFrameSimdjson", "simdjson/qv");
  return 0;
}
