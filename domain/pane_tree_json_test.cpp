#include "domain/pane_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {

void PrintTo(const Pane& pane, std::ostream* os) { *os << pane_to_value(pane).dump(); }

namespace {

using nlohmann::json;
using testing::BothCase;
using testing::expect_both;
using testing::read_both_equal;

// The tree from the text, and from the parsed value of the text: both the
// same, or both failing with the same message.
std::expected<Pane, qv::json::ReadError> read_both(const std::string& text) {
  auto from_text = qv::json::read<Pane>(text);
  auto from_value = read_pane(json::parse(text));
  EXPECT_EQ(from_text.has_value(), from_value.has_value()) << text;
  if (from_text && from_value) {
    EXPECT_EQ(*from_text, *from_value) << text;
  } else if (!from_text && !from_value) {
    EXPECT_EQ(from_text.error().message, from_value.error().message) << text;
  }
  return from_value;
}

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

constexpr std::string_view kStarters = R"("a": {"Starter": {}}, "b": {"Starter": {}})";

std::string split_text(std::string_view axis, std::string_view ratio, std::string_view children = kStarters) {
  return fmt::format(R"({{"Split": {{"axis": {}, "ratio": {}, {}}}}})", axis, ratio, children);
}

TEST(PaneTreeJson, TreeShapes) {
  const std::string kAll =
      "one of `Split`, `Starter`, `HeatmapChart`, `ShaderHeatmap`, `KlineChart`, `ComparisonChart`, `TimeAndSales`, "
      "`Ladder`, `OrderBook`, `OrderBookChanges`, `TradeTicket`";
  const BothCase cases[] = {
      {R"({"Starter": {}})", ""},
      {R"({"Starter": {"zoom": {"a": [1, 2]}}})", ""},
      {R"("Starter")", "invalid type: unit variant, expected struct variant"},
      {R"("KlineChart")", "invalid type: unit variant, expected struct variant"},
      {R"("starter")", "unknown variant `starter`, expected " + kAll},
      {R"({"Stater": {}})", "unknown variant `Stater`, expected " + kAll},
      {split_text(R"("Vertical")", "0.5"), ""},
      {split_text(R"({"Horizontal": null})", "1"), ""},
      {split_text(R"("Diagonal")", "0.5"), "unknown variant `Diagonal`, expected `Horizontal` or `Vertical`"},
      {split_text(R"("Vertical")", R"("0.5")"), "invalid type: string \"0.5\", expected f32"},
      {split_text(R"("Vertical")", "1e39"), "invalid value: floating point `1e+39`, expected f32"},
      {split_text(R"("Vertical")", "0.5", R"("a": {"Starter": {}})"), "missing field `b`"},
      // The missing `b` deep inside fails the whole tree.
      {split_text(R"("Vertical")", "0.5",
                  R"("a": {"Starter": {}}, "b": )" + split_text(R"("Vertical")", "0.5", R"("a": {"Starter": {}})")),
       "missing field `b`"},
      {R"({"Starter": {}, "Ladder": {"stream_type": [], "settings": {}}})",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Split": ["Vertical", 0.5, {"Starter": {}}, {"Starter": {}}]})",
       "invalid type: sequence, expected struct variant"},
      {R"({"Starter": null})", "invalid type: null, expected struct variant"},
      {R"({"Starter": []})", "invalid type: sequence, expected struct variant"},
      {"5", "invalid type: integer `5`, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) expect_both<Pane>(c);

  auto split = read_both_equal<Pane>(cases[7].text);
  ASSERT_TRUE(split);
  ASSERT_NE(split->as_split(), nullptr);
  EXPECT_EQ(split->as_split()->axis, Axis::Horizontal);
  EXPECT_EQ(split->as_split()->ratio, 1.0f);
  EXPECT_EQ(*split->as_split()->a, Pane::starter());
  // A ratio once written as null (a value that was not finite) reads as an
  // even split.
  EXPECT_EQ(read_both_equal<Pane>(split_text(R"("Vertical")", "null"))->as_split()->ratio, 0.5f);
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
    const json base = json::parse(leaf_text(row.variant, ""));
    ASSERT_TRUE(read_both(base.dump()));

    for (const json& bad_streams :
         {json(5), json(nullptr), json::parse("[" + good_stream + R"(, {"Kline": {"ticker": "x"}}])"),
          json::parse("[" + good_stream + R"(, {"Candles": {}}])")}) {
      json v = base;
      v[row.variant]["stream_type"] = bad_streams;
      auto pane = read_both(v.dump());
      ASSERT_EQ(pane.has_value(), row.lenient_streams) << bad_streams.dump();
      if (pane) EXPECT_TRUE(pane->as_leaf()->stream_type.empty());
    }
    json good = base;
    good[row.variant]["stream_type"] = json::parse("[" + good_stream + "]");
    ASSERT_EQ(read_both(good.dump())->as_leaf()->stream_type.size(), 1u);

    for (const json& bad_settings :
         {json(5), json(nullptr), json::parse(R"({"pane_id": 7, "tick_multiply": 70000})"),
          json::parse(R"({"pane_id": 7, "selected_basis": "Tick"})"),
          json::parse(R"({"pane_id": 7, "selected_basis": {"Sideways": 1}})"), json::parse(R"({"pane_id": "x"})"),
          json::parse(R"({"pane_id": 7, "visual_config": {"Ladder": {"show_spread": true}}})")}) {
      json v = base;
      v[row.variant]["settings"] = bad_settings;
      auto pane = read_both(v.dump());
      ASSERT_EQ(pane.has_value(), row.lenient_settings) << bad_settings.dump();
      if (pane) EXPECT_EQ(pane->as_leaf()->settings, PaneSettings{}) << "no key of a failed record survives";
    }

    // A present settings value is required even where any value is accepted.
    json missing = base;
    missing[row.variant].erase("settings");
    auto without = read_both(missing.dump());
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error().message, "missing field `settings`");
    // A key of another variant is skipped, and not written back.
    json other = base;
    other[row.variant]["kind_of_thing"] = json::array({1, 2});
    other[row.variant]["layout_of_another"] = json::object();
    auto skipped = read_both(other.dump());
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(pane_to_value(*skipped)[row.variant].contains("kind_of_thing"));
  }
  // Required keys are checked in declaration order.
  EXPECT_EQ(read_both(R"({"Ladder": {"settings": {}}})").error().message, "missing field `stream_type`");
  EXPECT_EQ(read_both(R"({"KlineChart": {}})").error().message, "missing field `layout`");
  EXPECT_EQ(read_both(R"({"KlineChart": {"layout": {"splits": []}}})").error().message, "missing field `kind`");
  EXPECT_EQ(read_both(R"({"HeatmapChart": {"layout": {"splits": []}}})").error().message, "missing field `settings`");
  ASSERT_TRUE(read_both(R"({"TradeTicket": {"settings": {}}})"));
  // `layout` and `kind` are strict.
  EXPECT_EQ(read_both(R"({"KlineChart": {"layout": {"autoscale": null}, "kind": "Candles", "settings": {}}})")
                .error()
                .message,
            "missing field `splits`");
  EXPECT_EQ(read_both(R"({"HeatmapChart": {"layout": {"splits": [0.5, "x"]}, "settings": {}}})").error().message,
            "invalid type: string \"x\", expected f32");
  EXPECT_EQ(read_both(R"({"KlineChart": {"layout": {"splits": []}, "kind": "Bars", "settings": {}}})").error().message,
            "unknown variant `Bars`, expected `Candles` or `Footprint`");
}

TEST(PaneTreeJson, LeafValues) {
  auto link = [](const std::string& members) {
    auto pane = read_both(leaf_text("Starter", members));
    EXPECT_TRUE(pane) << members;
    return pane ? pane->as_leaf()->link_group : std::optional<LinkGroup>(LinkGroup::I);
  };
  EXPECT_EQ(link(""), std::nullopt);
  EXPECT_EQ(link(R"("link_group": "C")"), LinkGroup::C);
  EXPECT_EQ(link(R"("link_group": {"H": null})"), LinkGroup::H);
  EXPECT_EQ(link(R"("link_group": null)"), std::nullopt);
  EXPECT_EQ(link(R"("link_group": 3)"), std::nullopt);
  EXPECT_EQ(link(R"("link_group": "J")"), std::nullopt);
  EXPECT_EQ(link(R"("link_group": {"A": 1})"), std::nullopt);

  // A candle chart without streams; without `stream_type` the list is empty.
  auto kline = read_both(R"({"KlineChart": {"layout": {"splits": []}, "kind": "Candles", "settings": {}}})");
  ASSERT_TRUE(kline);
  EXPECT_EQ(kline->as_leaf()->kind, PaneKind::KlineChart);
  EXPECT_TRUE(kline->as_leaf()->stream_type.empty());
  EXPECT_FALSE(kline->as_leaf()->shows_footprint());
  EXPECT_EQ(kline->as_leaf()->layout, ViewConfig{});

  // The view layout, object and array form.
  const BothCase layouts[] = {
      {R"({"splits": []})", ""},
      {R"([[0.5, 0.25], null])", ""},
      {R"([[0.5]])", "invalid length 1, expected struct ViewConfig with 2 elements"},
      {R"([[0.5], null, 1])", "invalid length 3, expected fewer elements in array"},
      {R"({"splits": ["0.5"]})", "invalid type: string \"0.5\", expected f32"},
      {R"({"splits": {}})", "invalid type: map, expected a sequence"},
      {R"({"splits": [], "autoscale": "FitToVisible", "zoom": 2})", ""},
  };
  for (const auto& c : layouts) expect_both<ViewConfig>(c);
  EXPECT_EQ(*read_both_equal<ViewConfig>(R"([[0.5, 0.25], null])"), (ViewConfig{{0.5f, 0.25f}, std::nullopt}));
  // A split once written as null reads as 0.5; one that is not finite is written so.
  EXPECT_EQ(*read_both_equal<ViewConfig>(R"({"splits": [null, 0.75]})"), (ViewConfig{{0.5f, 0.75f}, std::nullopt}));
  EXPECT_EQ(qv::json::write(ViewConfig{{std::nanf(""), 0.75f}, Autoscale::CenterLatest}),
            R"({"splits":[0.5,0.75],"autoscale":"CenterLatest"})");

  // Lists of the heatmap: one bad element empties the list.
  auto lists = [](const std::string& members) {
    auto pane = read_both(leaf_text("ShaderHeatmap", members));
    EXPECT_TRUE(pane) << members;
    return pane ? std::pair(pane->as_leaf()->studies, pane->as_leaf()->indicators)
                : std::pair(std::vector<HeatmapStudy>{}, std::vector<HeatmapIndicator>{});
  };
  using Indicators = std::vector<HeatmapIndicator>;
  EXPECT_EQ(lists(R"("indicators": ["Volume", "Delta"])").second, Indicators{});
  EXPECT_EQ(lists(R"("indicators": ["Volume", {"Volume": null}, "Volume"])").second,
            (Indicators{HeatmapIndicator::Volume, HeatmapIndicator::Volume, HeatmapIndicator::Volume}));
  EXPECT_EQ(lists(R"("indicators": "Volume")").second, Indicators{});
  EXPECT_EQ(lists(R"("studies": ["VolumeProfile"])").first, std::vector<HeatmapStudy>{});
  EXPECT_EQ(lists(R"("studies": [{"VolumeProfile": "VisibleRange"}, {"VolumeProfile": {"FixedWindow": 30}}])").first,
            (std::vector<HeatmapStudy>{HeatmapStudy{ProfileKind{VisibleRange{}}},
                                       HeatmapStudy{ProfileKind{std::uint64_t{30}}}}));
  EXPECT_EQ(lists(R"("studies": [{"VolumeProfile": {"FixedWindow": -1}}])").first, std::vector<HeatmapStudy>{});

  // The footprint chart kind.
  auto footprint = read_both(
      R"({"KlineChart": {"layout": {"splits": []}, "kind": {"Footprint": {"clusters": "VolumeProfile", "studies": []}}, "settings": {}}})");
  ASSERT_TRUE(footprint) << footprint.error().message;
  EXPECT_TRUE(footprint->as_leaf()->shows_footprint());
}

// Splits nest at most kMaxPaneDepth deep: the reader refuses a deeper tree,
// and the writer writes one that reads back.
TEST(PaneTreeJson, DepthLimitIsTheSameForReaderAndWriter) {
  auto nested = [](int splits) {
    Pane p = Pane::leaf(PaneLeaf{.kind = PaneKind::OrderBook});
    for (int i = 0; i < splits; ++i) p = Pane::split(Axis::Vertical, 0.5f, std::move(p), Pane::starter());
    return p;
  };
  const Pane deepest = nested(kMaxPaneDepth);
  auto back = read_both(qv::json::write(deepest));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, deepest);

