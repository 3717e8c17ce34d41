#include "domain/pane_tree.hpp"

#include <gtest/gtest.h>

#include "base/json/value.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qv::domain {
namespace {

Pane leaf(PaneKind kind, std::uint64_t id = 0) {
  PaneLeaf l;
  l.kind = kind;
  l.settings.pane_id = id;
  return Pane::leaf(std::move(l));
}

std::uint64_t id_at(Pane& root, std::vector<std::uint8_t> path) {
  return pane_at_path(root, path)->as_leaf()->settings.pane_id;
}

TEST(PaneTree, OldTreesGetIdsInLeftToRightOrderAndTheStarterNone) {
  // ((kline, starter), (heatmap, ladder))
  Pane root = Pane::split(Axis::Vertical, 0.5f,
                          Pane::split(Axis::Horizontal, 0.3f, leaf(PaneKind::KlineChart), leaf(PaneKind::Starter)),
                          Pane::split(Axis::Horizontal, 0.7f, leaf(PaneKind::HeatmapChart), leaf(PaneKind::Ladder)));
  std::uint64_t next = 1;
  assign_pane_ids(root, next);
  EXPECT_EQ(id_at(root, {0, 0}), 1u);
  EXPECT_EQ(id_at(root, {0, 1}), 0u);
  EXPECT_EQ(id_at(root, {1, 0}), 2u);
  EXPECT_EQ(id_at(root, {1, 1}), 3u);
  EXPECT_EQ(next, 4u);
  // A second walk changes nothing.
  assign_pane_ids(root, next);
  EXPECT_EQ(id_at(root, {1, 1}), 3u);
  EXPECT_EQ(next, 4u);
}

TEST(PaneTree, ExistingIdsRaiseTheCounter) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 7), leaf(PaneKind::OrderBook, 3));
  std::uint64_t next = 1;
  assign_pane_ids(root, next);
  EXPECT_EQ(next, 8u);
  EXPECT_EQ(id_at(root, {0}), 7u);
  EXPECT_EQ(id_at(root, {1}), 3u);

  // A new pane after an existing one gets the raised counter.
  Pane mixed = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 5), leaf(PaneKind::TimeAndSales));
  next = 1;
  assign_pane_ids(mixed, next);
  EXPECT_EQ(id_at(mixed, {1}), 6u);
  EXPECT_EQ(next, 7u);
}

TEST(PaneTree, CounterSaturates) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  Pane root = leaf(PaneKind::KlineChart, kMax);
  std::uint64_t next = 1;
  assign_pane_ids(root, next);
  EXPECT_EQ(next, kMax);
}

TEST(PaneTree, PathsLeavingTheSplitsReachNothing) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 1), leaf(PaneKind::Ladder, 2));
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{}), &root);
  EXPECT_NE(pane_at_path(root, std::vector<std::uint8_t>{1}), nullptr);
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{2}), nullptr);
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{0, 0}), nullptr);
}

// --- JSON form ---------------------------------------------------------------------

using nlohmann::json;

}  // namespace

void PrintTo(const Pane& pane, std::ostream* os) { *os << pane_to_value(pane).dump(); }

