#include "app/panes/pane_configs.hpp"

#include "testing/panic_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::app {
namespace {

using domain::Axis;
using domain::Pane;
using domain::PaneKind;
using domain::PaneLeaf;

// A stand-in for the chart settings record.
struct FakeSettings {
  std::string made_for;
  int edits = 0;
};

Pane leaf(PaneKind kind, std::uint64_t id = 0) {
  PaneLeaf l;
  l.kind = kind;
  l.settings.pane_id = id;
  return Pane::leaf(std::move(l));
}

struct PaneConfigsTest : ::testing::Test {
  PaneConfigs<FakeSettings> configs;
  int made = 0;
  FakeSettings make(const PaneLeaf& l) {
    ++made;
    return FakeSettings{l.kind == PaneKind::KlineChart ? "kline" : "other", 0};
  }
  FakeSettings& lookup(Pane& root, std::vector<std::uint8_t> path) {
    return configs.pane_config_for(root, path, [&](const PaneLeaf& l) { return make(l); });
  }
};

TEST_F(PaneConfigsTest, OldTreeGetsIdsAndTheFirstCallCreatesTheRecord) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::HeatmapChart),
                          Pane::split(Axis::Horizontal, 0.5f, leaf(PaneKind::KlineChart), leaf(PaneKind::Ladder)));
  FakeSettings& s = lookup(root, {1, 0});
  EXPECT_EQ(s.made_for, "kline");
  EXPECT_EQ(made, 1);
  // Ids 1, 2, 3 left to right; the record sits under the kline pane's id.
  EXPECT_EQ(configs.next_pane_id, 4u);
  EXPECT_TRUE(configs.configs.contains(2));

  // The same path gives the same record, with the changes made through it.
  s.edits = 5;
  FakeSettings& again = lookup(root, {1, 0});
  EXPECT_EQ(&again, &s);
  EXPECT_EQ(again.edits, 5);
  EXPECT_EQ(made, 1);
}

TEST_F(PaneConfigsTest, RecordFollowsThePaneWhenTheTreeIsRearranged) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 7), leaf(PaneKind::HeatmapChart, 3));
  lookup(root, {0}).edits = 1;
  EXPECT_EQ(configs.next_pane_id, 8u);
  // Swapped sides: the kline pane is now the second subtree.
  Pane swapped =
      Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::HeatmapChart, 3), leaf(PaneKind::KlineChart, 7));
  EXPECT_EQ(lookup(swapped, {1}).edits, 1);
  EXPECT_EQ(made, 1);
}

TEST_F(PaneConfigsTest, PathsNotReachingAStablePaneAreProgrammingErrors) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart), leaf(PaneKind::Starter));
  const std::vector<std::vector<std::uint8_t>> bad{{1}, {2}, {0, 0}, {}};
  for (const auto& path : bad) {
    EXPECT_EQ(qv::testing::panic_text([&] { lookup(root, path); }), "pane config requires a stable pane id");
  }
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace qv::app
