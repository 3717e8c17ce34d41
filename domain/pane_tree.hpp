// The saved pane tree of a workspace window, in memory: two-way splits over
// leaves, each leaf one pane content. Every leaf but the starter pane carries
// its per-pane settings with the stable pane id (0 = not yet assigned) and
// the live streams it subscribes to.
//
// This holds what the application's bookkeeping reads of the tree (leaf kind,
// streams, pane id); the other leaf fields and the JSON form join it with the
// workspace records.
#pragma once

#include "market/persist_stream.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace qv::domain {

// The leaf variants, in declaration order.
enum class PaneKind : std::uint8_t {
  Starter,
  HeatmapChart,
  ShaderHeatmap,
  KlineChart,
  ComparisonChart,
  TimeAndSales,
  Ladder,
  OrderBook,
  OrderBookChanges,
  TradeTicket,
};

enum class Axis : std::uint8_t { Horizontal, Vertical };

struct PaneSettings {
  std::uint64_t pane_id = 0;
  friend bool operator==(const PaneSettings&, const PaneSettings&) = default;
};

struct PaneLeaf {
  PaneKind kind = PaneKind::Starter;
  std::vector<market::PersistStreamKind> stream_type;  // empty for Starter
  PaneSettings settings;                               // unused for Starter

  // Every kind but the starter pane carries settings, a stable id among them,
  // and a stream list.
  bool carries_pane_id() const noexcept { return kind != PaneKind::Starter; }
};

struct Pane;

struct PaneSplit {
  Axis axis = Axis::Vertical;
  float ratio = 0.5f;
  std::unique_ptr<Pane> a;  // first subtree
  std::unique_ptr<Pane> b;  // second subtree
};

struct Pane {
  std::variant<PaneLeaf, PaneSplit> node;

  static Pane leaf(PaneLeaf leaf) { return Pane{std::move(leaf)}; }
  static Pane split(Axis axis, float ratio, Pane a, Pane b);

  PaneLeaf* as_leaf() noexcept { return std::get_if<PaneLeaf>(&node); }
  const PaneLeaf* as_leaf() const noexcept { return std::get_if<PaneLeaf>(&node); }
  PaneSplit* as_split() noexcept { return std::get_if<PaneSplit>(&node); }
  const PaneSplit* as_split() const noexcept { return std::get_if<PaneSplit>(&node); }
};

// Walks the tree, first subtree before second: a leaf that carries an id and
// has one raises the counter to at least that id + 1; one without an id gets
// the counter's value and the counter moves on. Both saturate.
void assign_pane_ids(Pane& root, std::uint64_t& next_pane_id);

// The node reached from the root by the choices of `path` (0 first subtree,
// 1 second); nullptr when the path passes a leaf or holds another value.
Pane* pane_at_path(Pane& root, std::span<const std::uint8_t> path);
const Pane* pane_at_path(const Pane& root, std::span<const std::uint8_t> path);

}  // namespace qv::domain