namespace {

std::expected<Pane, qv::json::ReadError> read_text(const std::string& text) { return read_pane(json::parse(text)); }

// The content of one leaf variant with its required keys present.
std::string leaf_text(std::string_view variant, std::string_view extra_members) {
  std::string body;
  if (variant == "HeatmapChart" || variant == "KlineChart") body += R"("layout": {"splits": []},)";
  if (variant == "KlineChart") body += R"("kind": "Candles",)";
  if (variant != "Starter") body += R"("stream_type": [], "settings": {},)";
  body += extra_members;
  while (!body.empty() && body.back() == ',') body.pop_back();
  return fmt::format(R"({{"{}": {{{}}}}})", variant, body);
}

TEST(PaneTreeJson, TreeShapes) {
  const std::string starter = R"({"Starter": {}})";
  struct Case {
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {starter, true},
      {R"("Starter")", false},
      {R"("starter")", false},
      {R"({"starter": {}})", false},
      {R"({"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Starter": {}}, "b": {"Starter": {}}}})", true},
      {R"({"Split": {"axis": {"Horizontal": null}, "ratio": 1, "a": {"Starter": {}}, "b": {"Starter": {}}}})", true},
      {R"({"Split": {"axis": "Diagonal", "ratio": 0.5, "a": {"Starter": {}}, "b": {"Starter": {}}}})", false},
      {R"({"Split": {"axis": "Vertical", "ratio": null, "a": {"Starter": {}}, "b": {"Starter": {}}}})", false},
      {R"({"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Starter": {}}}})", false},
      // The missing `b` deep inside fails the whole tree.
      {R"({"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Starter": {}},
           "b": {"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Starter": {}}}}}})",
       false},
      {R"({"Starter": {}, "Ladder": {"stream_type": [], "settings": {}}})", false},
      {R"({})", false},
      {R"({"Split": ["Vertical", 0.5, {"Starter": {}}, {"Starter": {}}]})", false},
      {R"({"Starter": null})", false},
      {R"({"Starter": []})", false},
      {"5", false},
      {"true", false},
      {"null", false},
      {"[]", false},
      {R"({"Starter": {"zoom": {"a": [1, 2]}}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_text(c.text).has_value(), c.reads);
  }

  auto split = read_text(cases[5].text);
  ASSERT_TRUE(split);
  ASSERT_NE(split->as_split(), nullptr);
  EXPECT_EQ(split->as_split()->axis, Axis::Horizontal);
  EXPECT_EQ(split->as_split()->ratio, 1.0f);
  EXPECT_EQ(*split->as_split()->a, Pane::starter());

  EXPECT_EQ(read_text(R"({"Stater": {}})").error().message,
            "unknown variant `Stater`, expected one of `Split`, `Starter`, `HeatmapChart`, `ShaderHeatmap`, "
            "`KlineChart`, `ComparisonChart`, `TimeAndSales`, `Ladder`, `OrderBook`, `OrderBookChanges`, "
            "`TradeTicket`");
}

// Which leaf keys fail the leaf and which fall back, per variant.
TEST(PaneTreeJson, StrictAndLenientLeafKeys) {
  struct Row {
    const char* variant;
    bool lenient_streams;
    bool lenient_settings;
  };
  const Row rows[] = {
      {"HeatmapChart", true, true},     {"ShaderHeatmap", true, true},   {"KlineChart", true, true},
      {"ComparisonChart", false, true}, {"TradeTicket", true, true},     {"TimeAndSales", false, false},
      {"Ladder", false, false},         {"OrderBook", false, false},     {"OrderBookChanges", false, false},
  };
  const std::string good_stream = R"({"Trades": {"ticker": "BinanceLinear:BTCUSDT"}})";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variant);
    auto base = json::parse(leaf_text(row.variant, ""));
    ASSERT_TRUE(read_pane(base)) << read_pane(base).error().message;

    for (const json& bad_streams : {json(5), json::parse("[" + good_stream + R"(, {"Kline": {"ticker": "x"}}])")}) {
      json v = base;
      v[row.variant]["stream_type"] = bad_streams;
      auto pane = read_pane(v);
      ASSERT_EQ(pane.has_value(), row.lenient_streams) << bad_streams.dump();
      if (pane) EXPECT_TRUE(pane->as_leaf()->stream_type.empty());
    }

    for (const json& bad_settings :
         {json(5), json(nullptr), json::parse(R"({"pane_id": 7, "tick_multiply": 70000})"),
          json::parse(R"({"pane_id": 7, "selected_basis": "Tick"})"), json::parse(R"({"pane_id": "x"})")}) {
      json v = base;
      v[row.variant]["settings"] = bad_settings;
      auto pane = read_pane(v);
      ASSERT_EQ(pane.has_value(), row.lenient_settings) << bad_settings.dump();
      if (pane) EXPECT_EQ(pane->as_leaf()->settings, PaneSettings{}) << "no key of a failed record survives";
    }

    // A present settings value is required even where any value is accepted.
    json missing = base;
    missing[row.variant].erase("settings");
    EXPECT_FALSE(read_pane(missing));
    // A key of another variant is skipped (and kept with the leaf's unknown keys).
    json other = base;
    other[row.variant]["kind_of_thing"] = json::array({1, 2});
    ASSERT_TRUE(read_pane(other));
  }
}

