#include "domain/pane_tree_edit.hpp"

#include <algorithm>
#include <unordered_set>

namespace qv::domain {
namespace {

using market::PersistDepth;
using market::PersistDepthAndTrades;
using market::PersistKline;
using market::PersistStreamKind;
using market::PersistTrades;

PersistStreamKind kline_entry(const market::Ticker& t, market::Timeframe tf) {
  return PersistStreamKind{PersistKline{t, tf}};
}
PersistStreamKind trades_entry(const market::Ticker& t) { return PersistStreamKind{PersistTrades{t}}; }
PersistDepth client_depth_of(const market::Ticker& t) {
  return PersistDepth{t, market::StreamTicksize::client(), market::PushFrequency::server_default()};
}
PersistStreamKind depth_entry(const market::Ticker& t) { return PersistStreamKind{client_depth_of(t)}; }
PersistStreamKind depth_and_trades_entry(const market::Ticker& t) {
  return PersistStreamKind{PersistDepthAndTrades{client_depth_of(t)}};
}

bool path_is_prefix(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

market::Ticker ticker_for_new_pane(const Pane& node) { return pane_first_ticker(node).value_or(default_pane_ticker()); }

// The leaf whose pane id is `id`, among every leaf.
std::optional<PanePath> leaf_path_of_id(const Pane& root, std::uint64_t id) {
  std::optional<PanePath> found;
  pane_tree_for_each_leaf(root, [&](const PanePath& p, const PaneLeaf& leaf) {
    if (!found && leaf.carries_pane_id() && leaf.settings.pane_id == id) found = p;
  });
  return found;
}

bool basis_is_time(const Basis& b) { return std::holds_alternative<market::Timeframe>(b); }

bool kline_needs_trades(const PaneLeaf& leaf) {
  if (leaf.shows_footprint()) return true;
  return leaf.settings.selected_basis && !basis_is_time(*leaf.settings.selected_basis);
}

void set_kline_timeframes(PaneLeaf& leaf, market::Timeframe tf) {
  for (auto& entry : leaf.stream_type) {
    if (auto* k = std::get_if<PersistKline>(&entry.value)) k->timeframe = tf;
  }
}

}  // namespace

market::Ticker default_pane_ticker() { return market::Ticker("BTCUSDT", market::Exchange::BinanceLinear); }

Pane pane_new_content(ContentKind kind, const market::Ticker& t, const FootprintSettings& footprint) {
  PaneLeaf leaf;
  switch (kind) {
    case ContentKind::Starter: return Pane::starter();
    case ContentKind::HeatmapChart:
      leaf.kind = PaneKind::HeatmapChart;
      leaf.stream_type = {kline_entry(t, market::Timeframe::M1), depth_and_trades_entry(t)};
      break;
    case ContentKind::ShaderHeatmap:
      leaf.kind = PaneKind::ShaderHeatmap;
      leaf.stream_type = {depth_and_trades_entry(t)};
      break;
    case ContentKind::FootprintChart: {
      leaf.kind = PaneKind::KlineChart;
      leaf.stream_type = {kline_entry(t, market::Timeframe::M5), trades_entry(t)};
      FootprintKind fp;
      fp.settings = footprint;
      fp.scaling = footprint.row_scaling.scaling;
      fp.clusters = static_cast<ClusterKind>(footprint.display.display);
      leaf.chart_kind = std::move(fp);
      break;
    }
    case ContentKind::CandlestickChart:
      leaf.kind = PaneKind::KlineChart;
      leaf.stream_type = {kline_entry(t, market::Timeframe::M15)};
      leaf.chart_kind = Candles{};
      break;
    case ContentKind::ComparisonChart:
      leaf.kind = PaneKind::ComparisonChart;
      leaf.stream_type = {kline_entry(t, market::Timeframe::M15)};
      break;
    case ContentKind::TimeAndSales:
      leaf.kind = PaneKind::TimeAndSales;
      leaf.stream_type = {trades_entry(t)};
      break;
    case ContentKind::Ladder:
      leaf.kind = PaneKind::Ladder;
      leaf.stream_type = {depth_and_trades_entry(t)};
      break;
    case ContentKind::OrderBook:
      leaf.kind = PaneKind::OrderBook;
      leaf.stream_type = {depth_and_trades_entry(t)};
      break;
    case ContentKind::OrderBookChanges:
      leaf.kind = PaneKind::OrderBookChanges;
      leaf.stream_type = {depth_entry(t)};
      break;
    case ContentKind::TradeTicket:
      leaf.kind = PaneKind::TradeTicket;
      leaf.stream_type = {kline_entry(t, market::Timeframe::M1)};
      break;
  }
  return Pane::leaf(std::move(leaf));
}

Pane default_chart_pane(const market::Ticker& ticker) {
  return pane_new_content(ContentKind::CandlestickChart, ticker, FootprintSettings{});
}

void pane_tree_split(Pane& root, std::span<const std::uint8_t> path, Axis axis, ContentKind kind, bool new_first,
                     const FootprintSettings& footprint) {
  Pane* node = pane_at_path(root, path);
  if (node == nullptr) return;
  Pane fresh = pane_new_content(kind, ticker_for_new_pane(*node), footprint);
  Pane old = std::exchange(*node, Pane::starter());
  *node = new_first ? Pane::split(axis, 0.5f, std::move(fresh), std::move(old))
                    : Pane::split(axis, 0.5f, std::move(old), std::move(fresh));
}

void pane_tree_close(Pane& root, std::span<const std::uint8_t> path) {
  if (path.empty()) {
    root = Pane::starter();
    return;
  }
  Pane* parent = pane_at_path(root, path.first(path.size() - 1));
  PaneSplit* split = parent ? parent->as_split() : nullptr;
  const std::uint8_t last = path.back();
  if (split == nullptr || last > 1) return;
  std::unique_ptr<Pane> sibling = std::move(last == 0 ? split->b : split->a);
  Pane keep = sibling ? std::move(*sibling) : Pane::starter();
  *parent = std::move(keep);
}

bool pane_tree_swap(Pane& root, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (path_is_prefix(a, b) || path_is_prefix(b, a)) return false;  // equal paths included
  Pane* x = pane_at_path(root, a);
  Pane* y = pane_at_path(root, b);
  if (x == nullptr || y == nullptr || x->as_split() || y->as_split()) return false;
  std::swap(*x, *y);
  return true;
}

void pane_tree_replace_at(Pane& root, std::span<const std::uint8_t> path, ContentKind kind,
                          const FootprintSettings& footprint) {
  Pane* node = pane_at_path(root, path);
  if (node == nullptr) return;
  *node = pane_new_content(kind, ticker_for_new_pane(*node), footprint);
}

void pane_tree_add_content(Pane& root, ContentKind kind, const FootprintSettings& footprint) {
  Pane fresh = pane_new_content(kind, ticker_for_new_pane(root), footprint);
  if (root.as_leaf()) {
    root = std::move(fresh);
    return;
  }
  Pane old = std::exchange(root, Pane::starter());
  root = Pane::split(Axis::Vertical, 0.7f, std::move(old), std::move(fresh));
}

bool pane_tree_move(Pane& root, std::span<const std::uint8_t> from, std::span<const std::uint8_t> to, DockSide side) {
  if (side == DockSide::Swap) return pane_tree_swap(root, from, to);
  if (path_is_prefix(from, to) || path_is_prefix(to, from)) return false;
  const Pane* source = pane_at_path(root, from);
  if (source == nullptr || source->as_split()) return false;
  const Pane* target = pane_at_path(root, to);
  const PaneLeaf* target_leaf = target ? target->as_leaf() : nullptr;
  if (target_leaf == nullptr || target_leaf->kind == PaneKind::Starter || target_leaf->settings.pane_id == 0) return false;
  const std::uint64_t target_id = target_leaf->settings.pane_id;
  Pane moved = *source;
  Pane kept = root;
  pane_tree_close(root, from);
  const std::optional<PanePath> again = leaf_path_of_id(root, target_id);
  Pane* place = again ? pane_at_path(root, *again) : nullptr;
  if (place == nullptr) {
    root = std::move(kept);
    return false;
  }
  Pane tgt = std::exchange(*place, Pane::starter());
  switch (side) {
    case DockSide::Left: *place = Pane::split(Axis::Vertical, 0.5f, std::move(moved), std::move(tgt)); break;
    case DockSide::Right: *place = Pane::split(Axis::Vertical, 0.5f, std::move(tgt), std::move(moved)); break;
    case DockSide::Top: *place = Pane::split(Axis::Horizontal, 0.5f, std::move(moved), std::move(tgt)); break;
    case DockSide::Bottom: *place = Pane::split(Axis::Horizontal, 0.5f, std::move(tgt), std::move(moved)); break;
    case DockSide::Swap: break;
  }
  return true;
}

bool pane_tree_collapse_empty(Pane& node) {
  bool replaced = false;
  while (PaneSplit* split = node.as_split()) {
    if (split->a) pane_tree_collapse_empty(*split->a);
    if (split->b) pane_tree_collapse_empty(*split->b);
    const bool a_empty = split->a == nullptr || pane_tree_is_empty(*split->a);
    const bool b_empty = split->b == nullptr || pane_tree_is_empty(*split->b);
    if (!a_empty && !b_empty) break;
    std::unique_ptr<Pane> keep = std::move((a_empty && !b_empty) ? split->b : split->a);
    node = keep ? std::move(*keep) : Pane::starter();
    replaced = true;
  }
  return replaced;
}

void pane_set_ticker(Pane& node, const market::Ticker& t) {
  PaneLeaf* leaf = node.as_leaf();
  if (leaf == nullptr) return;
  switch (leaf->kind) {
    case PaneKind::Starter: return;
    case PaneKind::HeatmapChart: {
      const market::Timeframe tf = pane_timeframe(node).value_or(market::Timeframe::M1);
      leaf->stream_type = {kline_entry(t, tf), depth_and_trades_entry(t)};
      return;
    }
    case PaneKind::ShaderHeatmap:
      leaf->settings.selected_basis = Basis{market::Timeframe::MS1000};
      leaf->stream_type = {depth_and_trades_entry(t)};
      return;
    case PaneKind::KlineChart:
    case PaneKind::ComparisonChart:
      for (auto& entry : leaf->stream_type) {
        std::visit(
            [&](auto& v) {
              if constexpr (requires { v.ticker; }) v.ticker = t;
              if constexpr (requires { v.value.ticker; }) v.value.ticker = t;
            },
            entry.value);
      }
      return;
    case PaneKind::TimeAndSales: leaf->stream_type = {trades_entry(t)}; return;
    case PaneKind::Ladder:
    case PaneKind::OrderBook: leaf->stream_type = {depth_and_trades_entry(t)}; return;
    case PaneKind::OrderBookChanges: leaf->stream_type = {depth_entry(t)}; return;
    case PaneKind::TradeTicket: leaf->stream_type = {kline_entry(t, market::Timeframe::M1)}; return;
  }
}

void pane_tree_set_ticker_all(Pane& node, const market::Ticker& ticker) {
  if (PaneSplit* split = node.as_split()) {
    if (split->a) pane_tree_set_ticker_all(*split->a, ticker);
    if (split->b) pane_tree_set_ticker_all(*split->b, ticker);
    return;
  }
  pane_set_ticker(node, ticker);
}

void pane_sync_trade_streams(Pane& node) {
  if (PaneSplit* split = node.as_split()) {
    if (split->a) pane_sync_trade_streams(*split->a);
    if (split->b) pane_sync_trade_streams(*split->b);
    return;
  }
  PaneLeaf& leaf = *node.as_leaf();
  if (leaf.kind != PaneKind::KlineChart) return;
  auto is_trades = [](const PersistStreamKind& e) { return std::holds_alternative<PersistTrades>(e.value); };
  if (kline_needs_trades(leaf)) {
    const bool has = std::ranges::any_of(leaf.stream_type, [&](const PersistStreamKind& e) {
      return is_trades(e) || std::holds_alternative<PersistDepthAndTrades>(e.value);
    });
    if (!has && !leaf.stream_type.empty()) leaf.stream_type.push_back(trades_entry(leaf.stream_type.front().ticker()));
  } else {
    std::erase_if(leaf.stream_type, is_trades);
  }
}

void pane_set_basis(Pane& node, const Basis& basis) {
  PaneLeaf* leaf = node.as_leaf();
  if (!basis_is_time(basis)) {
    if (leaf == nullptr || leaf->kind != PaneKind::KlineChart) return;
    PaneSettings& s = leaf->settings;
    s.selected_basis = basis;
    std::visit(
        [&](const auto& b) {
          using B = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<B, TickCount>) s.last_tick_count = b.value;
          if constexpr (std::is_same_v<B, VolumeSize>) s.last_volume_size = b.value;
          if constexpr (std::is_same_v<B, RangeSize>) s.last_range_size = b.value;
          if constexpr (std::is_same_v<B, RenkoSize>) s.last_renko_size = b.value;
          if constexpr (std::is_same_v<B, TrendReversalSize>) s.last_trend_reversal_size = b;
        },
        basis);
    s.last_no_time = basis;
    pane_sync_trade_streams(node);
    return;
  }
  const market::Timeframe tf = std::get<market::Timeframe>(basis);
  if (leaf != nullptr && leaf->kind != PaneKind::Starter) {
    if (leaf->kind == PaneKind::ShaderHeatmap) {
      leaf->settings.selected_basis = Basis{market::Timeframe::MS1000};
    } else {
      if (leaf->kind == PaneKind::KlineChart || leaf->kind == PaneKind::HeatmapChart) set_kline_timeframes(*leaf, tf);
      leaf->settings.selected_basis = basis;
    }
  }
  pane_sync_trade_streams(node);
}

float pane_ratio_after_drag(float ratio, float change) {
  const float next = ratio + change;
  if (!(next == next)) return std::clamp(ratio, 0.08f, 0.92f);
  return std::clamp(next, 0.08f, 0.92f);
}

bool pane_tree_apply_ratio_change(Pane& root, std::span<const std::uint8_t> path, float change) {
  Pane* node = pane_at_path(root, path);
  PaneSplit* split = node ? node->as_split() : nullptr;
  if (split == nullptr) return false;
  split->ratio = pane_ratio_after_drag(split->ratio, change);
  return true;
}

// --- layout presets ---------------------------------------------------------------------

std::vector<Pane> pane_tree_content_leaves(const Pane& root) {
  std::vector<Pane> out;
  for (const PanePath& p : collect_pane_paths(root)) out.push_back(*pane_at_path(root, p));
  return out;
}

std::vector<Pane> pane_tree_layout_panes(LayoutMode mode, const Pane& root) {
  const PaneSplit* top = root.as_split();
  if (mode != LayoutMode::Single && top != nullptr && top->a && top->b) {
    const PaneSplit* a = top->a->as_split();
    const PaneSplit* b = top->b->as_split();
    const Axis inner = top->axis == Axis::Vertical ? Axis::Horizontal : Axis::Vertical;
    const bool grid = a != nullptr && b != nullptr && a->axis == inner && b->axis == inner && a->a && a->b && b->a &&
                      b->b && a->a->as_leaf() && a->b->as_leaf() && b->a->as_leaf() && b->b->as_leaf();
    if (grid) {
      const bool columns_first = mode == LayoutMode::SplitH || mode == LayoutMode::Grid4;
      // A column grid (Vertical over Horizontals) read column-wise keeps its
      // quadrants for the column modes; the transposed order for the row modes.
      const bool straight = (top->axis == Axis::Vertical) == columns_first;
      std::vector<Pane> out;
      if (straight) {
        out = {*a->a, *a->b, *b->a, *b->b};
      } else {
        out = {*a->a, *b->a, *a->b, *b->b};
      }
      return out;
    }
  }
  return pane_tree_content_leaves(root);
}

Pane default_layout_pane(std::span<const Pane> panes) {
  for (std::size_t i = 0; i < std::min<std::size_t>(3, panes.size()); ++i) {
    if (auto t = pane_first_ticker(panes[i])) return default_chart_pane(*t);
  }
  return default_chart_pane(default_pane_ticker());
}

Pane layout_slot_pane(std::span<const Pane> panes, std::size_t i) {
  return i < panes.size() ? panes[i] : default_layout_pane(panes);
}

Pane pane_tree_from_layout(LayoutMode mode, std::span<const Pane> panes) {
  auto p = [&](std::size_t i) { return layout_slot_pane(panes, i); };
  auto grid = [&](Axis outer) {
    const Axis inner = outer == Axis::Vertical ? Axis::Horizontal : Axis::Vertical;
    return Pane::split(outer, 0.5f, Pane::split(inner, 0.5f, p(0), p(1)), Pane::split(inner, 0.5f, p(2), p(3)));
  };
  switch (mode) {
    case LayoutMode::Single: return p(0);
    case LayoutMode::SplitH:
      if (panes.size() >= 4) return grid(Axis::Vertical);
      if (panes.size() == 3) return Pane::split(Axis::Vertical, 0.5f, p(0), Pane::split(Axis::Horizontal, 0.5f, p(1), p(2)));
      return Pane::split(Axis::Vertical, 0.5f, p(0), p(1));
    case LayoutMode::SplitV:
      if (panes.size() >= 4) return grid(Axis::Horizontal);
      if (panes.size() == 3) return Pane::split(Axis::Horizontal, 0.5f, p(0), Pane::split(Axis::Vertical, 0.5f, p(1), p(2)));
      return Pane::split(Axis::Horizontal, 0.5f, p(0), p(1));
    case LayoutMode::Grid4: return grid(Axis::Vertical);
    case LayoutMode::Grid4Rows: return grid(Axis::Horizontal);
  }
  return p(0);
}

void dashboard_apply_layout(Dashboard& dashboard, LayoutMode mode) {
  std::vector<Pane> panes = pane_tree_layout_panes(mode, dashboard.pane);
  std::vector<Pane> parked = std::move(dashboard.parked);
  dashboard.parked.clear();
  std::unordered_set<std::uint64_t> ids;
  for (const Pane& p : panes) pane_tree_collect_pane_ids(p, ids);
  for (Pane& p : parked) {
    const auto id = pane_id_of(p);
    if (id && ids.contains(*id)) continue;  // already placed
    panes.push_back(std::move(p));
  }
  const std::size_t slots = layout_slot_count(mode);
  while (panes.size() < slots) panes.push_back(default_layout_pane(panes));
  for (std::size_t i = slots; i < panes.size(); ++i) dashboard.parked.push_back(std::move(panes[i]));
  panes.resize(slots);
  dashboard.pane = pane_tree_from_layout(mode, panes);
}

}  // namespace qv::domain
