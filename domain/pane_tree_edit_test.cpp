// Pane tree walkers and edits: paths, ids, translation, split/close/swap/move,
// collapsing, bases, and the layout presets that park and restore panes.
#include <gtest/gtest.h>

#include "domain/pane_paths.hpp"
#include "domain/pane_tree_edit.hpp"

namespace qv::domain {
namespace {

market::Ticker edit_tk(const char* s, market::Exchange e = market::Exchange::BinanceLinear) { return {s, e}; }

Pane edit_leaf(ContentKind kind, std::uint64_t id, const char* symbol = "BTCUSDT",
               market::Exchange ex = market::Exchange::BinanceLinear) {
  Pane p = pane_new_content(kind, edit_tk(symbol, ex), FootprintSettings{});
  if (PaneLeaf* l = p.as_leaf()) l->settings.pane_id = id;
  return p;
}
Pane edit_chart(std::uint64_t id, const char* symbol = "BTCUSDT") { return edit_leaf(ContentKind::CandlestickChart, id, symbol); }
Pane edit_split(Axis axis, Pane a, Pane b) { return Pane::split(axis, 0.5f, std::move(a), std::move(b)); }
std::uint64_t edit_id_at(const Pane& root, PanePath p) { return pane_id_at_path(root, p).value_or(0); }

TEST(PanePaths, LookupsOnStaleAndEmptyTrees) {
  const Pane starter = Pane::starter();
  EXPECT_FALSE(pane_tree_first_chart_path(starter));
  EXPECT_FALSE(pane_tree_first_ticker(starter));
  EXPECT_TRUE(pane_tree_is_empty(starter));
  EXPECT_TRUE(pane_leaf_paths(starter).empty());

  // [ladder | [starter | chart 5]]
  const Pane root = edit_split(Axis::Vertical, edit_leaf(ContentKind::Ladder, 1),
                               edit_split(Axis::Horizontal, Pane::starter(), edit_chart(5, "ETHUSDT")));
  struct Case {
    PanePath path;
    std::optional<ContentKind> kind;
    std::optional<std::uint64_t> id;
  };
  const Case cases[] = {
      {{}, ContentKind::Starter, std::nullopt},  // a split counts as a starter pane
      {{0}, ContentKind::Ladder, 1},
      {{1, 0}, ContentKind::Starter, std::nullopt},
      {{1, 1}, ContentKind::CandlestickChart, 5},
      {{2}, std::nullopt, std::nullopt},        // not a branch
      {{0, 0}, std::nullopt, std::nullopt},     // below a leaf
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pane_tree_kind_at(root, c.path), c.kind) << ::testing::PrintToString(c.path);
    EXPECT_EQ(pane_id_at_path(root, c.path), c.id) << ::testing::PrintToString(c.path);
    EXPECT_EQ(pane_tree_clone_at(root, c.path).has_value(), c.kind.has_value());
  }
  EXPECT_EQ(pane_tree_first_chart_path(root), (PanePath{1, 1}));
  EXPECT_EQ(pane_tree_first_ticker(root), edit_tk("ETHUSDT"));
  // A valid path to a ladder resolves to the first chart instead.
  EXPECT_EQ(pane_tree_resolve_path(root, PanePath{0}), (PanePath{1, 1}));
  EXPECT_EQ(pane_tree_resolve_path(root, PanePath{1, 1}), (PanePath{1, 1}));
  EXPECT_EQ(pane_leaf_paths(root), (std::vector<PanePath>{{0}, {1, 1}}));
  EXPECT_EQ(pane_tree_all_paths(root), (std::vector<PanePath>{{0}, {1, 0}, {1, 1}}));
}

TEST(PanePaths, TimeframesOfKinds) {
  Pane shader = edit_leaf(ContentKind::ShaderHeatmap, 1);
  shader.as_leaf()->stream_type.push_back({market::PersistKline{edit_tk("BTCUSDT"), market::Timeframe::M5}});
  EXPECT_EQ(pane_timeframe(shader), market::Timeframe::MS1000);
  EXPECT_FALSE(pane_has_kline_timeframe(shader));
  EXPECT_EQ(pane_timeframe(edit_chart(1)), market::Timeframe::M15);
  EXPECT_TRUE(pane_has_kline_timeframe(edit_chart(1)));
  EXPECT_FALSE(pane_timeframe(edit_leaf(ContentKind::Ladder, 1)));
}

TEST(PanePaths, LayoutModeTexts) {
  const std::pair<const char*, std::optional<LayoutMode>> cases[] = {
      {"single", LayoutMode::Single},     {"split_h", LayoutMode::SplitH},   {"split_v_axis", LayoutMode::SplitH},
      {"split_v", LayoutMode::SplitV},    {"split_h_axis", LayoutMode::SplitV}, {"grid4", LayoutMode::Grid4},
      {"2x2", LayoutMode::Grid4},         {"grid4_rows", LayoutMode::Grid4Rows}, {"2x2_rows", LayoutMode::Grid4Rows},
      {"Single", std::nullopt},           {" single", std::nullopt},         {"", std::nullopt},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(layout_mode_from_text(text), mode) << text;
}

TEST(PanePaths, NewIdsStayAboveEveryIdInUse) {
  // ids 0, 7, 0 with counter 1: a single pass would hand out 1 and then 8,
  // but a fresh id must never meet a later leaf's or a parked pane's id.
  Pane root = edit_split(Axis::Vertical, edit_chart(0), edit_split(Axis::Vertical, edit_chart(7), edit_chart(0)));
  const Pane parked[] = {edit_chart(12)};
  std::uint64_t next = 1;
  assign_pane_ids(root, parked, next);
  EXPECT_EQ(edit_id_at(root, {0}), 13u);
  EXPECT_EQ(edit_id_at(root, {1, 0}), 7u);
  EXPECT_EQ(edit_id_at(root, {1, 1}), 14u);
  EXPECT_EQ(next, 15u);
  // A counter already above is kept; the starter pane never gets an id.
  Pane lone = edit_split(Axis::Vertical, Pane::starter(), edit_chart(0));
  next = 40;
  assign_pane_ids(lone, {}, next);
  EXPECT_EQ(edit_id_at(lone, {1}), 40u);
  EXPECT_FALSE(pane_id_at_path(lone, PanePath{0}));
  // Saturation at the top of the range.
  Pane top = edit_split(Axis::Vertical, edit_chart(UINT64_MAX), edit_chart(0));
  next = 1;
  assign_pane_ids(top, {}, next);
  EXPECT_EQ(next, UINT64_MAX);
}

TEST(PanePaths, TranslateAcrossEdits) {
  Pane root = edit_split(Axis::Vertical, edit_chart(1), edit_chart(2));
  const auto before = pane_tree_leaf_entries(root);
  pane_tree_close(root, PanePath{0});
  const auto after = pane_tree_leaf_entries(root);
  EXPECT_EQ(pane_path_translate(before, after, PanePath{1}), PanePath{});   // by id
  EXPECT_EQ(pane_path_translate(before, after, PanePath{0}), PanePath{});   // by position
  EXPECT_EQ(pane_path_translate(before, after, std::nullopt), std::nullopt);
  EXPECT_EQ(pane_path_translate(before, after, PanePath{1, 1}), std::nullopt);
  // A former single pane: [0] maps to the first pane after a split.
  const std::vector<PaneEntry> single{{{}, 0}};
  const std::vector<PaneEntry> two{{{0}, 0}, {{1}, 0}};
  EXPECT_EQ(pane_path_translate(single, two, PanePath{0}), PanePath{0});
  EXPECT_EQ(pane_path_translate(single, two, PanePath{}), PanePath{0});
  // Order-book-changes leaves have no entries.
  const Pane obc = edit_split(Axis::Vertical, edit_leaf(ContentKind::OrderBookChanges, 3), edit_chart(4));
  EXPECT_EQ(pane_tree_leaf_entries(obc), (std::vector<PaneEntry>{{{1}, 4}}));
}

TEST(PanePaths, ExchangesAndFootprintRowScaling) {
  const Pane root = edit_split(
      Axis::Vertical, edit_leaf(ContentKind::CandlestickChart, 1, "BTCUSDT", market::Exchange::BybitLinear),
      edit_split(Axis::Vertical, edit_chart(2), edit_leaf(ContentKind::Ladder, 3)));
  EXPECT_EQ(pane_tree_exchanges(root),
            (std::vector<market::Exchange>{market::Exchange::BinanceLinear, market::Exchange::BybitLinear}));

  FootprintSettings first;
  first.row_scaling.ticks_per_row = 11;
  FootprintSettings second;
  second.row_scaling.ticks_per_row = 22;
  Pane fp1 = pane_new_content(ContentKind::FootprintChart, edit_tk("BTCUSDT"), first);
  Pane fp2 = pane_new_content(ContentKind::FootprintChart, edit_tk("BTCUSDT"), second);
  Pane candles = pane_new_content(ContentKind::CandlestickChart, edit_tk("BTCUSDT"), {});
  candles.as_leaf()->stream_type.front() = {market::PersistKline{edit_tk("BTCUSDT"), market::Timeframe::M5}};
  const Pane tree = edit_split(Axis::Vertical, std::move(candles), edit_split(Axis::Vertical, std::move(fp1), std::move(fp2)));
  const auto found = pane_tree_find_stream_ticker(tree, edit_tk("BTCUSDT"), market::Timeframe::M5);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ticks_per_row, 11u);
  EXPECT_FALSE(pane_tree_find_stream_ticker(tree, edit_tk("BTCUSDT"), market::Timeframe::H1));
}

TEST(PaneTreeEdit, SplitCloseReplaceAdd) {
  Pane root = edit_chart(1, "ETHUSDT");
  pane_tree_split(root, PanePath{}, Axis::Vertical, ContentKind::Ladder, false, {});
  ASSERT_TRUE(root.as_split());
  EXPECT_EQ(root.as_split()->axis, Axis::Vertical);
  EXPECT_EQ(edit_id_at(root, {0}), 1u);
  EXPECT_EQ(pane_tree_kind_at(root, PanePath{1}), ContentKind::Ladder);
  EXPECT_EQ(pane_first_ticker(*pane_at_path(root, PanePath{1})), edit_tk("ETHUSDT"));

  pane_tree_split(root, PanePath{9}, Axis::Vertical, ContentKind::Ladder, false, {});  // stale: nothing
  EXPECT_EQ(pane_leaf_paths(root).size(), 2u);

  // X | (Y / Z): closing [1, 0] keeps the root split with X and Z.
  Pane three = edit_split(Axis::Vertical, edit_chart(1), edit_split(Axis::Horizontal, edit_chart(2), edit_chart(3)));
  three.as_split()->ratio = 0.3f;
  Pane closed = three;
  pane_tree_close(closed, PanePath{1, 0});
  EXPECT_EQ(closed.as_split()->ratio, 0.3f);
  EXPECT_EQ(edit_id_at(closed, {1}), 3u);
  closed = three;
  pane_tree_close(closed, PanePath{1});
  EXPECT_EQ(edit_id_at(closed, {}), 1u);
  pane_tree_close(closed, PanePath{});
  EXPECT_EQ(closed, Pane::starter());

  Pane replaced = three;
  pane_tree_replace_at(replaced, PanePath{1}, ContentKind::TradeTicket, {});
  EXPECT_EQ(pane_tree_kind_at(replaced, PanePath{1}), ContentKind::TradeTicket);
  EXPECT_EQ(edit_id_at(replaced, {1}), 0u) << "nothing of the old pane carries over";

  Pane added = three;
  pane_tree_add_content(added, ContentKind::TimeAndSales, {});
  EXPECT_FLOAT_EQ(added.as_split()->ratio, 0.7f);
  EXPECT_EQ(pane_tree_kind_at(added, PanePath{1}), ContentKind::TimeAndSales);
  Pane single = edit_chart(1);
  pane_tree_add_content(single, ContentKind::OrderBook, {});
  EXPECT_EQ(pane_tree_kind_at(single, PanePath{}), ContentKind::OrderBook);
}

TEST(PaneTreeEdit, SwapAndMoveRefusals) {
  const Pane three = edit_split(Axis::Vertical, edit_chart(1), edit_split(Axis::Horizontal, edit_chart(2), edit_chart(3)));
  struct Case {
    PanePath from, to;
    DockSide side;
    bool changed;
  };
  const Case cases[] = {
      {{0}, {0}, DockSide::Swap, false},      {{1}, {1, 0}, DockSide::Swap, false},  // nested
      {{1}, {0}, DockSide::Swap, false},      // a split does not swap
      {{0}, {1, 1}, DockSide::Swap, true},    {{0}, {5}, DockSide::Left, false},
      {{1}, {1, 1}, DockSide::Left, false},   {{0}, {1, 1}, DockSide::Bottom, true},
  };
  for (const Case& c : cases) {
    Pane t = three;
    EXPECT_EQ(pane_tree_move(t, c.from, c.to, c.side), c.changed) << ::testing::PrintToString(c.from);
    if (!c.changed) {
      EXPECT_EQ(t, three);
    }
  }
  Pane swapped = three;
  ASSERT_TRUE(pane_tree_swap(swapped, PanePath{0}, PanePath{1, 1}));
  EXPECT_EQ(edit_id_at(swapped, {0}), 3u);
  EXPECT_EQ(edit_id_at(swapped, {1, 1}), 1u);
}

TEST(PaneTreeEdit, DockSidesPlaceTheMovedPane) {
  const Pane two = edit_split(Axis::Vertical, edit_chart(1), edit_chart(2));
  struct Case {
    DockSide side;
    Axis axis;
    std::uint64_t a, b;
  };
  const Case cases[] = {{DockSide::Left, Axis::Vertical, 1, 2},
                        {DockSide::Right, Axis::Vertical, 2, 1},
                        {DockSide::Top, Axis::Horizontal, 1, 2},
                        {DockSide::Bottom, Axis::Horizontal, 2, 1}};
  for (const Case& c : cases) {
    Pane t = two;
    ASSERT_TRUE(pane_tree_move(t, PanePath{0}, PanePath{1}, c.side));
    ASSERT_TRUE(t.as_split());
    EXPECT_EQ(t.as_split()->axis, c.axis);
    EXPECT_EQ(edit_id_at(t, {0}), c.a);
    EXPECT_EQ(edit_id_at(t, {1}), c.b);
  }
  // Docking onto an order-book-changes pane works; onto a pane without id or
  // a starter pane it is refused.
  Pane obc = edit_split(Axis::Vertical, edit_chart(1), edit_split(Axis::Vertical, edit_chart(4),
                                                                   edit_leaf(ContentKind::OrderBookChanges, 9)));
  ASSERT_TRUE(pane_tree_move(obc, PanePath{0}, PanePath{1, 1}, DockSide::Top));
  EXPECT_EQ(edit_id_at(obc, {1, 0}), 1u);
  EXPECT_EQ(edit_id_at(obc, {1, 1}), 9u);
  Pane no_id = edit_split(Axis::Vertical, edit_chart(1), edit_chart(0));
  EXPECT_FALSE(pane_tree_move(no_id, PanePath{0}, PanePath{1}, DockSide::Left));
}

TEST(PaneTreeEdit, CollapseEmpty) {
  Pane a = edit_split(Axis::Vertical, Pane::starter(), edit_split(Axis::Vertical, Pane::starter(), edit_chart(1)));
  EXPECT_TRUE(pane_tree_collapse_empty(a));
  EXPECT_EQ(a, edit_chart(1));
  Pane b = edit_split(Axis::Vertical, Pane::starter(), Pane::starter());
  EXPECT_TRUE(pane_tree_collapse_empty(b));
  EXPECT_EQ(b, Pane::starter());
  Pane c = edit_split(Axis::Vertical, edit_chart(1), edit_split(Axis::Vertical, Pane::starter(), edit_chart(2)));
  EXPECT_FALSE(pane_tree_collapse_empty(c));
  EXPECT_EQ(c, edit_split(Axis::Vertical, edit_chart(1), edit_chart(2)));
}

TEST(PaneTreeEdit, BasisAndTradeStreams) {
  Pane tape = edit_leaf(ContentKind::TimeAndSales, 1);
  const Pane tape_before = tape;
  pane_set_basis(tape, Basis{TickCount{500}});
  EXPECT_EQ(tape, tape_before);

  Pane candles = edit_chart(1);
  pane_set_basis(candles, Basis{TickCount{500}});
  const PaneLeaf& l = *candles.as_leaf();
  EXPECT_EQ(l.settings.selected_basis, Basis{TickCount{500}});
  EXPECT_EQ(l.settings.last_tick_count, 500);
  EXPECT_EQ(l.settings.last_no_time, Basis{TickCount{500}});
  ASSERT_EQ(l.stream_type.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<market::PersistTrades>(l.stream_type[1].value));
  // Back to time bars: the trades stream goes, the kline entries follow.
  pane_set_basis(candles, Basis{market::Timeframe::H1});
  ASSERT_EQ(candles.as_leaf()->stream_type.size(), 1u);
  EXPECT_EQ(pane_timeframe(candles), market::Timeframe::H1);
}

TEST(PaneTreeEdit, RatioDragsStayInRange) {
  const std::tuple<float, float, float> cases[] = {
      {0.5f, 0.05f, 0.55f}, {0.5f, -0.6f, 0.08f}, {0.9f, 0.2f, 0.92f}, {0.5f, NAN, 0.5f}};
  for (const auto& [ratio, change, want] : cases) EXPECT_FLOAT_EQ(pane_ratio_after_drag(ratio, change), want);
  Pane root = edit_split(Axis::Vertical, edit_chart(1), edit_chart(2));
  EXPECT_TRUE(pane_tree_apply_ratio_change(root, PanePath{}, 0.3f));
  EXPECT_FLOAT_EQ(root.as_split()->ratio, 0.8f);
  EXPECT_FALSE(pane_tree_apply_ratio_change(root, PanePath{0}, 0.1f));
}

TEST(PaneLayout, PresetsParkAndRestorePanes) {
  // One pane with two parked: a grid of the pane, the two parked panes and a
  // default chart of the first pane's ticker.
  Dashboard d;
  d.pane = edit_chart(1, "ETHUSDT");
  d.parked = {edit_leaf(ContentKind::Ladder, 2), edit_leaf(ContentKind::TimeAndSales, 3)};
  dashboard_apply_layout(d, LayoutMode::Grid4);
  EXPECT_TRUE(d.parked.empty());
  EXPECT_EQ(edit_id_at(d.pane, {0, 0}), 1u);
  EXPECT_EQ(edit_id_at(d.pane, {0, 1}), 2u);
  EXPECT_EQ(edit_id_at(d.pane, {1, 0}), 3u);
  EXPECT_EQ(pane_tree_kind_at(d.pane, PanePath{1, 1}), ContentKind::CandlestickChart);
  EXPECT_EQ(pane_first_ticker(*pane_at_path(d.pane, PanePath{1, 1})), edit_tk("ETHUSDT"));

  // Single parks the other three; grid4 brings them back without defaults.
  pane_at_path(d.pane, PanePath{1, 1})->as_leaf()->settings.pane_id = 4;
  const Pane grid = d.pane;
  dashboard_apply_layout(d, LayoutMode::Single);
  EXPECT_EQ(edit_id_at(d.pane, {}), 1u);
  ASSERT_EQ(d.parked.size(), 3u);
  dashboard_apply_layout(d, LayoutMode::Grid4);
  EXPECT_EQ(d.pane, grid);
  EXPECT_TRUE(d.parked.empty());

  // grid4 -> grid4_rows -> grid4 keeps every pane in its quadrant.
  dashboard_apply_layout(d, LayoutMode::Grid4Rows);
  EXPECT_EQ(d.pane.as_split()->axis, Axis::Horizontal);
  EXPECT_EQ(edit_id_at(d.pane, {0, 0}), 1u);  // top left
  EXPECT_EQ(edit_id_at(d.pane, {0, 1}), 3u);  // top right
  EXPECT_EQ(edit_id_at(d.pane, {1, 0}), 2u);  // bottom left
  dashboard_apply_layout(d, LayoutMode::Grid4);
  EXPECT_EQ(d.pane, grid);

  // A parked pane whose id is already placed is a duplicate and goes.
  Dashboard dup;
  dup.pane = edit_chart(1);
  dup.parked = {edit_chart(1), edit_chart(5)};
  dashboard_apply_layout(dup, LayoutMode::SplitH);
  EXPECT_EQ(edit_id_at(dup.pane, {0}), 1u);
  EXPECT_EQ(edit_id_at(dup.pane, {1}), 5u);
  EXPECT_TRUE(dup.parked.empty());
}

TEST(PaneLayout, ShapesByPaneCount) {
  const std::vector<Pane> three{edit_chart(1), edit_chart(2), edit_chart(3)};
  const Pane h = pane_tree_from_layout(LayoutMode::SplitH, three);
  EXPECT_EQ(h.as_split()->axis, Axis::Vertical);
  EXPECT_EQ(edit_id_at(h, {1, 0}), 2u);
  EXPECT_EQ(pane_at_path(h, PanePath{1})->as_split()->axis, Axis::Horizontal);
  const Pane v = pane_tree_from_layout(LayoutMode::SplitV, std::span(three).first(2));
  EXPECT_EQ(v.as_split()->axis, Axis::Horizontal);
  EXPECT_EQ(edit_id_at(v, {1}), 2u);
  EXPECT_EQ(edit_id_at(pane_tree_from_layout(LayoutMode::Single, three), {}), 1u);
  EXPECT_EQ(pane_first_ticker(default_layout_pane({})), default_pane_ticker());
}

}  // namespace
}  // namespace qv::domain