TEST(PaneTreeJson, LeafValues) {
  auto link = [](const std::string& members) {
    auto pane = read_text(leaf_text("Starter", members));
    EXPECT_TRUE(pane) << members;
    return pane ? pane->as_leaf()->link_group : std::optional<LinkGroup>(LinkGroup::I);
  };
  EXPECT_EQ(link(""), std::nullopt);
  EXPECT_EQ(link(R"("link_group": "C")"), LinkGroup::C);
  EXPECT_EQ(link(R"("link_group": {"H": null})"), LinkGroup::H);
  EXPECT_EQ(link(R"("link_group": null)"), std::nullopt);
  EXPECT_EQ(link(R"("link_group": 3)"), std::nullopt);
  EXPECT_EQ(link(R"("link_group": "J")"), std::nullopt);

  // A candle chart without streams; without `stream_type` the list is empty.
  auto kline = read_text(R"({"KlineChart": {"layout": {"splits": []}, "kind": "Candles", "settings": {}}})");
  ASSERT_TRUE(kline);
  EXPECT_EQ(kline->as_leaf()->kind, PaneKind::KlineChart);
  EXPECT_TRUE(kline->as_leaf()->stream_type.empty());
  EXPECT_FALSE(kline->as_leaf()->shows_footprint());

  // Required keys are checked in declaration order.
  EXPECT_EQ(read_text(R"({"KlineChart": {}})").error().message, "missing field `layout`");
  EXPECT_EQ(read_text(R"({"KlineChart": {"layout": {"splits": []}}})").error().message, "missing field `kind`");
  EXPECT_FALSE(read_text(R"({"KlineChart": {"layout": {"autoscale": null}, "kind": "Candles", "settings": {}}})"));
  EXPECT_FALSE(read_text(R"({"HeatmapChart": {"layout": {"splits": [0.5, "x"]}, "settings": {}}})"));
  EXPECT_FALSE(read_text(R"({"KlineChart": {"layout": {"splits": []}, "kind": "Bars", "settings": {}}})"));

  // Lists of the heatmap: one bad element empties the list.
  auto lists = [](const std::string& members) {
    auto pane = read_text(leaf_text("ShaderHeatmap", members));
    EXPECT_TRUE(pane) << members;
    return pane ? std::pair(pane->as_leaf()->studies, pane->as_leaf()->indicators) : std::pair(json(), json());
  };
  EXPECT_EQ(lists(R"("indicators": ["Volume", "Delta"])").second, json::array());
  EXPECT_EQ(lists(R"("indicators": ["Volume", {"Volume": null}])").second,
            json::parse(R"(["Volume", {"Volume": null}])"));
  EXPECT_EQ(lists(R"("indicators": "Volume")").second, json::array());
  EXPECT_EQ(lists(R"("studies": ["VolumeProfile"])").first, json::array());
  EXPECT_EQ(lists(R"("studies": [{"VolumeProfile": "VisibleRange"}, {"VolumeProfile": {"FixedWindow": 30}}])").first,
            json::parse(R"([{"VolumeProfile": "VisibleRange"}, {"VolumeProfile": {"FixedWindow": 30}}])"));

  // Settings members: read and checked, the pane id typed.
  auto settings = [](const std::string& value) {
    return read_text(leaf_text("Ladder", "").replace(leaf_text("Ladder", "").find(R"("settings": {})"),
                                                        std::string(R"("settings": {})").size(),
                                                        std::string(R"("settings": )") + value));
  };
  struct SettingsCase {
    const char* value;
    bool reads;
  };
  const SettingsCase settings_cases[] = {
      {"{}", true},
      {R"({"pane_id": null})", false},
      {R"({"tick_multiply": 70000})", false},
      {R"({"tick_multiply": null})", true},
      {R"({"selected_basis": {"Tick": 500}})", true},
      {R"({"selected_basis": "Tick"})", false},
      {R"({"selected_basis": {"Time": "M5"}})", true},
      {R"({"last_no_time": {"TrendReversal": {"trend_ticks": 3, "reversal_ticks": 6}}})", true},
      {R"({"last_trend_reversal_size": {"trend_ticks": 3}})", false},
      {R"({"last_volume_size": -5})", true},
      {R"({"last_range_size": -5})", false},
      {R"({"no_time_lookback_days": 2.0})", false},
      {"[1,null,null,null,null,null,null,null,null,null,null,null]", true},
      {"[1,null,null,null,null,null,null,null,null,null,null,null,null]", false},
      {"[9]", true},
  };
  for (const auto& c : settings_cases) {
    EXPECT_EQ(settings(c.value).has_value(), c.reads) << c.value;
  }
  EXPECT_EQ(settings("[9]")->as_leaf()->settings.pane_id, 9u);
  EXPECT_EQ(settings(R"({"pane_id": 4, "last_volume_size": -5})")->as_leaf()->settings,
            (PaneSettings{4, json::parse(R"({"last_volume_size": -5})")}));
}

