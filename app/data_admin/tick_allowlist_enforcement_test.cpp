#include "app/data_admin/tick_allowlist_enforcement.hpp"

#include "app/state/data_admin_settings.hpp"
#include "app/intake/pane_tree_test_support.hpp"
#include "domain/pane_paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qv::app {
namespace {

using domain::Pane;
using domain::PaneKind;
using domain::PaneLeaf;
using market::Ticker;
using market::Timeframe;
using Path = std::vector<std::uint8_t>;
using namespace pane_testing;

// The chart modes by pane id; the allowlist of the settings decides.
class FakeEnv final : public TickAllowlistEnv {
 public:
  bool live = true;
  Pane root = leaf(PaneKind::Starter, 0, {});
  DataAdminSettings settings;
  std::map<std::uint64_t, KlineChartMode> modes;
  std::vector<std::pair<Path, Timeframe>> time_switches;
  std::vector<Path> footprint_switches;
  int changed = 0;
  std::vector<std::string> warnings;

  bool live_market_data() override { return live; }
  const Pane* pane_root() override { return &root; }
  bool tick_allowed_for(const Ticker& t) override { return settings.tick_allowlisted(t); }
  KlineChartMode chart_mode(const PaneLeaf& l) override {
    auto it = modes.find(l.settings.pane_id);
    return it == modes.end() ? KlineChartMode{} : it->second;
  }
  void switch_to_time_basis(const Path& path, Timeframe tf) override { time_switches.emplace_back(path, tf); }
  void switch_footprint_off(const Path& path) override { footprint_switches.push_back(path); }
  void panes_changed() override { ++changed; }
  void warn(std::string text) override { warnings.push_back(std::move(text)); }
};

TEST(TickAllowlistEnforcement, RemovedInstrumentFallsBackWithOneNotice) {
  FakeEnv env;
  env.settings.tick_allowlist = {"BTCUSDT"};  // ETHUSDT was removed
  // 1, 2: ETH footprints on time bars; 3: ETH Renko; 4: BTC footprint;
  // 5: ETH heatmap; 6: ETH Range bars without a timeframe; 7: ETH candles.
  env.modes = {{1, {true, false}}, {2, {true, false}}, {3, {false, true}}, {4, {true, false}}, {5, {true, true}},
               {6, {false, true}}};
  env.root = split(split(leaf(PaneKind::KlineChart, 1, {kline(kEth, Timeframe::M5)}),
                         leaf(PaneKind::KlineChart, 2, {kline(kEth, Timeframe::H1)})),
                   split(split(leaf(PaneKind::KlineChart, 3, {trades(kEth), kline(kEth, Timeframe::M30)}),
                               leaf(PaneKind::KlineChart, 4, {kline(kBtc, Timeframe::M1)})),
                         split(leaf(PaneKind::HeatmapChart, 5, {trades(kEth)}),
                               split(leaf(PaneKind::KlineChart, 6, {trades(kEth)}),
                                     leaf(PaneKind::KlineChart, 7, {kline(kEth, Timeframe::M1)})))));

  const auto entries = enforce_tick_allowlist(env);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(env.footprint_switches, (std::vector<Path>{{0, 0}, {0, 1}}));
  EXPECT_EQ(env.time_switches,
            (std::vector<std::pair<Path, Timeframe>>{{{1, 0, 0}, Timeframe::M30}, {{1, 1, 1, 0}, Timeframe::M15}}));
  EXPECT_EQ(env.changed, 1);
  EXPECT_EQ(env.warnings,
            std::vector<std::string>{"ETHUSDT 不在 Tick 白名单，足迹图与 No-time 已切换为时间 K 线"});

  // Nothing tick-based is left on a disallowed instrument: a second run is
  // silent.
  env.modes = {{4, {true, false}}};
  EXPECT_TRUE(enforce_tick_allowlist(env).empty());
  EXPECT_EQ(env.changed, 1);
  EXPECT_EQ(env.warnings.size(), 1u);
}

TEST(TickAllowlistEnforcement, FixtureDataChangesNothing) {
  FakeEnv env;
  env.live = false;
  env.settings.tick_allowlist.clear();
  env.modes = {{1, {true, true}}};
  env.root = leaf(PaneKind::KlineChart, 1, {kline(kEth, Timeframe::M5)});
  EXPECT_TRUE(enforce_tick_allowlist(env).empty());
  EXPECT_TRUE(env.footprint_switches.empty() && env.time_switches.empty() && env.warnings.empty());
  EXPECT_EQ(env.changed, 0);
}

TEST(TickAllowlistEnforcement, NoticeTextFollowsTheSwitches) {
  const auto entry = [](const Ticker& t, bool footprint, bool no_time) {
    return TickFallbackEntry{{}, t, footprint, Timeframe::M15, no_time};
  };
  EXPECT_EQ(tick_fallback_notice({}), std::nullopt);
  EXPECT_EQ(tick_fallback_notice({entry(kEth, true, false), entry(kBtc, true, false), entry(kEth, true, false)}),
            "BTCUSDT、ETHUSDT 不在 Tick 白名单，足迹图已切换为 K 线");
  EXPECT_EQ(tick_fallback_notice({entry(kEth, false, true)}), "ETHUSDT 已移出 Tick 白名单，No-time 已切回时间 K 线");
  EXPECT_EQ(tick_fallback_notice({entry(kEth, false, true), entry(kBtc, true, false)}),
            "BTCUSDT、ETHUSDT 不在 Tick 白名单，足迹图与 No-time 已切换为时间 K 线");
}

TEST(TickAllowlistEnforcement, PanePathsSkipTheStarterPane) {
  const Pane root = split(leaf(PaneKind::Starter, 0, {}),
                          split(leaf(PaneKind::OrderBook, 1, {trades(kBtc)}), leaf(PaneKind::KlineChart, 2, {})));
  EXPECT_EQ(domain::collect_pane_paths(root), (std::vector<Path>{{1, 0}, {1, 1}}));
  EXPECT_TRUE(domain::collect_pane_paths(leaf(PaneKind::Starter, 0, {})).empty());
}

}  // namespace
}  // namespace qv::app
