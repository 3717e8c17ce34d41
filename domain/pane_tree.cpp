#include "domain/pane_tree.hpp"

#include <limits>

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

void assign_pane_ids(Pane& root, std::uint64_t& next_pane_id) {
  if (PaneSplit* s = root.as_split()) {
    if (s->a) assign_pane_ids(*s->a, next_pane_id);
    if (s->b) assign_pane_ids(*s->b, next_pane_id);
    return;
  }
  PaneLeaf& leaf = *root.as_leaf();
  if (!leaf.carries_pane_id()) return;
  std::uint64_t& id = leaf.settings.pane_id;
  if (id != 0) {
    if (next_pane_id < saturating_next(id)) next_pane_id = saturating_next(id);
  } else {
    id = next_pane_id;
    next_pane_id = saturating_next(next_pane_id);
  }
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

