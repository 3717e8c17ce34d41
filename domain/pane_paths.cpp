#include "domain/pane_paths.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace qv::domain {
namespace {

const market::PersistKline* first_timed_kline(const PaneLeaf& leaf) {
  for (const auto& entry : leaf.stream_type) {
    if (const auto* k = std::get_if<market::PersistKline>(&entry.value)) return k;
  }
  return nullptr;
}

// Depth first, first subtree first; a match yields the empty path.
template <class Match>
std::optional<PanePath> first_path(const Pane& node, Match&& match) {
  if (const PaneLeaf* leaf = node.as_leaf()) {
    if (match(*leaf)) return PanePath{};
    return std::nullopt;
  }
  const PaneSplit& split = *node.as_split();
  for (std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
    const Pane* child = side == 0 ? split.a.get() : split.b.get();
    if (child == nullptr) continue;
    if (auto p = first_path(*child, match)) {
      p->insert(p->begin(), side);
      return p;
    }
  }
  return std::nullopt;
}

const Pane* first_chart(const Pane& root) {
  auto path = pane_tree_first_chart_path(root);
  return path ? pane_at_path(root, *path) : nullptr;
}

void walk_leaves(const Pane& node, PanePath& path, bool skip_empty,
                 const std::function<void(const PanePath&, const PaneLeaf&)>& visit) {
  if (skip_empty && pane_tree_is_empty(node)) return;
  if (const PaneLeaf* leaf = node.as_leaf()) {
    visit(path, *leaf);
    return;
  }
  const PaneSplit& split = *node.as_split();
  for (std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
    const Pane* child = side == 0 ? split.a.get() : split.b.get();
    if (child == nullptr) continue;
    path.push_back(side);
    walk_leaves(*child, path, skip_empty, visit);
    path.pop_back();
  }
}

void walk_nodes(const Pane& node, PanePath& path, std::set<PanePath>& out) {
  out.insert(path);
  if (const PaneSplit* split = node.as_split()) {
    for (std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
      const Pane* child = side == 0 ? split->a.get() : split->b.get();
      if (child == nullptr) continue;
      path.push_back(side);
      walk_nodes(*child, path, out);
      path.pop_back();
    }
  }
}

}  // namespace

ContentKind content_kind_of(const PaneLeaf& leaf) {
  switch (leaf.kind) {
    case PaneKind::Starter: return ContentKind::Starter;
    case PaneKind::HeatmapChart: return ContentKind::HeatmapChart;
    case PaneKind::ShaderHeatmap: return ContentKind::ShaderHeatmap;
    case PaneKind::KlineChart: return leaf.shows_footprint() ? ContentKind::FootprintChart : ContentKind::CandlestickChart;
    case PaneKind::ComparisonChart: return ContentKind::ComparisonChart;
    case PaneKind::TimeAndSales: return ContentKind::TimeAndSales;
    case PaneKind::Ladder: return ContentKind::Ladder;
    case PaneKind::OrderBook: return ContentKind::OrderBook;
    case PaneKind::OrderBookChanges: return ContentKind::OrderBookChanges;
    case PaneKind::TradeTicket: return ContentKind::TradeTicket;
  }
  return ContentKind::Starter;
}

ContentKind content_kind_of(const Pane& node) {
  const PaneLeaf* leaf = node.as_leaf();
  return leaf ? content_kind_of(*leaf) : ContentKind::Starter;
}

bool is_chart_leaf(const PaneLeaf& leaf) {
  return leaf.kind == PaneKind::HeatmapChart || leaf.kind == PaneKind::ShaderHeatmap || leaf.kind == PaneKind::KlineChart;
}

std::optional<market::Ticker> pane_first_ticker(const Pane& node) {
  const PaneLeaf* leaf = node.as_leaf();
  if (leaf == nullptr || !is_content_leaf(*leaf) || leaf->stream_type.empty()) return std::nullopt;
  return leaf->stream_type.front().ticker();
}

std::optional<market::Timeframe> pane_timeframe(const Pane& node) {
  const PaneLeaf* leaf = node.as_leaf();
  if (leaf == nullptr) return std::nullopt;
  switch (leaf->kind) {
    case PaneKind::ShaderHeatmap: return market::Timeframe::MS1000;
    case PaneKind::HeatmapChart:
    case PaneKind::KlineChart:
    case PaneKind::ComparisonChart:
    case PaneKind::TradeTicket:
      if (const auto* k = first_timed_kline(*leaf)) return k->timeframe;
      return std::nullopt;
    default: return std::nullopt;
  }
}

bool pane_has_kline_timeframe(const Pane& node) {
  const PaneLeaf* leaf = node.as_leaf();
  if (leaf == nullptr || leaf->kind == PaneKind::ShaderHeatmap) return false;
  return pane_timeframe(node).has_value();
}

