// The list payloads of the shared market events ("Metadata" and "Stats") for
// 3,000 instruments: the compact writer against building the same list as an
// nlohmann::ordered_json and dumping it, and the length counter against
// writing plus size(). The counter must allocate nothing: the program counts
// allocations while it runs and reports them per iteration.
//
// A full configuration set (footprint settings, a presentation with 8
// subplots and 10 indicators, a 40-pane tree) read from its text and from its
// parsed value, against nlohmann's parse followed by the extraction of the
// records from the parsed value.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_table.hpp"
#include "base/json/value.hpp"
#include "bench/bench_report.hpp"
#include "domain/config/chart_presentation.hpp"
#include "domain/config/footprint_settings.hpp"
#include "domain/pane_tree.hpp"
#include "market/instrument_lists.hpp"

namespace qv::bench_config {
struct ConfigSet {
  domain::FootprintSettings footprint;
  domain::ChartPresentation presentation;
  domain::Pane panes;
};
}  // namespace qv::bench_config

template <>
struct qv::json::Record<qv::bench_config::ConfigSet> {
  using T = qv::bench_config::ConfigSet;
  static constexpr std::string_view name = "ConfigSet";
  static constexpr auto fields = std::make_tuple(required("footprint", &T::footprint),
                                                 required("presentation", &T::presentation),
                                                 required("panes", &T::panes));
};
QV_JSON_RECORD(::qv::bench_config::ConfigSet);

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qv {
namespace {

using market::Exchange;
using market::InstrumentListEntry;
using market::MarketStatsEntry;
using market::Ticker;

constexpr int kInstruments = 3000;

std::string symbol_of(int i) { return "SYM" + std::to_string(i) + "USDT"; }

const std::vector<InstrumentListEntry>& metadata() {
  static const auto list = [] {
    std::vector<InstrumentListEntry> out;
    for (int i = 0; i < kInstruments; ++i) {
      market::TickerInfo info{Ticker{symbol_of(i), i % 2 ? Exchange::BinanceLinear : Exchange::BybitSpot},
                              market::Power10{static_cast<std::int8_t>(-(i % 8))},
                              market::Power10{static_cast<std::int8_t>(-(i % 5))},
                              {},
                              market::InstrumentClass::crypto(),
                              market::InstrumentTags{static_cast<std::uint32_t>(i % 7)},
                              {},
                              {},
                              {}};
      if (i % 3 == 0) info.contract_size = market::Power10{1};
      if (i % 4 == 0) info.listed_at_ms = 1'700'000'000'000 + i;
      if (i % 5 == 0) info.instrument_class = market::InstrumentClass::tradfi(market::TradFiKind::Stocks);
      out.push_back({info, i % 2 ? "Layer 1" : "Meme \"coins\""});
    }
    return out;
  }();
  return list;
}

const std::vector<MarketStatsEntry>& stats() {
  static const auto list = [] {
    std::vector<MarketStatsEntry> out;
    for (int i = 0; i < kInstruments; ++i) {
      out.push_back({Ticker{symbol_of(i), Exchange::BinanceLinear}, 100.0 + i * 0.37, -1.25f + i % 9 * 0.5f,
                     1e6 + i * 12.5});
    }
    return out;
  }();
  return list;
}

// The writers fill a line buffer that the caller keeps from one event to the
// next, as the shared-Core link does (a fresh buffer per call would measure
// the allocator's page faults, not the writer).
const std::string& write_metadata() {
  static std::string out;
  out.clear();
  json::TextWriter w(json::StringSink{&out});
  market::instrument_list_to_json(w, metadata());
  w.finish();
  return out;
}
const std::string& write_stats() {
  static std::string out;
  out.clear();
  json::TextWriter w(json::StringSink{&out});
  market::market_stats_list_to_json(w, stats());
  w.finish();
  return out;
}

nlohmann::ordered_json power(market::Power10 p) { return p.to_f32(); }

void BM_Metadata_Write_Qv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_metadata());
}
void BM_Metadata_Write_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : metadata()) {
      const auto& t = e.info;
      nlohmann::ordered_json o;
      o["ticker"] = t.ticker.serialize();
      o["min_ticksize"] = power(t.min_ticksize);
      o["min_qty"] = power(t.min_qty);
      o["contract_size"] = t.contract_size ? power(*t.contract_size) : nlohmann::ordered_json();
      if (t.instrument_class.tradfi_kind()) {
        o["instrument_class"] = {{"TradFi", "Stocks"}};
      } else {
        o["instrument_class"] = "Crypto";
      }
      o["instrument_tags"] = t.instrument_tags.bits;
      o["listed_at_ms"] = t.listed_at_ms ? nlohmann::ordered_json(*t.listed_at_ms) : nlohmann::ordered_json();
      o["venue_market_id"] = nullptr;
      o["lighter_perpetual_rules"] = nullptr;
      list.push_back(nlohmann::ordered_json::array({std::move(o), e.category}));
    }
    benchmark::DoNotOptimize(list.dump());
  }
}
void BM_Stats_Write_Qv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_stats());
}
void BM_Stats_Write_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : stats()) {
      list.push_back(nlohmann::ordered_json::array({e.ticker.serialize(), e.price, e.change, e.volume}));
    }
    benchmark::DoNotOptimize(list.dump());
  }
}

