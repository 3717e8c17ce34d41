// The pane tree's written texts, byte for byte, and mutated texts.
#include "domain/pane_tree.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

market::Ticker ticker(std::string_view text) { return market::ExchangeTicker::from_text(text)->ticker; }

ChartPresentation line_chart_with_volume() {
  ChartPresentation p;
  p.mode = ChartPresentationMode::Line;
  p.show_volume = true;
  return p;
}

PaneLeaf leaf_of(PaneKind kind, std::uint64_t id, std::vector<market::PersistStreamKind> streams = {}) {
  PaneLeaf l;
  l.kind = kind;
  l.settings.pane_id = id;
  l.stream_type = std::move(streams);
  return l;
}

market::PersistStreamKind kline_stream(std::string_view t, market::Timeframe tf) {
  return {market::PersistKline{ticker(t), tf}};
}
market::PersistStreamKind trades_stream(std::string_view t) { return {market::PersistTrades{ticker(t)}}; }
market::PersistStreamKind depth_stream(std::string_view t) {
  return {market::PersistDepth{ticker(t), market::StreamTicksize::client(), market::PushFrequency::server_default()}};
}

// Every variant of the tree, every stream kind, the settings with every
// optional field, each visual configuration where its pane kind keeps it.
Pane every_variant_tree() {
  PaneLeaf starter;
  starter.link_group = LinkGroup::A;

  PaneLeaf heatmap = leaf_of(
      PaneKind::HeatmapChart, 1,
      {{market::PersistDepthAndTrades{market::PersistDepth{ticker("BinanceLinear:BTCUSDT"),
                                                           market::StreamTicksize::server_side({10}),
                                                           market::PushFrequency::custom(market::Timeframe::MS100)}}}});
  heatmap.layout = ViewConfig{{0.75f, 0.5f}, Autoscale::FitToVisible};
  heatmap.studies = {HeatmapStudy{ProfileKind{std::uint64_t{30}}}, HeatmapStudy{ProfileKind{VisibleRange{}}}};
  heatmap.indicators = {HeatmapIndicator::Volume};
  heatmap.settings.visual_config = VisualConfig{heatmap::Config{1.5f, 250, -2, CoalesceKind{coalesce::Average{2}}}};
  heatmap.link_group = LinkGroup::B;

  PaneLeaf shader = leaf_of(PaneKind::ShaderHeatmap, 2, {depth_stream("BybitLinear:ETHUSDT")});
  shader.indicators = {HeatmapIndicator::Volume, HeatmapIndicator::Volume};

  PaneLeaf kline = leaf_of(PaneKind::KlineChart, 3,
                           {kline_stream("BinanceLinear:BTCUSDT", market::Timeframe::M5),
                            trades_stream("BinanceLinear:BTCUSDT")});
  kline.layout = ViewConfig{{}, Autoscale::CenterLatest};
  kline.chart_kind = FootprintKind{};
  kline.settings = PaneSettings{.pane_id = 3,
                                .tick_multiply = market::TickMultiplier{5},
                                .visual_config = VisualConfig{kline::Config{true, false}},
                                .selected_basis = Basis{TickCount{500}},
                                .last_tick_count = 500,
                                .last_volume_size = -5,
                                .last_range_size = 10,
                                .last_renko_size = 4,
                                .last_trend_reversal_size = TrendReversalSize{3, 6},
                                .last_no_time = Basis{TrendReversalSize{3, 6}},
                                .no_time_lookback_days = 2,
                                .presentation = line_chart_with_volume()};
  kline.link_group = LinkGroup::C;

  PaneLeaf comparison = leaf_of(PaneKind::ComparisonChart, 4,
                                {kline_stream("BinanceLinear:BTCUSDT", market::Timeframe::H8),
                                 kline_stream("BybitLinear:ETHUSDT", market::Timeframe::H8)});
  comparison.settings.visual_config = VisualConfig{comparison::Config{
      {{ticker("BinanceLinear:BTCUSDT"), Color{1, 0.5f, 0, 1}}}, {{ticker("BybitLinear:ETHUSDT"), "以太坊"}}}};
  comparison.settings.selected_basis = Basis{market::Timeframe::H8};

  PaneLeaf tape = leaf_of(PaneKind::TimeAndSales, 5, {trades_stream("BinanceLinear:BTCUSDT")});
  tape.settings.visual_config =
      VisualConfig{time_and_sales::Config{0.5f, {30, 0}, StackedBar{stacked_bar::Full{StackedBarRatio::Volume}}}};
  tape.link_group = LinkGroup::I;

  PaneLeaf ladder = leaf_of(PaneKind::Ladder, 6, {depth_stream("BinanceLinear:BTCUSDT")});
  ladder.settings.visual_config = VisualConfig{ladder::Config{true, true, {120, 0}}};
  ladder.settings.selected_basis = Basis{VolumeSize{-7}};

  PaneLeaf book = leaf_of(PaneKind::OrderBook, 7, {depth_stream("BinanceLinear:BTCUSDT")});
  book.settings.selected_basis = Basis{RangeSize{12}};
  PaneLeaf changes = leaf_of(PaneKind::OrderBookChanges, 8, {depth_stream("BinanceLinear:BTCUSDT")});
  changes.settings.selected_basis = Basis{RenkoSize{4}};
  PaneLeaf ticket = leaf_of(PaneKind::TradeTicket, 9);

  auto split = [](Axis axis, float ratio, PaneLeaf a, PaneLeaf b) {
    return Pane::split(axis, ratio, Pane::leaf(std::move(a)), Pane::leaf(std::move(b)));
  };
  return Pane::split(
      Axis::Vertical, 0.25f, split(Axis::Horizontal, 0.5f, starter, heatmap),
      Pane::split(Axis::Horizontal, 0.6f, split(Axis::Vertical, 0.5f, shader, kline),
                  Pane::split(Axis::Vertical, 0.5f, split(Axis::Horizontal, 0.3f, comparison, tape),
                              Pane::split(Axis::Horizontal, 0.5f, split(Axis::Vertical, 0.5f, ladder, book),
                                          split(Axis::Vertical, 0.5f, changes, ticket)))));
}