std::optional<std::uint64_t> pane_id_of(const Pane& node) {
  const PaneLeaf* leaf = node.as_leaf();
  if (leaf == nullptr || !leaf->carries_pane_id() || leaf->settings.pane_id == 0) return std::nullopt;
  return leaf->settings.pane_id;
}

std::optional<PanePath> pane_tree_first_chart_path(const Pane& root) {
  return first_path(root, [](const PaneLeaf& l) { return is_chart_leaf(l); });
}

std::optional<PanePath> pane_tree_first_kline_path(const Pane& root) {
  return first_path(root, [](const PaneLeaf& l) { return l.kind == PaneKind::KlineChart; });
}

std::optional<market::Ticker> pane_tree_first_ticker(const Pane& root) {
  const Pane* chart = first_chart(root);
  return chart ? pane_first_ticker(*chart) : std::nullopt;
}

std::optional<market::Timeframe> pane_tree_first_timeframe(const Pane& root) {
  const Pane* chart = first_chart(root);
  return chart ? pane_timeframe(*chart) : std::nullopt;
}

bool pane_tree_first_has_kline_timeframe(const Pane& root) {
  const Pane* chart = first_chart(root);
  return chart != nullptr && pane_has_kline_timeframe(*chart);
}

std::optional<ContentKind> pane_tree_kind_at(const Pane& root, std::span<const std::uint8_t> path) {
  const Pane* node = pane_at_path(root, path);
  if (node == nullptr) return std::nullopt;
  return content_kind_of(*node);
}

std::optional<Pane> pane_tree_clone_at(const Pane& root, std::span<const std::uint8_t> path) {
  const Pane* node = pane_at_path(root, path);
  if (node == nullptr) return std::nullopt;
  return *node;
}

std::optional<PanePath> pane_tree_resolve_path(const Pane& root, const std::optional<PanePath>& path) {
  if (path) {
    const Pane* node = pane_at_path(root, *path);
    const PaneLeaf* leaf = node ? node->as_leaf() : nullptr;
    if (leaf != nullptr && is_chart_leaf(*leaf)) return *path;
  }
  return pane_tree_first_chart_path(root);
}

std::optional<std::uint64_t> pane_id_at_path(const Pane& root, std::span<const std::uint8_t> path) {
  const Pane* node = pane_at_path(root, path);
  return node ? pane_id_of(*node) : std::nullopt;
}

bool pane_tree_is_empty(const Pane& node) {
  if (const PaneLeaf* leaf = node.as_leaf()) return leaf->kind == PaneKind::Starter;
  const PaneSplit& split = *node.as_split();
  return (split.a == nullptr || pane_tree_is_empty(*split.a)) && (split.b == nullptr || pane_tree_is_empty(*split.b));
}

void pane_tree_collect_node_paths(const Pane& root, std::set<PanePath>& out) {
  PanePath path;
  walk_nodes(root, path, out);
}

void pane_tree_for_each_leaf(const Pane& root, const std::function<void(const PanePath&, const PaneLeaf&)>& visit) {
  PanePath path;
  walk_leaves(root, path, false, visit);
}

std::vector<PanePath> collect_pane_paths(const Pane& root) {
  std::vector<PanePath> out;
  PanePath path;
  walk_leaves(root, path, true, [&](const PanePath& p, const PaneLeaf& leaf) {
    if (is_content_leaf(leaf)) out.push_back(p);
  });
  return out;
}

std::vector<PanePath> pane_tree_all_paths(const Pane& root) {
  std::vector<PanePath> out;
  pane_tree_for_each_leaf(root, [&](const PanePath& p, const PaneLeaf&) { out.push_back(p); });
  return out;
}

std::vector<PaneEntry> pane_tree_leaf_entries(const Pane& root) {
  std::vector<PaneEntry> out;
  PanePath path;
  walk_leaves(root, path, true, [&](const PanePath& p, const PaneLeaf& leaf) {
    if (is_content_leaf(leaf) && leaf.kind != PaneKind::OrderBookChanges) out.push_back({p, leaf.settings.pane_id});
  });
  return out;
}

void pane_tree_collect_pane_ids(const Pane& root, std::unordered_set<std::uint64_t>& out) {
  pane_tree_for_each_leaf(root, [&](const PanePath&, const PaneLeaf& leaf) {
    if (leaf.carries_pane_id() && leaf.settings.pane_id != 0) out.insert(leaf.settings.pane_id);
  });
}

std::unordered_set<std::uint64_t> dashboard_pane_ids(const Dashboard& dashboard) {
  std::unordered_set<std::uint64_t> ids;
  pane_tree_collect_pane_ids(dashboard.pane, ids);
  for (const Pane& p : dashboard.parked) pane_tree_collect_pane_ids(p, ids);
  return ids;
}

