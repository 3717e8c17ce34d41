#include "domain/pane_tree.hpp"

#include <limits>

namespace qv::domain {

namespace {
constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_next(std::uint64_t v) { return v == kMaxId ? kMaxId : v + 1; }
}  // namespace

Pane Pane::split(Axis axis, float ratio, Pane a, Pane b) {
  return Pane{PaneSplit{axis, ratio, std::make_unique<Pane>(std::move(a)), std::make_unique<Pane>(std::move(b))}};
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
