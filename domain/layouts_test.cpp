#include "domain/layouts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json/record_table.hpp"
#include "base/json/value.hpp"

namespace qv::domain {
namespace {

// The saved state's key around the layouts.
struct LayoutsHolder {
  Layouts layout_manager;
};

}  // namespace
}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::LayoutsHolder> {
  using T = qv::domain::LayoutsHolder;
  static constexpr std::string_view name = "LayoutsHolder";
  static constexpr auto fields = std::make_tuple(required("layout_manager", &T::layout_manager));
};
QV_JSON_RECORD(::qv::domain::LayoutsHolder);

namespace qv::domain {
namespace {

const Pane& ladder_pane() {
  static const Pane pane = [] {
    PaneLeaf leaf;
    leaf.kind = PaneKind::Ladder;
    leaf.settings.pane_id = 7;
    return Pane::leaf(std::move(leaf));
  }();
  return pane;
}

TEST(LayoutsJson, ReadingRules) {
  struct Case {
    const char* text;
    const char* error;        // nullptr: reads
    std::size_t layouts = 0;  // when it reads
    const char* active = nullptr;
  };
  const Case cases[] = {
      {R"({"layouts": []})", nullptr},
      {R"({"layouts": [], "active_layout": null})", nullptr},
      {R"({"layouts": [], "active_layout": "Main", "zoom": {"a": [1, 2]}})", nullptr, 0, "Main"},
      {R"([[], "Main"])", nullptr, 0, "Main"},
      {R"({"layouts": [{"name": "A", "dashboard": {}}, {"name": "A", "dashboard": {"pane": "Starter"}}]})", nullptr, 2},
      {R"({"layouts": [["B", [{"Starter": {}}]]], "active_layout": "elsewhere"})", nullptr, 1, "elsewhere"},
      {R"({"active_layout": "Main"})", "missing field `layouts`"},
      {R"({"layouts": null})", "invalid type: null, expected a sequence"},
      {R"({"layouts": [], "active_layout": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"layouts": [], "layouts": []})", "duplicate field `layouts`"},
      {R"([[]])", "invalid length 1, expected struct Layouts with 2 elements"},
      {R"([[], null, 1])", "invalid length 3, expected fewer elements in array"},
      // One bad layout fails the whole list.
      {R"({"layouts": [{"name": "A", "dashboard": {}}, {"name": "B"}]})", "missing field `dashboard`"},
      {R"({"layouts": [{"dashboard": {}}]})", "missing field `name`"},
      {R"({"layouts": [{"name": 1, "dashboard": {}}]})", "invalid type: integer `1`, expected a string"},
      {R"({"layouts": [{"name": "A", "dashboard": null}]})", "invalid type: null, expected struct Dashboard"},
      {R"({"layouts": [{"name": "A", "name": "A", "dashboard": {}}]})", "duplicate field `name`"},
      {R"({"layouts": [["A"]]})", "invalid length 1, expected struct Layout with 2 elements"},
      {R"({"layouts": [["A", {}, 1]]})", "invalid length 3, expected fewer elements in array"},
      // The dashboard forgives its contents, never malformed text.
      {R"({"layouts": [{"name": "A", "dashboard": {"pane": {"Starter": {]}}}]})", "key must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto layouts = json::read<Layouts>(c.text);
    if (c.error != nullptr) {
      ASSERT_FALSE(layouts);
      EXPECT_NE(layouts.error().message.find(c.error), std::string::npos) << layouts.error().message;
      continue;
    }
    ASSERT_TRUE(layouts) << layouts.error().to_string();
    EXPECT_EQ(layouts->layouts.size(), c.layouts);
    EXPECT_EQ(layouts->active_layout, c.active ? std::optional<std::string>(c.active) : std::nullopt);
    for (const Layout& layout : layouts->layouts) EXPECT_EQ(layout.dashboard, Dashboard{});
    // The same from the parsed value.
    auto from_value = json::read_value<Layouts>(nlohmann::json::parse(c.text));
    ASSERT_TRUE(from_value) << from_value.error().to_string();
    EXPECT_EQ(*from_value, *layouts);
  }
}

TEST(LayoutsJson, WrittenFormReadsBack) {
  EXPECT_EQ(json::write(Layouts{}), R"({"layouts":[],"active_layout":null})");
  EXPECT_EQ(json::write(Layouts{}, json::Style::Pretty), "{\n  \"layouts\": [],\n  \"active_layout\": null\n}");

  Layouts saved;
  Dashboard board;
  board.pane = Pane::split(Axis::Horizontal, 0.25f, ladder_pane(), Pane::starter());
  board.popout.emplace_back(ladder_pane(), market::Window{800.0f, 600.0f, -20.5f, 40.0f});
  board.parked.push_back(ladder_pane());
  saved.layouts.push_back({"盯盘 \"1\"", board});
  saved.layouts.push_back({"", Dashboard{}});
  saved.active_layout = "盯盘 \"1\"";
  for (auto style : {json::Style::Compact, json::Style::Pretty}) {
    const std::string text = json::write(saved, style);
    auto back = json::read<Layouts>(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, saved);
    EXPECT_EQ(json::write(*back, style), text);
  }
  const std::string compact = json::write(saved);
  EXPECT_EQ(json::written_length(saved), compact.size());
  EXPECT_NE(compact.find(R"({"name":"盯盘 \"1\"","dashboard":{"pane":{"Split")"), std::string::npos) << compact;
}

// The deepest pane tree the writer writes, holding a chart with a full
// presentation, sits in a popped-out pair of a layout: the whole saved value
// stays inside the reader's nesting limit and reads back.
TEST(LayoutsJson, DeepestTreeReadsBackWhereverItSits) {
  PaneLeaf chart;
  chart.kind = PaneKind::KlineChart;
  chart.settings.pane_id = 1;
  chart.settings.presentation = ChartPresentation{};
  chart.settings.presentation->subplots.emplace_back();
  Pane tree = Pane::leaf(chart);
  for (int i = 0; i < kMaxPaneDepth; ++i) tree = Pane::split(Axis::Vertical, 0.5f, Pane::starter(), std::move(tree));
  Layouts saved;
  Dashboard board;
  board.pane = tree;
  board.popout.emplace_back(tree, market::Window{1.0f, 1.0f, 0.0f, 0.0f});
  board.parked.push_back(tree);
  saved.layouts.push_back({"deep", board});
  // Nested once more, as the saved state holds it, and read from the text.
  const std::string text = R"({"layout_manager": )" + json::write(saved, json::Style::Pretty) + "}";
  auto back = json::read<LayoutsHolder>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->layout_manager, saved);
  EXPECT_EQ(back->layout_manager.layouts[0].dashboard.popout[0].first, tree) << "the tree fell back to the starter pane";
}

}  // namespace
}  // namespace qv::domain
