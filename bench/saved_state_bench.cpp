// The whole saved state of a heavy user (20 tabs with 200 panes, 5,000
// drawings, paper books and Lighter history caches, about 8 MB): read by the
// state reader and written by the state writer, against nlohmann's parse and
// dump(2) of the same bytes in the same run. Reported: MB/s of each, the
// ratios and the milliseconds of one save.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/state/state.hpp"
#include "bench/bench_report.hpp"

namespace qv {
namespace {

std::string realistic_text() {
  std::ifstream in(std::string(QV_SOURCE_ROOT) + "/app/state/testdata/realistic_state.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The realistic state grown to the sizes above; the drawings and caches are
// free-form documents as the chart records keep them, the paper accounts and
// Lighter caches their typed records.
const std::string& large_text() {
  static const std::string text = [] {
    auto tree = nlohmann::ordered_json::parse(realistic_text());
    const auto tab = tree["open_tabs"][0];
    tree["open_tabs"] = nlohmann::ordered_json::array();
    for (int i = 0; i < 20; ++i) {
      auto t = tab;
      t["tab_id"] = "tab-4242-1734000000000000000-" + std::to_string(i + 1);
      tree["open_tabs"].push_back(std::move(t));
    }
    auto& drawings = tree["last_drawing_settings"]["drawings"];
    for (int i = 0; i < 5000; ++i) {
      drawings.push_back({{"id", i},
                          {"tool", i % 3 == 0 ? "trend_line" : "horizontal_line"},
                          {"points", {{{"time_ms", 1'734'000'000'000 + i * 60'000}, {"price", 97'000.5 + i}},
                                      {{"time_ms", 1'734'000'060'000 + i * 60'000}, {"price", 97'100.25 - i}}}},
                          {"color", {96, 164, 255, 190}},
                          {"width", 1.5},
                          {"label", "支撑位 " + std::to_string(i)}});
    }
    for (int i = 0; i < 40; ++i) tree["paper_others"].push_back(tree["paper_account"]);
    auto& fills = tree["lighter_fill_history"][0]["fills"];
    for (int i = 0; i < 20'000; ++i) {
      fills.push_back({{"trade_id", 9'000'000 + i},
                       {"tx_hash", "0x" + std::to_string(7'000'000'000'000 + i)},
                       {"market_id", 1},
                       {"client_order_index", 1'734'000'000'000 + i},
                       {"side", i % 2 ? "buy" : "sell"},
                       {"liquidity_role", "taker"},
                       {"quantity", "0.015"},
                       {"price", "97250.5"},
                       {"quote_quantity", "1458.7575"},
                       {"fee_units", -4},
                       {"exchange_time_ms", 1'734'000'000'000 + i},
                       {"received_at_ms", 1'734'000'000'020 + i},
                       {"symbol", "BTC"}});
    }
    auto& transactions = tree["lighter_transaction_history"][0]["transactions"];
    for (int i = 0; i < 5'000; ++i) {
      transactions.push_back({{"tx_hash", "0x" + std::to_string(8'000'000'000'000 + i)},
                              {"sequence_index", 1'000 + i},
                              {"tx_type", 14},
                              {"status", 2},
                              {"api_key_index", 2},
                              {"nonce", 400 + i},
                              {"exchange_time_ms", 1'734'000'000'000 + i},
                              {"received_at_ms", 1'734'000'000'020 + i}});
    }
    return app::write_state_text(*app::read_state_text(tree.dump(2)));
  }();
  return text;
}

const app::State& large_state() {
  static const app::State state = *app::read_state_text(large_text());
  return state;
}

void BM_State_Read(benchmark::State& st) {
  const std::string& text = large_text();
  for (auto _ : st) {
    auto read = app::read_state_salvaging(text);
    benchmark::DoNotOptimize(read);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_State_Read)->Unit(benchmark::kMillisecond);

void BM_State_Read_NlohmannParse(benchmark::State& st) {
  const std::string& text = large_text();
  for (auto _ : st) {
    auto tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_State_Read_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_State_Write(benchmark::State& st) {
  const app::State& state = large_state();
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string text = app::write_state_text(state);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes));
}
BENCHMARK(BM_State_Write)->Unit(benchmark::kMillisecond);

void BM_State_Write_NlohmannDump(benchmark::State& st) {
  const auto tree = nlohmann::ordered_json::parse(large_text());
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string text = tree.dump(2);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes));
}
BENCHMARK(BM_State_Write_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  // The large state reads cleanly and writes back to the same bytes.
  auto read = qv::app::read_state_salvaging(qv::large_text());
  if (!read || !read->issues.empty() || qv::app::write_state_text(read->state) != qv::large_text()) {
    std::fprintf(stderr, "the large state does not read back\n");
    return 1;
  }
  std::printf("large state: %.1f MB, %zu tabs\n", static_cast<double>(qv::large_text().size()) / 1e6,
              read->state.open_tabs.size());
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("state read", "BM_State_Read", "BM_State_Read_NlohmannParse", "nlohmann parse/qv");
  reporter.print_ratio("state write", "BM_State_Write", "BM_State_Write_NlohmannDump", "nlohmann dump(2)/qv");
  std::printf("ms per save: %.2f\n", reporter.time_of("BM_State_Write"));
  return 0;
}
