// The chart configuration document of a chart with 8 TPO and 8 volume profile
// studies: written from the plot state, turned into text, parsed and applied
// to a fresh state, against a plain nlohmann parse and dump of the same text.
// The ratio shows what the study logic costs on top of the JSON work, which
// runs for every chart pane on every saved-state write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/bench_report.hpp"
#include "domain/chart/chart_config_json.hpp"

namespace {

qv::domain::PlotAppearanceState busy_chart() {
  qv::domain::PlotAppearanceState s = qv::domain::chart_settings_default();
  for (int i = 0; i < 8; ++i) {
    qv::domain::TpoSettings t;
    t.render_count = 60 + i;
    t.merge_forward_from = {1'700'000'000'000ull + i, 1'700'086'400'000ull + i};
    s.tpo_settings.push_back(t);
    qv::domain::VolumeProfileSettings v;
    v.ticks_per_row = 4 + i;
    s.vp_settings.push_back(v);
  }
  return s;
}

const qv::domain::PlotAppearanceState& chart() {
  static const qv::domain::PlotAppearanceState s = busy_chart();
  return s;
}

const std::string& document_text() {
  static const std::string text = qv::domain::chart_config_to_json(chart()).dump();
  return text;
}

void BM_ChartConfig_RoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    const std::string text = qv::domain::chart_config_to_json(chart()).dump();
    qv::domain::PlotAppearanceState back = qv::domain::chart_settings_default();
    qv::domain::apply_chart_config_json(back, nlohmann::json::parse(text));
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
}
BENCHMARK(BM_ChartConfig_RoundTrip);

void BM_ChartConfig_NlohmannParseDump(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = nlohmann::json::parse(document_text()).dump();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
}
BENCHMARK(BM_ChartConfig_NlohmannParseDump);

}  // namespace

int main(int argc, char** argv) {
  // The document reads back what was written.
  qv::domain::PlotAppearanceState back = qv::domain::chart_settings_default();
  qv::domain::apply_chart_config_json(back, nlohmann::json::parse(document_text()));
  if (back.tpo_settings != chart().tpo_settings || back.vp_settings != chart().vp_settings ||
      back.study_settings != chart().study_settings) {
    std::fprintf(stderr, "the chart configuration does not read back\n");
    return 1;
  }
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("chart config", "BM_ChartConfig_RoundTrip", "BM_ChartConfig_NlohmannParseDump",
                       "nlohmann parse+dump/qv");
  return 0;
}
