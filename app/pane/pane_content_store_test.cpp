// The pane content store: bodies built once per path and kind, fed saved
// state only when built, following their panes through swaps, edits and
// layout changes; titles and labels; the factory's table; tree edits applied
// through the main view's handling.
#include "app/pane/pane_content_store.hpp"

#include <gtest/gtest.h>

#include "app/pane/pane_edit.hpp"
#include "domain/pane_tree_edit.hpp"
#include "renderer/pane/placeholder_pane.hpp"

namespace qv::app {
namespace {

using domain::ContentKind;

renderer::PlaceholderPane& as_placeholder(renderer::PaneContent& body) {
  return dynamic_cast<renderer::PlaceholderPane&>(body);
}

renderer::PaneContent& store_ensure(PaneContentStore& s, const PanePath& p, ContentKind k,
                                    const nlohmann::json* drawings = nullptr, const nlohmann::json* settings = nullptr,
                                    const nlohmann::json* ladder = nullptr) {
  return s.ensure(p, k, "BTCUSDT", "M15", drawings, settings, ladder);
}

TEST(PaneKinds, FactoryRowsAndStarterBodies) {
  for (std::size_t i = 0; i < domain::kContentKindCount; ++i) {
    const auto kind = static_cast<ContentKind>(i);
    auto body = make_pane_content(kind, "");
    ASSERT_NE(body, nullptr) << to_string(kind);
    EXPECT_EQ(as_placeholder(*body).title(), "") << "an empty title is accepted";
  }
  // A starter pane gets a footprint chart body.
  EXPECT_EQ(as_placeholder(*make_pane_content(ContentKind::Starter, "x")).kind(), ContentKind::FootprintChart);
  EXPECT_EQ(pane_kind_row(ContentKind::Ladder).label, "DOM 梯子");
  EXPECT_EQ(pane_catalogue().size(), 7u);
  EXPECT_EQ(pane_catalogue().front(), ContentKind::CandlestickChart);
}

TEST(PaneContentStore, EnsureBuildsOnceAndFeedsOnlyNewBodies) {
  PaneContentStore store;
  const nlohmann::json drawings = {{"items", nlohmann::json::array({{{"id", 1}}})}, {"next_id", 2}};
  const nlohmann::json settings = {{"kind", "tape"}};
  renderer::PaneContent& first = store_ensure(store, {0}, ContentKind::FootprintChart, &drawings);
  EXPECT_TRUE(first.has_drawings());
  EXPECT_FALSE(store.by_path.at({0}).needs_pane_state);
  // The same kind again: the same body, no saved state applied.
  first.clear_drawings();
  renderer::PaneContent& again = store_ensure(store, {0}, ContentKind::FootprintChart, &drawings);
  EXPECT_EQ(&again, &first);
  EXPECT_FALSE(again.has_drawings());
  // Another kind: a new body fed the saved state.
  renderer::PaneContent& tape = store_ensure(store, {0}, ContentKind::TimeAndSales, &drawings, &settings);
  EXPECT_EQ(as_placeholder(tape).kind(), ContentKind::TimeAndSales);
  EXPECT_TRUE(tape.has_drawings());
  EXPECT_EQ(store.settings_json({0}), (nlohmann::json{{"kind", "tape"}}));
  // Built without anything saved: waits for the pane's state.
  store_ensure(store, {1}, ContentKind::CandlestickChart);
  EXPECT_TRUE(store.by_path.at({1}).needs_pane_state);
  EXPECT_EQ(store.settings_json({1}), std::nullopt) << "a chart body has no kind settings";
}

TEST(PaneContentStore, RememberedLadderSettings) {
  const nlohmann::json remembered = {{"kind", "ladder"}, {"order_qty", 5.0}};
  const nlohmann::json saved = {{"kind", "ladder"}, {"order_qty", 2.0}};
  struct Case {
    const nlohmann::json* saved;
    double qty;
  };
  for (const Case c : {Case{nullptr, 0.001}, Case{&saved, 2.0}}) {
    PaneContentStore store;
    auto& body = store_ensure(store, {}, ContentKind::Ladder, nullptr, c.saved, &remembered);
    const auto s = body.settings_snapshot();
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(std::get<renderer::LadderPaneSettings>(*s).order_qty, c.qty);
  }
}

TEST(PaneContentStore, BodiesFollowTheirPanes) {
  PaneContentStore store;
  auto* a = &store_ensure(store, {0}, ContentKind::Ladder);
  auto* b = &store_ensure(store, {1}, ContentKind::OrderBook);
  // Swap when only one side has a body.
  store.swap({0}, {5});
  EXPECT_FALSE(store.by_path.contains({0}));
  EXPECT_EQ(store.by_path.at({5}).body.get(), a);
  store.swap({5}, {0});

  // Two panes exchange paths: both bodies move, none is lost.
  const std::vector<domain::PaneEntry> before{{{0}, 7}, {{1}, 8}};
  const std::vector<domain::PaneEntry> after{{{0}, 8}, {{1}, 7}};
  store.rekey(before, after);
  EXPECT_EQ(store.by_path.at({0}).body.get(), b);
  EXPECT_EQ(store.by_path.at({1}).body.get(), a);

  // Layout change parks id 8 (at [0]) and later brings it back to [1].
  const domain::Pane parked_pane = [] {
    domain::Pane p = domain::default_chart_pane(domain::default_pane_ticker());
    p.as_leaf()->settings.pane_id = 8;
    return p;
  }();
  const std::vector<domain::PaneEntry> single{{{}, 7}};
  const std::vector<domain::PaneEntry> grid{{{0}, 7}, {{1}, 8}};
  store.apply_layout_change(after, single, std::span(&parked_pane, 1));
  EXPECT_EQ(store.parked.at(8).body.get(), b);
  EXPECT_EQ(store.by_path.at({}).body.get(), a);
  store_ensure(store, {1}, ContentKind::TradeTicket);
  store.apply_layout_change(single, grid, {});
  EXPECT_TRUE(store.parked.empty());
  EXPECT_EQ(store.by_path.at({1}).body.get(), b) << "the parked body replaces the one at its new path";
  EXPECT_EQ(store.by_path.at({0}).body.get(), a);

  // retain_tree keeps a path that now names a split, drops vanished ones.
  store_ensure(store, {1, 1}, ContentKind::Ladder);
  store.retain_tree(domain::Pane::split(domain::Axis::Vertical, 0.5f, domain::Pane::starter(), domain::Pane::starter()));
  EXPECT_TRUE(store.by_path.contains({0}));
  EXPECT_TRUE(store.by_path.contains({1}));
  EXPECT_FALSE(store.by_path.contains({1, 1}));
}

TEST(PaneContentStore, TitlesAndLabels) {
  std::vector<std::pair<PanePath, std::string>> labels;
  pane_tree_labels(domain::Pane::starter(), labels);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].second, "— · 空窗格");
  const domain::Pane ticket = domain::pane_new_content(ContentKind::TradeTicket, domain::default_pane_ticker(), {});
  EXPECT_EQ(pane_title(ticket), "交易");
  labels.clear();
  pane_tree_labels(domain::Pane::split(domain::Axis::Vertical, 0.5f, domain::default_chart_pane(domain::default_pane_ticker()),
                                       ticket),
                   labels);
  EXPECT_EQ(labels[0].second, "BTCUSDT · K线");
  EXPECT_EQ(labels[1].first, PanePath{1});
}

