// The chart settings of every pane, kept outside the saved pane tree and
// keyed by the pane's stable id, so that a pane keeps its settings when the
// tree is split, rearranged or reloaded.
#pragma once

#include "base/panic.hpp"
#include "domain/pane_tree.hpp"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

namespace qv::app {

template <class Settings>
class PaneConfigs {
 public:
  // The next stable pane id to give out.
  std::uint64_t next_pane_id = 1;
  std::unordered_map<std::uint64_t, Settings> configs;

  // The settings of the pane at `path` (0 first subtree, 1 second) of
  // `root`, created the first time with make_new(leaf). Gives every pane of
  // the tree its stable id first. Callers pass only paths of chart panes of
  // the current tree: any other path is a programming error.
  template <class MakeNew>
  Settings& pane_config_for(domain::Pane& root, std::span<const std::uint8_t> path, MakeNew&& make_new) {
    domain::assign_pane_ids(root, next_pane_id);
    const domain::Pane* target = domain::pane_at_path(root, path);
    const domain::PaneLeaf* leaf = target ? target->as_leaf() : nullptr;
    if (leaf == nullptr || !leaf->carries_pane_id() || leaf->settings.pane_id == 0) {
      panic("pane config requires a stable pane id");
    }
    const std::uint64_t id = leaf->settings.pane_id;
    if (auto it = configs.find(id); it != configs.end()) return it->second;
    return configs.emplace(id, std::forward<MakeNew>(make_new)(*leaf)).first->second;
  }
};

}  // namespace qv::app