std::vector<Pane> pane_tree_other_panes(const Pane& root, std::span<const std::uint8_t> path) {
  std::vector<Pane> out;
  for (const PanePath& p : collect_pane_paths(root)) {
    if (std::ranges::equal(p, path)) continue;
    out.push_back(*pane_at_path(root, p));
  }
  return out;
}

std::vector<market::Exchange> pane_tree_exchanges(const Pane& root) {
  std::vector<market::Exchange> out;
  auto add = [&](market::Exchange e) {
    if (std::ranges::find(out, e) == out.end()) out.push_back(e);
  };
  // Live streams first, then the order-book-changes panes' markets.
  pane_tree_for_each_leaf(root, [&](const PanePath&, const PaneLeaf& leaf) {
    if (leaf.kind == PaneKind::Starter || leaf.kind == PaneKind::OrderBookChanges) return;
    for (const auto& entry : leaf.stream_type) add(entry.ticker().exchange());
  });
  pane_tree_for_each_leaf(root, [&](const PanePath&, const PaneLeaf& leaf) {
    if (leaf.kind != PaneKind::OrderBookChanges) return;
    for (const auto& entry : leaf.stream_type) add(entry.ticker().exchange());
  });
  std::ranges::sort(out);
  return out;
}

std::optional<FootprintRowScaling> pane_tree_find_stream_ticker(const Pane& root, const market::Ticker& ticker,
                                                                market::Timeframe timeframe) {
  std::optional<FootprintRowScaling> slot;
  PanePath path;
  walk_leaves(root, path, false, [&](const PanePath&, const PaneLeaf& leaf) {
    if (slot || leaf.kind != PaneKind::KlineChart || leaf.stream_type.empty()) return;
    const market::Ticker& first = leaf.stream_type.front().ticker();
    if (first.exchange() != ticker.exchange() || first.symbol_bytes() != ticker.symbol_bytes()) return;
    const auto* k = first_timed_kline(leaf);
    if (k == nullptr || k->timeframe != timeframe) return;
    if (const auto* fp = std::get_if<FootprintKind>(&leaf.chart_kind)) slot = fp->settings.row_scaling;
  });
  return slot;
}

void dashboard_assign_pane_ids(Dashboard& dashboard, std::uint64_t& next_pane_id) {
  assign_pane_ids(dashboard.pane, dashboard.parked, next_pane_id);
  for (Pane& p : dashboard.parked) assign_pane_ids(p, next_pane_id);
}

std::optional<PanePath> pane_path_translate(std::span<const PaneEntry> before, std::span<const PaneEntry> after,
                                            const std::optional<PanePath>& path) {
  if (!path) return std::nullopt;
  const auto it = std::ranges::find_if(before, [&](const PaneEntry& e) { return e.path == *path; });
  if (it != before.end()) {
    if (it->pane_id != 0) {
      const auto found = std::ranges::find_if(after, [&](const PaneEntry& e) { return e.pane_id == it->pane_id; });
      if (found != after.end()) return found->path;
    }
    const auto i = static_cast<std::size_t>(it - before.begin());
    if (i < after.size()) return after[i].path;
    return std::nullopt;
  }
  if (after.empty()) return std::nullopt;
  if (path->empty()) return after.front().path;
  if (*path == PanePath{0} && !before.empty() && before.front().path.empty()) return after.front().path;
  return std::nullopt;
}

namespace {
struct LayoutText {
  std::string_view text;
  LayoutMode mode;
};
constexpr std::array<LayoutText, 9> kLayoutTexts{{
    {"single", LayoutMode::Single},
    {"split_h", LayoutMode::SplitH},
    {"split_v_axis", LayoutMode::SplitH},
    {"split_v", LayoutMode::SplitV},
    {"split_h_axis", LayoutMode::SplitV},
    {"grid4", LayoutMode::Grid4},
    {"2x2", LayoutMode::Grid4},
    {"grid4_rows", LayoutMode::Grid4Rows},
    {"2x2_rows", LayoutMode::Grid4Rows},
}};
}  // namespace

std::optional<LayoutMode> layout_mode_from_text(std::string_view text) {
  for (const LayoutText& row : kLayoutTexts) {
    if (row.text == text) return row.mode;
  }
  return std::nullopt;
}

std::string_view layout_mode_text(LayoutMode mode) {
  constexpr std::array<std::string_view, 5> names{"single", "split_h", "split_v", "grid4", "grid4_rows"};
  return names[static_cast<std::size_t>(mode)];
}

std::size_t layout_slot_count(LayoutMode mode) {
  constexpr std::array<std::size_t, 5> slots{1, 2, 2, 4, 4};
  return slots[static_cast<std::size_t>(mode)];
}

}  // namespace qv::domain