TEST(PaneEdit, ActionsKeepBodiesIdsAndFocusInStep) {
  domain::Dashboard dashboard;
  dashboard.pane = domain::default_chart_pane(domain::default_pane_ticker());
  PaneContentStore store;
  std::optional<PanePath> focused = PanePath{};
  std::uint64_t next_id = 1;
  domain::dashboard_assign_pane_ids(dashboard, next_id);
  auto* chart = &store_ensure(store, {}, ContentKind::CandlestickChart);

  // Splitting with the new pane first moves the chart to [1]: its body and the focus follow.
  EXPECT_TRUE(apply_pane_action(dashboard, store, focused, next_id,
                                renderer::SplitPane{{}, domain::Axis::Vertical, true, ContentKind::Ladder}, {}));
  EXPECT_EQ(store.by_path.at({1}).body.get(), chart);
  EXPECT_EQ(focused, PanePath{1});
  EXPECT_EQ(domain::pane_id_at_path(dashboard.pane, PanePath{0}), 2u) << "the new pane gets a fresh id";

  // Single keeps the first pane (the ladder) and parks the chart; grid4
  // brings the chart back with its body.
  auto* ladder = &store_ensure(store, {0}, ContentKind::Ladder);
  EXPECT_TRUE(apply_pane_action(dashboard, store, focused, next_id, renderer::ApplyLayout{domain::LayoutMode::Single}, {}));
  EXPECT_EQ(dashboard.parked.size(), 1u);
  EXPECT_EQ(store.parked.at(1).body.get(), chart);
  EXPECT_EQ(store.by_path.at({}).body.get(), ladder);
  EXPECT_EQ(focused, std::nullopt) << "the focused pane was parked";
  EXPECT_TRUE(apply_pane_action(dashboard, store, focused, next_id, renderer::ApplyLayout{domain::LayoutMode::Grid4}, {}));
  EXPECT_TRUE(dashboard.parked.empty());
  EXPECT_EQ(store.by_path.at({0, 0}).body.get(), ladder);
  EXPECT_EQ(store.by_path.at({0, 1}).body.get(), chart);

  // A stale path changes nothing; focus moves only to a pane that exists.
  EXPECT_FALSE(apply_pane_action(dashboard, store, focused, next_id, renderer::ClosePane{{7}}, {}));
  EXPECT_FALSE(apply_pane_action(dashboard, store, focused, next_id, renderer::FocusPane{{1, 1}}, {}));
  EXPECT_EQ(focused, (PanePath{1, 1}));
  EXPECT_FALSE(apply_pane_action(dashboard, store, focused, next_id, renderer::FocusPane{{3, 3}}, {}));
  EXPECT_EQ(focused, (PanePath{1, 1}));

  // Swapping moves both bodies.
  EXPECT_TRUE(apply_pane_action(dashboard, store, focused, next_id, renderer::SwapPanes{{0, 0}, {0, 1}}, {}));
  EXPECT_EQ(store.by_path.at({0, 0}).body.get(), chart);
  EXPECT_EQ(store.by_path.at({0, 1}).body.get(), ladder);
}

}  // namespace
}  // namespace qv::app
