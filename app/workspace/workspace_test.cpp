#include "app/workspace/workspace.hpp"

#include <gtest/gtest.h>

#include "app/fixture/fixture_data.hpp"
#include "app/state/state.hpp"
#include "base/json/value.hpp"
#include "testing/fake_clock.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <string_view>

namespace qv::app {
namespace {

// Tab ids take their time from this clock.
const testing::FakeClock kClock;

// The leaves of a tree in tree order.
void collect_leaves(const domain::Pane& pane, std::vector<const domain::PaneLeaf*>& out) {
  if (const auto* split = pane.as_split()) {
    if (split->a) collect_leaves(*split->a, out);
    if (split->b) collect_leaves(*split->b, out);
  } else {
    out.push_back(pane.as_leaf());
  }
}

std::vector<domain::PaneKind> leaf_kinds(const domain::Pane& pane) {
  std::vector<const domain::PaneLeaf*> leaves;
  collect_leaves(pane, leaves);
  std::vector<domain::PaneKind> kinds;
  for (const auto* leaf : leaves) kinds.push_back(leaf->kind);
  return kinds;
}

TEST(Workspace, FirstRunIsOneBtcChartTab) {
  Workspace ws = assemble_workspace_state(restore_workspace(nullptr, kClock), kClock);
  ASSERT_EQ(ws.tabs.size(), 1u);
  EXPECT_EQ(ws.active_tab, 0u);
  const auto* leaf = ws.tabs[0].root.as_leaf();
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->kind, domain::PaneKind::KlineChart);
  ASSERT_EQ(leaf->stream_type.size(), 1u);
  EXPECT_EQ(leaf->stream_type[0].ticker().as_str(), "BTCUSDT");
  EXPECT_NE(leaf->settings.pane_id, 0u);
  EXPECT_EQ(ws.tabs[0].tab_id.rfind("tab-", 0), 0u);
}

TEST(Workspace, SavedTabsAndActiveIndex) {
  struct Case {
    const char* state;
    std::size_t tabs;
    std::size_t expected_active;
  };
  const Case cases[] = {
      {R"({"open_tabs": [], "active_tab": 0})", 1, 0},  // a default tab is added
      {R"({"open_tabs": [{"tab_id": "a", "dashboard": {}}, {"tab_id": "b", "dashboard": {}},
                         {"tab_id": "c", "dashboard": {}}], "active_tab": 7})",
       3, 2},  // limited to the last tab
      {R"({"open_tabs": [{"tab_id": "a", "dashboard": {}}, {"dashboard": {}}], "active_tab": 1})", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto state = read_state_text(c.state);
    ASSERT_TRUE(state) << state.error();
    Workspace ws = assemble_workspace_state(restore_workspace(&*state, kClock), kClock);
    EXPECT_EQ(ws.tabs.size(), c.tabs);
    EXPECT_EQ(ws.active_tab, c.expected_active);
  }
  // A tab saved without an id gets a fresh one; two such tabs get two.
  auto state = read_state_text(R"({"open_tabs": [{"dashboard": {}}, {"tab_id": "", "dashboard": {}}]})");
  ASSERT_TRUE(state) << state.error();
  const Workspace ws = restore_workspace(&*state, kClock);
  EXPECT_EQ(ws.tabs[0].tab_id.rfind("tab-", 0), 0u);
  EXPECT_NE(ws.tabs[0].tab_id, ws.tabs[1].tab_id);
}