TEST(PaneTreeGolden, EveryVariant) {
  qv::testing::expect_golden(every_variant_tree(), "domain/testdata/pane_tree_every_variant");
  qv::testing::expect_golden(Pane::starter(), "domain/testdata/pane_tree_starter");
  Dashboard dashboard{every_variant_tree(), {{Pane::starter(), market::Window{800, 600, 10.5f, -20}}},
                      {Pane::leaf(leaf_of(PaneKind::TradeTicket, 11))}};
  qv::testing::expect_golden(dashboard, "domain/testdata/dashboard_full");
}

TEST(PaneTreeGolden, MutatedTextsNeverBreakTheReader) {
  const std::string tree =
      qv::testing::file_text(qv::testing::source_path("domain/testdata/pane_tree_every_variant.pretty.json"));
  qv::testing::expect_mutations_safe<Pane>(tree, 11, 2000);
  const std::string dashboard =
      qv::testing::file_text(qv::testing::source_path("domain/testdata/dashboard_full.compact.json"));
  qv::testing::expect_mutations_safe<Dashboard>(dashboard, 12, 1000);
}

// Random trees of the pieces above: the counting writer gives the compact
// length, and what is written reads back equal.
TEST(PaneTreeGolden, CountedLengthIsTheCompactLength) {
  std::mt19937 rng(3);
  std::vector<Pane> leaves;
  const Pane full = every_variant_tree();
  std::vector<const Pane*> stack{&full};
  while (!stack.empty()) {
    const Pane* p = stack.back();
    stack.pop_back();
    if (const PaneSplit* s = p->as_split()) {
      stack.push_back(s->a.get());
      stack.push_back(s->b.get());
    } else {
      leaves.push_back(*p);
    }
  }
  for (int i = 0; i < 100; ++i) {
    Pane tree = leaves[rng() % leaves.size()];
    const int splits = static_cast<int>(rng() % 12);
    for (int k = 0; k < splits; ++k) {
      Pane other = leaves[rng() % leaves.size()];
      const float ratio = static_cast<float>(rng() % 1000) / 999.0f;
      tree = rng() % 2 ? Pane::split(Axis::Vertical, ratio, std::move(tree), std::move(other))
                       : Pane::split(Axis::Horizontal, ratio, std::move(other), std::move(tree));
    }
    const std::string compact = qv::json::write(tree);
    EXPECT_EQ(qv::json::written_length(tree), compact.size());
    auto back = qv::json::read<Pane>(qv::json::write(tree, qv::json::Style::Pretty));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, tree);
  }
}

}  // namespace
}  // namespace qv::domain