template <class F>
void count_allocations(benchmark::State& state, F body) {
  const std::uint64_t before = g_allocations.load();
  for (auto _ : state) body();
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_Metadata_Count_Qv(benchmark::State& state) {
  count_allocations(state, [] { benchmark::DoNotOptimize(market::instrument_list_json_len(0, metadata())); });
}
void BM_Metadata_Count_WriteSize(benchmark::State& state) {
  count_allocations(state, [] { benchmark::DoNotOptimize(write_metadata().size()); });
}
void BM_Stats_Count_Qv(benchmark::State& state) {
  count_allocations(state, [] { benchmark::DoNotOptimize(market::market_stats_list_json_len(0, stats())); });
}
void BM_Stats_Count_WriteSize(benchmark::State& state) {
  count_allocations(state, [] { benchmark::DoNotOptimize(write_stats().size()); });
}

// A balanced tree of `leaves` data panes of every kind but the starter.
domain::Pane pane_tree(int leaves, std::uint64_t& next_id) {
  if (leaves == 1) {
    static constexpr domain::PaneKind kKinds[] = {
        domain::PaneKind::KlineChart, domain::PaneKind::HeatmapChart, domain::PaneKind::TimeAndSales,
        domain::PaneKind::Ladder,     domain::PaneKind::OrderBook,    domain::PaneKind::ComparisonChart};
    domain::PaneLeaf leaf;
    leaf.kind = kKinds[next_id % std::size(kKinds)];
    leaf.settings.pane_id = next_id++;
    leaf.stream_type.push_back({market::PersistTrades{Ticker{"BTCUSDT", Exchange::BinanceLinear}}});
    return domain::Pane::leaf(std::move(leaf));
  }
  const int a = leaves / 2;
  auto first = pane_tree(a, next_id);
  auto second = pane_tree(leaves - a, next_id);
  return domain::Pane::split(leaves % 2 ? domain::Axis::Horizontal : domain::Axis::Vertical, 0.5f,
                             std::move(first), std::move(second));
}

const std::string& config_text() {
  static const std::string text = [] {
    bench_config::ConfigSet set;
    for (int i = 0; i < 8; ++i) {
      domain::PresentationSubplot sp;
      sp.kind = static_cast<domain::PresentationSubplotKind>(i);
      sp.visible = true;
      sp.height_ratio = 0.2f;
      set.presentation.subplots.push_back(sp);
    }
    for (int i = 0; i < 10; ++i) {
      domain::PresentationIndicator ind;
      ind.kind = static_cast<domain::PresentationIndicatorKind>(i);
      ind.period = 10 + static_cast<std::uint64_t>(i);
      ind.visible = true;
      set.presentation.indicators.push_back(ind);
    }
    std::uint64_t next_id = 1;
    set.panes = pane_tree(40, next_id);
    return json::write(set, json::Style::Pretty);
  }();
  return text;
}

void BM_ConfigSet_Read_Text(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::read<bench_config::ConfigSet>(config_text()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * config_text().size()));
}
void BM_ConfigSet_Read_Value(benchmark::State& state) {
  const auto value = nlohmann::json::parse(config_text());
  for (auto _ : state) benchmark::DoNotOptimize(json::read_value<bench_config::ConfigSet>(value));
}
void BM_ConfigSet_Read_NlohmannParseExtract(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::json::parse(config_text());
    benchmark::DoNotOptimize(json::read_value<bench_config::ConfigSet>(std::move(value)));
  }
}

BENCHMARK(BM_Metadata_Write_Qv);
BENCHMARK(BM_Metadata_Write_Nlohmann);
BENCHMARK(BM_Stats_Write_Qv);
BENCHMARK(BM_Stats_Write_Nlohmann);
BENCHMARK(BM_Metadata_Count_Qv);
BENCHMARK(BM_Metadata_Count_WriteSize);
BENCHMARK(BM_Stats_Count_Qv);
BENCHMARK(BM_Stats_Count_WriteSize);
BENCHMARK(BM_ConfigSet_Read_Text);
BENCHMARK(BM_ConfigSet_Read_Value);
BENCHMARK(BM_ConfigSet_Read_NlohmannParseExtract);

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  // The counters give the writers' lengths.
  if (qv::market::instrument_list_json_len(0, qv::metadata()) != qv::write_metadata().size() ||
      qv::market::market_stats_list_json_len(0, qv::stats()) != qv::write_stats().size()) {
    std::fprintf(stderr, "counted length differs from the written length\n");
    return 1;
  }
  // The configuration set reads back what was written.
  if (auto set = qv::json::read<qv::bench_config::ConfigSet>(qv::config_text());
      !set || qv::json::write(*set, qv::json::Style::Pretty) != qv::config_text()) {
    std::fprintf(stderr, "the configuration set does not read back\n");
    return 1;
  }
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("metadata write", "BM_Metadata_Write_Qv", "BM_Metadata_Write_Nlohmann", "nlohmann/qv");
  reporter.print_ratio("stats write", "BM_Stats_Write_Qv", "BM_Stats_Write_Nlohmann", "nlohmann/qv");
  reporter.print_ratio("metadata count", "BM_Metadata_Count_Qv", "BM_Metadata_Count_WriteSize", "write+size/qv");
  reporter.print_ratio("stats count", "BM_Stats_Count_Qv", "BM_Stats_Count_WriteSize", "write+size/qv");
  reporter.print_ratio("config set from text", "BM_ConfigSet_Read_Text", "BM_ConfigSet_Read_NlohmannParseExtract",
                       "nlohmann parse+extract/qv");
  reporter.print_ratio("config set from value", "BM_ConfigSet_Read_Value", "BM_ConfigSet_Read_NlohmannParseExtract",
                       "nlohmann parse+extract/qv");
  return 0;
}