// A realistic saved tab, with keys of a newer build in the tab, its
// dashboards, splits, leaves and settings: restored and written back it is
// the same JSON value.
constexpr std::string_view kSavedTabs = R"([
  {
    "tab_id": "tab-4242-1734000000000000000-3",
    "custom_title": "BTC 订单流",
    "template_name": "Scalping",
    "dirty": true,
    "layout_mode": "split_h",
    "sync_symbol": true,
    "sync_crosshair": false,
    "sync_time_range": true,
    "active_pane_id": 2,
    "maximized_dashboard": {
      "pane": {"Ladder": {"stream_type": [{"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": "Client",
                                                     "push_freq": "ServerDefault"}}],
                          "settings": {"pane_id": 9, "tick_multiply": 10, "visual_config": null,
                                       "selected_basis": null, "presentation": null},
                          "link_group": "A"}},
      "popout": [],
      "parked": []
    },
    "maximized_layout_mode": "single",
    "dashboard": {
      "pane": {"Split": {
        "axis": "Vertical", "ratio": 0.6, "drag_hint": {"v": 2},
        "a": {"KlineChart": {
          "layout": {"splits": [0.8], "autoscale": "CenterLatest"},
          "kind": "Candles",
          "stream_type": [{"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M15"}}],
          "settings": {"pane_id": 1, "tick_multiply": null, "visual_config": {"Kline": {"show_footprint_summary": true}},
                       "selected_basis": {"Time": "M15"}, "last_volume_size": -5,
                       "presentation": {"candle_mode": 1, "newer_member": [1.5, "x"]}, "unknown_setting": true},
          "link_group": "A", "future_leaf_key": {"k": [1, 2, 3]}}},
        "b": {"Split": {"axis": "Horizontal", "ratio": 0.5,
          "a": {"HeatmapChart": {"layout": {"splits": [], "autoscale": null},
                                 "studies": [{"VolumeProfile": {"FixedWindow": 120}}],
                                 "stream_type": [{"DepthAndTrades": {"ticker": "BybitLinear:ETHUSDT",
                                                                     "depth_aggr": {"ServerSide": 5},
                                                                     "push_freq": {"Custom": "MS100"}}}],
                                 "settings": {"pane_id": 2, "tick_multiply": 5, "visual_config": null,
                                              "selected_basis": null, "presentation": null},
                                 "indicators": ["Volume"], "link_group": null}},
          "b": {"TimeAndSales": {"stream_type": [{"Trades": {"ticker": "BinanceLinear:BTCUSDT"}}],
                                 "settings": {"pane_id": 3, "tick_multiply": null, "visual_config": null,
                                              "selected_basis": null, "presentation": null},
                                 "link_group": "B"}}}}}},
      "popout": [[{"OrderBook": {"stream_type": [], "settings": {"pane_id": 4, "tick_multiply": null,
                                 "visual_config": null, "selected_basis": null, "presentation": null},
                                 "link_group": null}},
                  {"width": 640.0, "height": 480.0, "pos_x": 10.0, "pos_y": 20.5}]],
      "parked": [{"Starter": {"link_group": "C"}}],
      "dashboard_extra": "kept"
    },
    "from_a_newer_build": {"kept": [1, "two"]}
  },
  {
    "template_name": null,
    "dirty": false,
    "layout_mode": "grid4",
    "sync_symbol": false,
    "sync_crosshair": false,
    "sync_time_range": false,
    "dashboard": {"pane": {"Starter": {"link_group": null}}, "popout": [], "parked": []}
  }
])";

TEST(Workspace, SavedTabsSurviveARoundTrip) {
  const std::string text = fmt::format(R"({{"open_tabs": {}, "active_tab": 1}})", kSavedTabs);
  auto state = read_state_text(text);
  ASSERT_TRUE(state) << state.error();
  Workspace ws = assemble_workspace_state(restore_workspace(&*state, kClock), kClock);
  ASSERT_EQ(ws.tabs.size(), 2u);

  // The tree is read: kinds, splits, streams, ids and link groups.
  const domain::Pane& root = ws.tabs[0].root;
  ASSERT_NE(root.as_split(), nullptr);
  EXPECT_EQ(root.as_split()->ratio, 0.6f);
  const domain::PaneLeaf* tape = domain::pane_at_path(root, std::vector<std::uint8_t>{1, 1})->as_leaf();
  ASSERT_NE(tape, nullptr);
  EXPECT_EQ(tape->kind, domain::PaneKind::TimeAndSales);
  EXPECT_EQ(tape->settings.pane_id, 3u);
  EXPECT_EQ(tape->link_group, domain::LinkGroup::B);
  ASSERT_EQ(tape->stream_type.size(), 1u);
  EXPECT_EQ(tape->stream_type[0].ticker().as_str(), "BTCUSDT");
  EXPECT_EQ(ws.tabs[0].tab_id, "tab-4242-1734000000000000000-3");
  // Above the popped-out pane (4) and the maximized arrangement's pane (9).
  EXPECT_EQ(ws.next_pane_id, 10u);

  // The second tab has no id: it was given one, which is written from now on.
  const std::string second_id = ws.tabs[1].tab_id;
  ASSERT_FALSE(second_id.empty());

  State out;
  store_workspace_tabs(ws, out);
  EXPECT_EQ(out.active_tab, 1u);
  const auto written = nlohmann::json::parse(write_state_text(out)).at("open_tabs");
  auto expected = nlohmann::json::parse(kSavedTabs);
  expected[1]["tab_id"] = second_id;
  // Keys the pane records do not have are gone (those of the tab are kept);
  // a key left out of a record is written with its value.
  auto& dashboard = expected[0]["dashboard"];
  dashboard.erase("dashboard_extra");
  dashboard["pane"]["Split"].erase("drag_hint");
  auto& kline = dashboard["pane"]["Split"]["a"]["KlineChart"];
  kline.erase("future_leaf_key");
  kline["settings"].erase("unknown_setting");
  kline["settings"]["visual_config"]["Kline"]["data_labels_always_visible"] = false;
  // The presentation is the chart's record: keys it does not know are gone,
  // the ones it has are written with their defaults.
  kline["settings"]["presentation"] = qv::json::to_value(domain::ChartPresentation{});
  EXPECT_EQ(written, expected);
}