// A tree as the program writes it, with keys of a newer build at every level:
// read and written again, it is the same value.
TEST(PaneTreeJson, NestedTreeRoundTrip) {
  const json tree = json::parse(R"({"Split": {
    "axis": "Vertical", "ratio": 0.3000000119, "note": "kept",
    "a": {"KlineChart": {
      "layout": {"splits": [0.75], "autoscale": "FitToVisible"},
      "kind": {"Footprint": {"clusters": "BidAsk", "studies": [], "future": 1}},
      "stream_type": [{"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M5"}},
                      {"Trades": {"ticker": "BinanceLinear:BTCUSDT"}}],
      "settings": {"pane_id": 3, "tick_multiply": 5, "visual_config": {"Kline": {"x": true}},
                   "selected_basis": {"Time": "M5"}, "last_tick_count": 500,
                   "presentation": {"mode": "Candles", "indicators": [{"a": [1.5, null]}]},
                   "from_newer_build": {"z": 1}},
      "link_group": "B", "extra_leaf_key": [1, 2]}},
    "b": {"Split": {"axis": "Horizontal", "ratio": 0.5,
      "a": {"ShaderHeatmap": {"studies": [{"VolumeProfile": {"FixedWindow": 30}}],
            "stream_type": [{"DepthAndTrades": {"ticker": "BybitLinear:ETHUSDT", "depth_aggr": {"ServerSide": 10},
                                                "push_freq": {"Custom": "MS100"}}}],
            "settings": {"pane_id": 4, "tick_multiply": null, "visual_config": null, "selected_basis": null,
                         "presentation": null},
            "indicators": ["Volume"], "link_group": null}},
      "b": {"Ladder": {"stream_type": [{"Depth": {"ticker": "BinanceLinear:BTCUSDT", "depth_aggr": "Client",
                                                   "push_freq": "ServerDefault"}}],
            "settings": {"pane_id": 5, "tick_multiply": null, "visual_config": null, "selected_basis": null,
                         "presentation": null},
            "link_group": "A", "layout": {"splits": []}}}}}}})");
  auto pane = read_pane(tree);
  ASSERT_TRUE(pane) << pane.error().message;
  // The ratio is held as f32 and written in its shortest form.
  json expected = tree;
  expected["Split"]["ratio"] = 0.3;
  EXPECT_EQ(pane_to_value(*pane), expected);

  const PaneLeaf* chart = pane_at_path(*pane, std::vector<std::uint8_t>{0})->as_leaf();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->shows_footprint());
  EXPECT_EQ(chart->settings.pane_id, 3u);
  EXPECT_EQ(chart->link_group, LinkGroup::B);
  ASSERT_EQ(chart->stream_type.size(), 2u);
  EXPECT_EQ(pane_at_path(*pane, std::vector<std::uint8_t>{1, 1})->as_leaf()->kind, PaneKind::Ladder);

  // The text writer gives the same value; a copy is deep and compares equal.
  EXPECT_EQ(json::parse(qv::json::write(*pane)), expected);
  Pane copy = *pane;
  EXPECT_EQ(copy, *pane);
  pane_at_path(copy, std::vector<std::uint8_t>{1, 1})->as_leaf()->settings.pane_id = 9;
  EXPECT_NE(copy, *pane);
}

