#include "app/panes/pane_streams.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace qv::app {
namespace {

using domain::Pane;
using domain::PaneKind;
using domain::PaneLeaf;
using market::Exchange;
using market::Ticker;
using market::Timeframe;
namespace spec = domain::stream_spec;

const Ticker kA{"AAAUSDT", Exchange::BinanceLinear};
const Ticker kB{"BBBUSDT", Exchange::BybitLinear};
const Ticker kC{"CCCUSDT", Exchange::OkexLinear};

market::PersistDepth depth(const Ticker& t) {
  return market::PersistDepth{t, market::StreamTicksize::server_side(market::TickMultiplier{5}),
                              market::PushFrequency{}};
}

Pane leaf(PaneKind kind, std::vector<market::PersistStreamKind> streams) {
  PaneLeaf l;
  l.kind = kind;
  l.stream_type = std::move(streams);
  return Pane::leaf(std::move(l));
}

TEST(PaneStreams, DepthFirstWithDepthAndTradesSplitInTwo) {
  Pane root = Pane::split(
      domain::Axis::Vertical, 0.5f,
      Pane::split(domain::Axis::Horizontal, 0.5f,
                  leaf(PaneKind::KlineChart, {{market::PersistKline{kA, Timeframe::M1}}}),
                  leaf(PaneKind::Starter, {})),
      leaf(PaneKind::HeatmapChart,
           {{market::PersistDepthAndTrades{depth(kB)}}, {market::PersistTrades{kC}}, {depth(kC)}}));
  std::vector<domain::StreamSpec> out{spec::Trades{kC}};  // appended to, not replaced
  collect_pane_streams(root, out);
  const std::vector<domain::StreamSpec> expected{
      spec::Trades{kC},
      spec::Kline{kA, Timeframe::M1},
      spec::Depth{kB, depth(kB).depth_aggr, depth(kB).push_freq},
      spec::Trades{kB},
      spec::Trades{kC},
      spec::Depth{kC, depth(kC).depth_aggr, depth(kC).push_freq},
  };
  EXPECT_EQ(out, expected);
}

TEST(PaneStreams, LeavesWithoutStreamsContributeNothing) {
  std::vector<domain::StreamSpec> out;
  collect_pane_streams(leaf(PaneKind::Starter, {}), out);
  collect_pane_streams(leaf(PaneKind::TradeTicket, {}), out);
  EXPECT_TRUE(out.empty());
}

TEST(ReconcileWantedTickers, TrimsEveryTableAndReturnsTheNewlyWanted) {
  TickerSet wanted_now{kA, kB};
  TickerSet loading{kA, kB}, done{kA};
  std::map<Ticker, int, decltype([](const Ticker& x, const Ticker& y) { return x.as_str() < y.as_str(); })> ids{
      {kA, 1}, {kB, 2}};
  std::unordered_map<Ticker, std::uint64_t> in_flight{{kA, 9}};
  std::set<std::pair<Ticker, std::uint64_t>,
           decltype([](const auto& x, const auto& y) { return std::pair(x.first.as_str(), x.second) <
                                                               std::pair(y.first.as_str(), y.second); })>
      queued_hours{{kA, 1}, {kA, 2}, {kB, 1}};

  auto added = reconcile_wanted_tickers(wanted_now, TickerSet{kB, kC}, loading, done, ids, in_flight, queued_hours);
  EXPECT_EQ(added, std::vector<Ticker>{kC});
  EXPECT_EQ(wanted_now, (TickerSet{kB, kC}));
  EXPECT_EQ(loading, TickerSet{kB});
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_TRUE(ids.contains(kB));
  EXPECT_TRUE(in_flight.empty());
  EXPECT_EQ(queued_hours.size(), 1u);

  // An unchanged set adds nothing and keeps everything.
  EXPECT_TRUE(reconcile_wanted_tickers(wanted_now, TickerSet{kB, kC}, loading, ids).empty());
  EXPECT_EQ(loading, TickerSet{kB});
  EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
}  // namespace qv::app