TEST(Workspace, FirstRunTabIsWritten) {
  Workspace ws = assemble_workspace_state(restore_workspace(nullptr, kClock), kClock);
  State out;
  store_workspace_tabs(ws, out);
  const auto written = nlohmann::json::parse(write_state_text(out));
  ASSERT_EQ(written.at("open_tabs").size(), 1u);
  const auto& tab = written["open_tabs"][0];
  EXPECT_EQ(tab.at("tab_id"), ws.tabs[0].tab_id);
  EXPECT_EQ(tab.at("layout_mode"), "single");
  EXPECT_EQ(tab.at("sync_crosshair"), true);
  EXPECT_EQ(tab.at("template_name"), nullptr);
  EXPECT_EQ(tab.at("dashboard").at("pane"), nlohmann::json::parse(R"({"KlineChart": {
      "layout": {"splits": [], "autoscale": null}, "kind": "Candles",
      "stream_type": [{"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M15"}}],
      "settings": {"pane_id": 1, "tick_multiply": null, "visual_config": null, "selected_basis": null,
                   "presentation": null},
      "link_group": null}})"));
  EXPECT_EQ(written.at("active_tab"), 0);

  // Read again, the same tab comes back.
  auto back = read_state_text(write_state_text(out));
  ASSERT_TRUE(back) << back.error();
  Workspace again = assemble_workspace_state(restore_workspace(&*back, kClock), kClock);
  ASSERT_EQ(again.tabs.size(), 1u);
  EXPECT_EQ(again.tabs[0].tab_id, ws.tabs[0].tab_id);
  EXPECT_EQ(again.tabs[0].root, ws.tabs[0].root);
}

TEST(Workspace, IsolatedWindowTab) {
  const auto launch_tab = nlohmann::json::parse(R"({"tab_id": "tab-9-9-9", "layout_mode": "single",
      "dashboard": {"pane": {"Ladder": {"stream_type": [], "settings": {"pane_id": 6}}}}})");
  const WorkspaceTab tab = isolated_window_tab(launch_tab, kClock);
  EXPECT_EQ(tab.tab_id, "tab-9-9-9");
  ASSERT_NE(tab.root.as_leaf(), nullptr);
  EXPECT_EQ(tab.root.as_leaf()->kind, domain::PaneKind::Ladder);
  EXPECT_EQ(tab.record.layout_mode, "single");

  // A tab that does not read keeps its id and shows the starter pane.
  const WorkspaceTab broken = isolated_window_tab(nlohmann::json::parse(R"({"tab_id": "tab-1-1-1"})"), kClock);
  EXPECT_EQ(broken.tab_id, "tab-1-1-1");
  EXPECT_EQ(broken.root, domain::Pane::starter());
  EXPECT_EQ(isolated_window_tab(nlohmann::json::parse(R"({"tab_id": 7})"), kClock).tab_id.rfind("tab-", 0), 0u);
}

