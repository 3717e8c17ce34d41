#include "app/intake/no_time_intake.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace qv::app {

namespace {

std::uint32_t count_u32(std::uint64_t n) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

FootprintBar footprint_of(const domain::TickBar& bar) {
  FootprintBar out{bar.kline.time, {}};
  out.levels.reserve(bar.levels.size());
  for (const auto& [price, level] : bar.levels) {
    out.levels.push_back({level.price, level.buy_qty.to_f64(), level.sell_qty.to_f64(), count_u32(level.buy_count),
                          count_u32(level.sell_count)});
  }
  std::sort(out.levels.begin(), out.levels.end(),
            [](const FootprintLevel& a, const FootprintLevel& b) { return a.price.units < b.price.units; });
  return out;
}

}  // namespace

NoTimeSeries no_time_tail_series(const NoTimeBuilder& builder, std::size_t n) {
  const auto& bars = builder.aggregator.bars();
  const std::size_t first = bars.size() > n ? bars.size() - n : 0;
  NoTimeSeries out;
  out.klines.reserve(bars.size() - first);
  out.deltas.reserve(bars.size() - first);
  for (std::size_t i = first; i < bars.size(); ++i) {
    const domain::TickBar& bar = bars[i];
    out.klines.push_back(bar.kline);
    if (builder.with_footprint) out.footprints.push_back(footprint_of(bar));
    const domain::TickBarSummary s = bar.summary(builder.price_step);
    out.deltas.push_back({bar.kline.time, s.buy_volume.to_f64(), s.sell_volume.to_f64(), s.delta.to_f64()});
  }
  return out;
}

void install_no_time_series(SnapshotStore& store, std::uint64_t series_id, NoTimeSeries series) {
  store.no_time_klines[series_id] = std::move(series.klines);
  store.no_time_footprints[series_id] = std::move(series.footprints);
  store.no_time_deltas[series_id] = std::move(series.deltas);
  std::uint64_t& revision = store.no_time_revisions[series_id];
  if (revision != std::numeric_limits<std::uint64_t>::max()) ++revision;
}

IntakeOutcome drain_no_time_results(NoTimeRegistry& registry, NoTimeBuilders& builders,
                                    Receiver<NoTimeRebuildResult>& results, SnapshotStore& store, Clock& clock) {
  IntakeOutcome out;
  const FrameBudget budget(clock, kNoTimeResultsPerFrame);
  std::size_t consumed = 0;
  bool applied = false;
  while (budget.allows(consumed)) {
    auto received = results.try_recv();
    if (!received) break;
    ++consumed;
    NoTimeRebuildResult& r = *received;
    if (!registry.finish_job(r.series_id, r.generation)) continue;
    if (!r.builder) continue;
    r.builder->merge_live_trades(registry.take_pending_trades(r.series_id));
    install_no_time_series(store, r.series_id, no_time_tail_series(*r.builder, r.builder->no_time_bar_limit()));
    builders.store_builder(r.series_id, std::move(r.builder));
    applied = true;
  }
  if (consumed > 0) {
    out.timed("NO_TIME_RX_APPLY_BUDGET", fmt::format("consumed={} applied={}", consumed, applied), budget.elapsed(),
              2.0);
  }
  if (applied || consumed == kNoTimeResultsPerFrame || !registry.jobs.empty()) out.repaint();
  return out;
}

}  // namespace qv::app
