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

}  // namespace
}  // namespace qv::domain