// A pane whose settings did not read comes back with id 0; wherever it
// sits, its new id is above every id of the workspace.
TEST(Workspace, RestoredPanesWithoutIdsGetUnusedIds) {
  auto state = read_state_text(R"({"open_tabs": [
    {"dashboard": {"pane": {"Split": {"axis": "Vertical", "ratio": 0.5,
        "a": {"KlineChart": {"layout": {"splits": []}, "kind": "Candles", "stream_type": [], "settings": 7}},
        "b": {"TradeTicket": {"stream_type": [], "settings": {"pane_id": 1}}}}},
      "popout": [[{"ComparisonChart": {"stream_type": [], "settings": "broken"}}, [1, 2, 3, 4]]],
      "parked": [{"ShaderHeatmap": {"stream_type": [], "settings": {"pane_id": 6}, "studies": []}}]}},
    {"dashboard": {"pane": {"HeatmapChart": {"layout": {"splits": []}, "stream_type": [], "settings": null}}}}]})");
  ASSERT_TRUE(state) << state.error();
  Workspace ws = assemble_workspace_state(restore_workspace(&*state, kClock), kClock);
  ASSERT_EQ(ws.tabs.size(), 2u);
  auto id_of = [](const domain::Pane& p) { return p.as_leaf()->settings.pane_id; };
  const domain::Pane& first = ws.tabs[0].root;
  std::vector<std::uint64_t> ids{id_of(*first.as_split()->a), id_of(*first.as_split()->b),
                                 id_of(ws.tabs[0].record.dashboard.popout.at(0).first),
                                 id_of(ws.tabs[0].record.dashboard.parked.at(0)), id_of(ws.tabs[1].root)};
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{7, 1, 8, 6, 9}));
  EXPECT_EQ(ws.next_pane_id, 10u);
}

TEST(Workspace, TabIdsDifferWhenTheClockStands) {
  std::atomic<std::uint64_t> counter{0};
  EXPECT_EQ(make_tab_id(42, 1000, counter), "tab-42-1000-0");
  EXPECT_EQ(make_tab_id(42, 1000, counter), "tab-42-1000-1");
  EXPECT_EQ(make_tab_id(42, -5, counter), "tab-42-0-2");
  EXPECT_NE(new_tab_id(kClock), new_tab_id(kClock));
}

// The demo scenarios lay out the start-up workspace, with pane ids; the
// others leave it as it was.
TEST(Workspace, FixtureScenariosArrangeTheirDemoLayouts) {
  using S = FixtureScenario;
  using K = domain::PaneKind;
  struct Case {
    S scenario;
    std::size_t tabs;
    std::vector<K> kinds;  // of the active tab
  };
  const Case cases[] = {
      {S::OrderBookChangesDemo, 2, {K::OrderBookChanges}},
      {S::HeatmapDemo, 2, leaf_kinds(build_demo_heatmap_workspace())},
      {S::FootprintDemo, 1, {K::KlineChart}},
      {S::Live, 2, {K::Ladder}},
      {S::PriceGap, 2, {K::Ladder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_string(c.scenario));
    Workspace ws = assemble_workspace_state(restore_workspace(nullptr, kClock), kClock);
    ws.tabs.push_back(new_default_tab(kClock));
    domain::PaneLeaf ladder;
    ladder.kind = K::Ladder;
    ws.tabs[0].root = domain::Pane::leaf(std::move(ladder));
    arrange_fixture_workspace(ws, c.scenario, kClock);
    ASSERT_EQ(ws.tabs.size(), c.tabs);
    ASSERT_NE(ws.active_root(), nullptr);
    EXPECT_EQ(leaf_kinds(*ws.active_root()), c.kinds);
    std::vector<const domain::PaneLeaf*> leaves;
    collect_leaves(*ws.active_root(), leaves);
    for (const auto* leaf : leaves) {
      if (c.scenario != S::Live && c.scenario != S::PriceGap) EXPECT_NE(leaf->settings.pane_id, 0u);
    }
  }
  Workspace ws = assemble_workspace_state(restore_workspace(nullptr, kClock), kClock);
  arrange_fixture_workspace(ws, S::OrderBookChangesDemo, kClock);
  const domain::PaneLeaf* leaf = ws.active_root()->as_leaf();
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->stream_type.size(), 1u);
  EXPECT_EQ(leaf->stream_type[0].ticker().as_str(), "BTCUSDT");
}

TEST(Workspace, TabIdsTakeTheWallClockOfTheirClock) {
  const testing::FakeClock clock(1'700'000'000'123);
  const std::string id = new_tab_id(clock);
  EXPECT_EQ(id.rfind(fmt::format("tab-{}-1700000000123000000-", ::getpid()), 0), 0u) << id;
}

}  // namespace
}  // namespace qv::app
