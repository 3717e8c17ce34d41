#include "app/data_admin/tick_allowlist_check.hpp"

#include <gtest/gtest.h>

#include "app/intake/footprint_pane_probe.hpp"
#include "app/intake/pane_tree_test_support.hpp"

#include <map>

namespace qv::app {
namespace {

using domain::Pane;
using domain::PaneKind;
using domain::PaneLeaf;
using market::Ticker;
using market::Timeframe;
using namespace pane_testing;

TEST(TickAllowlistPaneCheck, ChartModeFromTheSavedLeaf) {
  struct Case {
    const char* pane;
    bool footprint;
    bool no_time;
  };
  const Case cases[] = {
      {R"({"KlineChart": {"layout": {"splits": []}, "kind": "Candles", "settings": {}}})", false, false},
      {R"({"KlineChart": {"layout": {"splits": []}, "kind": {"Footprint": {"clusters": "BidAsk", "studies": []}},
                          "settings": {"selected_basis": {"Time": "M5"}}}})",
       true, false},
      {R"({"KlineChart": {"layout": {"splits": []}, "kind": "Candles", "settings": {"selected_basis": {"Tick": 500}}}})",
       false, true},
      {R"({"KlineChart": {"layout": {"splits": []}, "kind": {"Footprint": {"clusters": "BidAsk", "studies": []}},
                          "settings": {"selected_basis": {"Range": 4}}}})",
       true, true},
      // Only kline charts have a mode.
      {R"({"HeatmapChart": {"layout": {"splits": []}, "settings": {"selected_basis": {"Tick": 500}}}})", false, false},
  };
  for (const Case& c : cases) {
    auto pane = domain::read_pane(nlohmann::json::parse(c.pane));
    ASSERT_TRUE(pane) << c.pane << ": " << pane.error().message;
    const KlineChartMode mode = kline_chart_mode(*pane->as_leaf());
    EXPECT_EQ(mode.footprint, c.footprint) << c.pane;
    EXPECT_EQ(mode.no_time, c.no_time) << c.pane;
  }
}

TEST(TickAllowlistPaneCheck, OnlyTickBasedKlineChartsOfDisallowedTickersFallBack) {
  // Pane ids: 1 footprint, 2 no-time, 3 candles, 4 footprint on tick streams
  // only, 5 heatmap, 6 footprint on an allowed ticker, 7 footprint + no-time.
  const std::map<std::uint64_t, KlineChartMode> modes{{1, {true, false}}, {2, {false, true}}, {3, {false, false}},
                                                      {4, {true, false}}, {6, {true, false}}, {7, {true, true}}};
  Pane root = Pane::split(
      domain::Axis::Vertical, 0.5f,
      Pane::split(domain::Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 1, {kline(kBtc, Timeframe::M5)}),
                  leaf(PaneKind::KlineChart, 2, {trades(kBtc), kline(kBtc, Timeframe::H1)})),
      Pane::split(domain::Axis::Vertical, 0.5f,
                  Pane::split(domain::Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 3, {kline(kBtc, Timeframe::M1)}),
                              leaf(PaneKind::KlineChart, 4, {trades(kBtc)})),
                  Pane::split(domain::Axis::Vertical, 0.5f, leaf(PaneKind::HeatmapChart, 5, {trades(kBtc)}),
                              Pane::split(domain::Axis::Vertical, 0.5f,
                                          leaf(PaneKind::KlineChart, 6, {kline(kEth, Timeframe::M5)}),
                                          leaf(PaneKind::KlineChart, 7, {kline(kBtc, Timeframe::M30)})))));

  struct Case {
    std::vector<std::uint8_t> path;
    std::optional<TickFallbackEntry> entry;
  };
  const Case cases[] = {
      {{0, 0}, TickFallbackEntry{{0, 0}, kBtc, true, Timeframe::M5, false}},
      {{0, 1}, TickFallbackEntry{{0, 1}, kBtc, false, Timeframe::H1, true}},
      {{1, 0, 0}, std::nullopt},  // candles
      {{1, 0, 1}, TickFallbackEntry{{1, 0, 1}, kBtc, true, Timeframe::M15, false}},
      {{1, 1, 0}, std::nullopt},  // a heatmap never falls back
      {{1, 1, 1, 0}, std::nullopt},  // allowed ticker
      {{1, 1, 1, 1}, TickFallbackEntry{{1, 1, 1, 1}, kBtc, true, Timeframe::M30, true}},
      {{0, 0, 0}, std::nullopt},  // longer than the tree
      {{2}, std::nullopt},        // not a choice
      {{1}, std::nullopt},        // a split
  };
  const auto allowed = [](const Ticker& t) { return t == kEth; };
  const auto mode_of = [&](const PaneLeaf& l) { return modes.at(l.settings.pane_id); };
  for (const Case& c : cases) {
    std::deque<std::vector<std::uint8_t>> paths{c.path};
    EXPECT_EQ(tick_allowlist_pane_check(paths, root, allowed, mode_of), c.entry) << ::testing::PrintToString(c.path);
    EXPECT_TRUE(paths.empty());
  }

  // As an iterator step: skipped paths are consumed, the next entry comes back.
  std::deque<std::vector<std::uint8_t>> all{{1, 0, 0}, {2}, {0, 1}, {1, 1, 0}};
  EXPECT_EQ(tick_allowlist_pane_check(all, root, allowed, mode_of)->path, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(all.size(), 1u);
  EXPECT_FALSE(tick_allowlist_pane_check(all, root, allowed, mode_of).has_value());
}

}  // namespace
}  // namespace qv::app


namespace qv::app {
namespace {

TEST(PaneShowsFootprint, FindsAFootprintChartOfTheKeyAnywhereInTheTree) {
  const Pane root = Pane::split(
      domain::Axis::Vertical, 0.5f, leaf(PaneKind::HeatmapChart, 1, {trades(kBtc)}),
      Pane::split(domain::Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 2, {kline(kBtc, Timeframe::M5)}),
                  leaf(PaneKind::KlineChart, 3, {kline(kBtc, Timeframe::M5)})));
  const auto footprint_ids = [](std::initializer_list<std::uint64_t> ids) {
    return [ids](const PaneLeaf& l) { return std::find(ids.begin(), ids.end(), l.settings.pane_id) != ids.end(); };
  };
  struct Case {
    domain::TickerTimeframe key;
    std::initializer_list<std::uint64_t> footprints;
    bool found;
  };
  const Case cases[] = {
      {{kBtc, Timeframe::M5}, {3}, true},       // the first match is candles, the walk goes on
      {{kBtc, Timeframe::M5}, {}, false},
      {{kBtc, Timeframe::MS1000}, {1}, false},  // a heatmap is never a footprint chart
      {{kEth, Timeframe::M5}, {2, 3}, false},
      {{kBtc, Timeframe::M1}, {2, 3}, false},
  };
  for (const Case& c : cases) {
    FootprintPaneProbe probe{false, c.key};
    pane_shows_footprint(root, probe, footprint_ids(c.footprints));
    EXPECT_EQ(probe.found, c.found) << market::to_string(c.key.timeframe);
  }
}

}  // namespace
}  // namespace qv::app
