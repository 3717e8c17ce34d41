#include "domain/pane_tree.hpp"

#include <gtest/gtest.h>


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

  // A new pane gets an id above every id of the tree, also one that stands
  // after it.
  Pane mixed = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::TimeAndSales), leaf(PaneKind::KlineChart, 5));
  next = 1;
  assign_pane_ids(mixed, next);
  EXPECT_EQ(id_at(mixed, {0}), 6u);
  EXPECT_EQ(next, 7u);
}

TEST(PaneTree, CounterSaturates) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  Pane root = leaf(PaneKind::KlineChart, kMax);
  std::uint64_t next = 1;
  assign_pane_ids(root, next);
  EXPECT_EQ(next, kMax);
}

// Panes restored with id 0 (their settings did not read) get ids above every
// id of every tree handed in, whatever the order of the leaves.
TEST(PaneTree, RestoredIdsGoAboveEveryIdInUse) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  auto ids = [](std::vector<Pane>& trees) {
    std::vector<std::uint64_t> out;
    std::vector<Pane*> ptrs;
    for (Pane& t : trees) ptrs.push_back(&t);
    const std::uint64_t next = assign_restored_pane_ids(ptrs);
    for (Pane& t : trees) {
      for (std::vector<std::uint8_t> path : {std::vector<std::uint8_t>{}, {0}, {1}}) {
        const Pane* p = pane_at_path(t, path);
        if (p != nullptr && p->as_leaf() != nullptr) out.push_back(p->as_leaf()->settings.pane_id);
      }
    }
    out.push_back(next);
    return out;
  };
  struct Case {
    const char* what;
    std::vector<Pane> trees;
    std::vector<std::uint64_t> expected;  // leaf ids in tree order, then the next id
  };
  Case cases[] = {
      {"no trees", {}, {1}},
      {"starter panes carry no id", {leaf(PaneKind::Starter)}, {0, 1}},
      {"a fresh leaf before one holding 1",
       {Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart), leaf(PaneKind::Ladder, 1))},
       {2, 1, 3}},
      {"a parked pane holds the largest id",
       {Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::OrderBook), leaf(PaneKind::Ladder, 2)),
        leaf(PaneKind::TimeAndSales, 9), leaf(PaneKind::TradeTicket)},
       {10, 2, 9, 11, 12}},
      {"ids kept as they are", {leaf(PaneKind::KlineChart, 4), leaf(PaneKind::KlineChart, 4)}, {4, 4, 5}},
      {"the largest id in use", {leaf(PaneKind::KlineChart), leaf(PaneKind::Ladder, kMax), leaf(PaneKind::Ladder, 1)},
       {2, kMax, 1, kMax}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(c.trees), c.expected);
  }
}

TEST(PaneTree, PathsLeavingTheSplitsReachNothing) {
  Pane root = Pane::split(Axis::Vertical, 0.5f, leaf(PaneKind::KlineChart, 1), leaf(PaneKind::Ladder, 2));
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{}), &root);
  EXPECT_NE(pane_at_path(root, std::vector<std::uint8_t>{1}), nullptr);
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{2}), nullptr);
  EXPECT_EQ(pane_at_path(root, std::vector<std::uint8_t>{0, 0}), nullptr);
}

}  // namespace
}  // namespace qv::domain
