// Feeding 16 panes from the market store each frame: the feed takes views of
// the store's lists (cut to a replay time by a binary search), so its cost
// stays flat as the lists grow. The baseline copies every list for every
// pane, as a feed that owns its data would.
// The last lines print the ratios (copying feed time / ours) per list length.
#include "bench/bench_report.hpp"

#include "app/pane/chart_snapshot.hpp"
#include "app/workspace_ui/pane_frame_step.hpp"
#include "domain/pane_tree_edit.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPanes = 16;

struct FeedBench {
  qv::app::SnapshotStore store;
  std::vector<qv::domain::Pane> panes;
  std::uint64_t last_open = 0;

  explicit FeedBench(std::size_t bars) {
    const qv::market::Ticker ticker("BTCUSDT", qv::market::Exchange::BinanceLinear);
    std::vector<qv::market::Kline>& list = store.klines[qv::app::BarKey{ticker, qv::market::Timeframe::M1}];
    list.resize(bars);
    for (std::size_t i = 0; i < bars; ++i) list[i].time = 1'700'000'000'000ull + i * 60'000ull;
    last_open = list.back().time;
    std::vector<qv::market::Trade>& trades = store.trades[ticker];
    trades.resize(bars);
    for (std::size_t i = 0; i < bars; ++i) trades[i].time = 1'700'000'000'000ull + i * 60'000ull;
    for (int i = 0; i < kPanes; ++i) {
      qv::domain::Pane p = qv::domain::default_chart_pane(ticker);
      qv::domain::pane_set_basis(p, qv::domain::Basis{qv::market::Timeframe::M1});
      panes.push_back(std::move(p));
    }
  }
};

FeedBench& bench_for(std::size_t bars) {
  static std::map<std::size_t, std::unique_ptr<FeedBench>> cache;
  auto& slot = cache[bars];
  if (!slot) slot = std::make_unique<FeedBench>(bars);
  return *slot;
}

void run_feed(benchmark::State& st, bool cut) {
  FeedBench& b = bench_for(static_cast<std::size_t>(st.range(0)));
  qv::app::PaneFrameInput input{&b.store, cut ? std::optional<std::uint64_t>(b.last_open / 2 + b.last_open / 4) : std::nullopt, {}};
  for (auto _ : st) {
    std::size_t bars = 0;
    for (const auto& p : b.panes) {
      const qv::renderer::PaneFeed feed = qv::app::pane_feed_for(*p.as_leaf(), "BTCUSDT", input);
      bars += feed.klines.size();
    }
    benchmark::DoNotOptimize(bars);
  }
}

// Deep copies of the pane's kline and trade lists, cut by a linear scan.
void run_copying_feed(benchmark::State& st, bool cut) {
  FeedBench& b = bench_for(static_cast<std::size_t>(st.range(0)));
  const qv::market::Ticker ticker("BTCUSDT", qv::market::Exchange::BinanceLinear);
  const std::uint64_t cut_ms = b.last_open / 2 + b.last_open / 4;
  for (auto _ : st) {
    std::size_t bars = 0;
    for (int i = 0; i < kPanes; ++i) {
      std::vector<qv::market::Kline> klines = b.store.klines.at(qv::app::BarKey{ticker, qv::market::Timeframe::M1});
      std::vector<qv::market::Trade> trades = b.store.trades.at(ticker);
      if (cut) {
        std::erase_if(klines, [&](const qv::market::Kline& k) { return k.time + 59'999 > cut_ms; });
        std::erase_if(trades, [&](const qv::market::Trade& t) { return t.time > cut_ms; });
      }
      bars += klines.size() + trades.size();
      benchmark::DoNotOptimize(klines.data());
    }
    benchmark::DoNotOptimize(bars);
  }
}

void BM_PaneFeed(benchmark::State& st) { run_feed(st, false); }
void BM_PaneFeed_Cut(benchmark::State& st) { run_feed(st, true); }
void BM_PaneFeed_Copying(benchmark::State& st) { run_copying_feed(st, false); }
void BM_PaneFeed_CopyingCut(benchmark::State& st) { run_copying_feed(st, true); }

BENCHMARK(BM_PaneFeed)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_PaneFeed_Cut)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_PaneFeed_Copying)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_PaneFeed_CopyingCut)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  for (const char* n : {"1000", "10000", "100000"}) {
    const std::string ours = fmt::format("BM_PaneFeed/{}", n), copy = fmt::format("BM_PaneFeed_Copying/{}", n);
    const std::string ours_cut = fmt::format("BM_PaneFeed_Cut/{}", n), copy_cut = fmt::format("BM_PaneFeed_CopyingCut/{}", n);
    reporter.print_ratio(fmt::format("feed {}", n).c_str(), ours.c_str(), copy.c_str(), "copy/qv");
    reporter.print_ratio(fmt::format("feed cut {}", n).c_str(), ours_cut.c_str(), copy_cut.c_str(), "copy/qv");
  }
  // Flat in list length: 100k bars against 1k.
  reporter.print_ratio("feed 100k vs 1k", "BM_PaneFeed/1000", "BM_PaneFeed/100000", "100k/1k");
  return 0;
}
