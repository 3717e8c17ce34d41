#include "domain/pane_tree.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace qv::domain {

namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_next(std::uint64_t v) { return v == kMaxId ? kMaxId : v + 1; }

}  // namespace

bool PaneLeaf::shows_footprint() const {
  return kind == PaneKind::KlineChart && std::holds_alternative<FootprintKind>(chart_kind);
}

std::optional<market::Timeframe> PaneLeaf::first_kline_timeframe() const {
  for (const market::PersistStreamKind& stream : stream_type) {
    if (const auto* kline = std::get_if<market::PersistKline>(&stream.value)) return kline->timeframe;
  }
  return std::nullopt;
}

PaneSplit::PaneSplit(Axis axis_, float ratio_, Pane a_, Pane b_)
    : axis(axis_),
      ratio(ratio_),
      a(std::make_unique<Pane>(std::move(a_))),
      b(std::make_unique<Pane>(std::move(b_))) {}

PaneSplit::PaneSplit(const PaneSplit& other)
    : axis(other.axis),
      ratio(other.ratio),
      a(other.a ? std::make_unique<Pane>(*other.a) : nullptr),
      b(other.b ? std::make_unique<Pane>(*other.b) : nullptr) {}

PaneSplit& PaneSplit::operator=(const PaneSplit& other) {
  if (this != &other) *this = PaneSplit(other);
  return *this;
}

PaneSplit::~PaneSplit() = default;

Pane Pane::split(Axis axis, float ratio, Pane a, Pane b) {
  return Pane{PaneSplit(axis, ratio, std::move(a), std::move(b))};
}

bool operator==(const Pane& x, const Pane& y) {
  if (x.node.index() != y.node.index()) return false;
  if (const PaneLeaf* leaf = x.as_leaf()) return *leaf == *y.as_leaf();
  const PaneSplit& a = *x.as_split();
  const PaneSplit& b = *y.as_split();
  auto same_child = [](const std::unique_ptr<Pane>& p, const std::unique_ptr<Pane>& q) {
    return (p == nullptr || q == nullptr) ? p == q : *p == *q;
  };
  return a.axis == b.axis && nan_equal(a.ratio, b.ratio) && same_child(a.a, b.a) && same_child(a.b, b.b);
}

namespace {

std::uint64_t largest_pane_id(const Pane& node) {
  if (const PaneSplit* s = node.as_split()) {
    return std::max(s->a ? largest_pane_id(*s->a) : 0, s->b ? largest_pane_id(*s->b) : 0);
  }
  const PaneLeaf& leaf = *node.as_leaf();
  return leaf.carries_pane_id() ? leaf.settings.pane_id : 0;
}

void give_pane_ids(Pane& node, std::uint64_t& next_pane_id) {
  if (PaneSplit* s = node.as_split()) {
    if (s->a) give_pane_ids(*s->a, next_pane_id);
    if (s->b) give_pane_ids(*s->b, next_pane_id);
    return;
  }
  PaneLeaf& leaf = *node.as_leaf();
  if (!leaf.carries_pane_id() || leaf.settings.pane_id != 0) return;
  leaf.settings.pane_id = next_pane_id;
  next_pane_id = saturating_next(next_pane_id);
}

}  // namespace

void assign_pane_ids(Pane& root, std::span<const Pane> also_in_use, std::uint64_t& next_pane_id) {
  std::uint64_t top = largest_pane_id(root);
  for (const Pane& p : also_in_use) top = std::max(top, largest_pane_id(p));
  next_pane_id = std::max(next_pane_id, saturating_next(top));
  give_pane_ids(root, next_pane_id);
}

namespace {

template <class F>
void for_each_id_leaf(Pane& root, const F& f) {
  if (PaneSplit* s = root.as_split()) {
    if (s->a) for_each_id_leaf(*s->a, f);
    if (s->b) for_each_id_leaf(*s->b, f);
  } else if (PaneLeaf& leaf = *root.as_leaf(); leaf.carries_pane_id()) {
    f(leaf.settings.pane_id);
  }
}

}  // namespace

std::uint64_t assign_restored_pane_ids(std::span<Pane* const> trees) {
  std::vector<std::uint64_t> used;
  for (Pane* tree : trees) {
    if (tree != nullptr) for_each_id_leaf(*tree, [&](std::uint64_t id) { if (id != 0) used.push_back(id); });
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  const bool room_above = used.empty() || used.back() < kMaxId;
  std::uint64_t next = room_above ? (used.empty() ? 1 : used.back() + 1) : 1;
  auto fresh = [&]() -> std::uint64_t {
    if (!room_above) {
      // Up against the top: the smallest id not in use (the used list is
      // sorted, and ids handed out here are always below its next entry).
      auto it = std::lower_bound(used.begin(), used.end(), next);
      while (it != used.end() && *it == next) {
        ++next;
        ++it;
      }
      return next++;
    }
    const std::uint64_t id = next;
    next = saturating_next(next);
    return id;
  };
  for (Pane* tree : trees) {
    if (tree != nullptr) for_each_id_leaf(*tree, [&](std::uint64_t& id) { if (id == 0) id = fresh(); });
  }
  if (!room_above) return kMaxId;
  return next;
}

const Pane* pane_at_path(const Pane& root, std::span<const std::uint8_t> path) {
  const Pane* node = &root;
  for (std::uint8_t choice : path) {
    const PaneSplit* s = node->as_split();
    if (s == nullptr || choice > 1) return nullptr;
    node = (choice == 0 ? s->a : s->b).get();
    if (node == nullptr) return nullptr;
  }
  return node;
}

Pane* pane_at_path(Pane& root, std::span<const std::uint8_t> path) {
  return const_cast<Pane*>(pane_at_path(static_cast<const Pane&>(root), path));
}

}  // namespace qv::domain