  std::string too_deep = R"({"Starter": {}})";
  for (int i = 0; i <= kMaxPaneDepth; ++i) too_deep = split_text(R"("Vertical")", "0.5", R"("b": {"Starter": {}}, "a": )" + too_deep);
  auto refused = read_both(too_deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "recursion limit exceeded");

  // Made in memory, a deeper tree is written with a starter pane at the limit.
  const Pane deeper = nested(kMaxPaneDepth + 3);
  for (auto style : {qv::json::Style::Compact, qv::json::Style::Pretty}) {
    const std::string text = qv::json::write(deeper, style);
    auto read = read_both(text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(qv::json::write(*read, style), text);
    EXPECT_EQ(qv::json::written_length(deeper), qv::json::write(deeper).size());
    const Pane* node = &*read;
    for (int i = 0; i < kMaxPaneDepth; ++i) node = node->as_split()->a.get();
    EXPECT_EQ(*node, Pane::starter());
  }
}

TEST(DashboardJson, LenientKeys) {
  const Pane ladder_pane = *read_both(leaf_text("Ladder", ""));
  struct Case {
    const char* text;
    bool starter;
    std::size_t popout;
    std::size_t parked;
  };
  const Case cases[] = {
      {"{}", true, 0, 0},
      {"[]", true, 0, 0},
      {R"({"pane": "Starter"})", true, 0, 0},
      {R"({"pane": 42})", true, 0, 0},
      {R"({"pane": {"starter": {}}})", true, 0, 0},
      {R"({"pane": {"Ladder": {"stream_type": [], "settings": {}}}, "zoom": {"a": [1, 2]}})", false, 0, 0},
      // A strict failure in one leaf turns the whole tree into a starter pane.
      {R"({"pane": {"Split": {"axis": "Vertical", "ratio": 0.5, "a": {"Ladder": {"stream_type": [], "settings": {}}},
                              "b": {"OrderBook": {"settings": {}}}}}})",
       true, 0, 0},
      {R"({"pane": {"TimeAndSales": {"stream_type": [], "settings": {"selected_basis": {"Sideways": 1}}}}})", true, 0,
       0},
      {R"({"popout": {}})", true, 0, 0},
      {R"({"popout": [[{"Starter": {}}, {"width": 1, "height": 2, "pos_x": 3, "pos_y": 4}]]})", true, 1, 0},
      {R"({"popout": [[{"Starter": {}}, [1, 2, 3, 4]], [{"Starter": {}}]]})", true, 0, 0},
      {R"({"popout": [[{"Starter": {}}, [1, 2, 3]]]})", true, 0, 0},
      {R"({"parked": [{"Starter": {}}, {"Starter": {}}]})", true, 0, 2},
      {R"({"parked": [{"Starter": {}}, 5]})", true, 0, 0},
      {R"([{"Ladder": {"stream_type": [], "settings": {}}}])", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = read_both_equal<Dashboard>(c.text);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pane == Pane::starter(), c.starter);
    if (!c.starter) EXPECT_EQ(d->pane, ladder_pane);
    EXPECT_EQ(d->popout.size(), c.popout);
    EXPECT_EQ(d->parked.size(), c.parked);
  }
  // Keys the dashboard does not have are not written back.
  EXPECT_EQ(qv::json::write(*qv::json::read<Dashboard>(cases[5].text)),
            R"({"pane":{"Ladder":{"stream_type":[],"settings":{"pane_id":0,"tick_multiply":null,"visual_config":null,)"
            R"("selected_basis":null,"presentation":null},"link_group":null}},"popout":[],"parked":[]})");

  // Malformed text, a repeated key and surplus elements are not tolerated.
  std::string deep = R"({"Starter": {}})";
  for (int i = 0; i < 70; ++i) deep = split_text(R"("Vertical")", "0.5", R"("b": {"Starter": {}}, "a": )" + deep);
  for (const std::string& text : {std::string(R"({"pane": {"Starter": {"link_group": "A})"),
                                  std::string(R"({"pane": {"Starter": {}}, "pane": {"Starter": {}}})"),
                                  std::string(R"([{"Starter": {}}, [], [], 1])"),
                                  std::string(R"({"pane": )") + deep + "}"}) {
    EXPECT_FALSE(qv::json::read<Dashboard>(text)) << text.substr(0, 60);
  }
}

}  // namespace
}  // namespace qv::domain