// A leaf made in this run writes a value the reader takes back, every kind; a
// split whose ratio is not finite is written as an even split.
TEST(PaneTreeJson, TreesMadeInMemoryStayReadable) {
  for (int k = 0; k <= static_cast<int>(PaneKind::TradeTicket); ++k) {
    PaneLeaf leaf;
    leaf.kind = static_cast<PaneKind>(k);
    if (leaf.carries_pane_id()) leaf.settings.pane_id = 2;
    const Pane pane = Pane::leaf(std::move(leaf));
    auto back = read_pane(pane_to_value(pane));
    ASSERT_TRUE(back) << k << ": " << back.error().message;
    EXPECT_EQ(*back, pane) << k;
  }
  EXPECT_EQ(pane_to_value(Pane::starter()), json::parse(R"({"Starter": {"link_group": null}})"));
  PaneLeaf ladder;
  ladder.kind = PaneKind::Ladder;
  EXPECT_EQ(pane_to_value(Pane::leaf(ladder))["Ladder"]["settings"],
            json::parse(R"({"pane_id": 0, "tick_multiply": null, "visual_config": null, "selected_basis": null,
                            "presentation": null})"));

  const Pane split = Pane::split(Axis::Horizontal, std::numeric_limits<float>::quiet_NaN(), Pane::starter(),
                                 Pane::starter());
  auto back = read_pane(pane_to_value(split));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->as_split()->ratio, 0.5f);
}

TEST(DashboardJson, LenientKeys) {
  const Pane ladder_pane = *read_text(leaf_text("Ladder", ""));
  struct Case {
    const char* text;
    bool starter;
    std::size_t popout;
    std::size_t parked;
  };
  const Case cases[] = {
      {"{}", true, 0, 0},
      {R"({"pane": "Starter"})", true, 0, 0},
      {R"({"pane": {"starter": {}}})", true, 0, 0},
      {R"({"pane": {"Ladder": {"stream_type": [], "settings": {}}}, "zoom": {"a": [1, 2]}})", false, 0, 0},
      {R"({"pane": {"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Ladder": {"stream_type": [], "settings": {}}},
                              "b": {"OrderBook": {"settings": {}}}}}})",
       true, 0, 0},
      {R"({"popout": {}})", true, 0, 0},
      {R"({"popout": [[{"Starter": {}}, {"width": 1, "height": 2, "pos_x": 3, "pos_y": 4}]]})", true, 1, 0},
      {R"({"popout": [[{"Starter": {}}, {"width": 1, "height": 2, "pos_x": 3, "pos_y": 4}], [{"Starter": {}}]]})",
       true, 0, 0},
      {R"({"parked": [{"Starter": {}}, {"Starter": {}}]})", true, 0, 2},
      {R"({"parked": [{"Starter": {}}, 5]})", true, 0, 0},
      {R"([{"Ladder": {"stream_type": [], "settings": {}}}])", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = qv::json::read<Dashboard>(c.text);
    ASSERT_TRUE(d) << d.error().to_string();
    EXPECT_EQ(d->pane == Pane::starter(), c.starter);
    if (!c.starter) EXPECT_EQ(d->pane, ladder_pane);
    EXPECT_EQ(d->popout.size(), c.popout);
    EXPECT_EQ(d->parked.size(), c.parked);
  }

  std::string deep = R"({"Starter": {}})";
  for (int i = 0; i < 70; ++i) deep = R"({"Split": {"axis": "Vertical", "ratio": 0.5, "b": {"Starter": {}}, "a": )" + deep + "}}";
  for (const std::string& text : {std::string(R"({"pane": {"Starter": {"link_group": "A})"),
                                  std::string(R"({"pane": {"Starter": {}}, "pane": {"Starter": {}}})"),
                                  std::string(R"([{"Starter": {}}, [], [], 1])"),
                                  std::string(R"({"pane": )") + deep + "}"}) {
    EXPECT_FALSE(qv::json::read<Dashboard>(text)) << text.substr(0, 60);
  }
}

}  // namespace
}  // namespace qv::domain
