// The live bodies of one workspace tab's panes, kept apart from the saved
// tree: by path while a pane is in the tree, by pane id while a layout
// change has parked it. A body is built the first time a pane is drawn (or
// when its kind changed) and follows its pane through swaps, edits and
// layout changes; bodies are never saved or copied.
//
//   renderer::PaneContent& body = store.ensure(path, kind, title, basis, drawings, settings, {});
//   store.rekey(before, pane_tree_leaf_entries(root));   // after a tree edit
//   store.retain_tree(root);                             // drop bodies of vanished paths
#pragma once

#include "app/pane/pane_kinds.hpp"
#include "domain/pane_paths.hpp"
#include "domain/pane_tree.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::app {

using domain::PanePath;

struct PanePathHash {
  std::size_t operator()(const PanePath& p) const noexcept;
};

struct PaneContentEntry {
  std::string title;
  std::string basis_label;
  ContentKind kind = ContentKind::Starter;
  std::unique_ptr<renderer::PaneContent> body;
  // The body was built without saved state and still waits for the pane's
  // drawings and settings (handed over by the next frame step).
  bool needs_pane_state = false;
};

class PaneContentStore {
 public:
  std::unordered_map<PanePath, PaneContentEntry, PanePathHash> by_path;
  std::unordered_map<std::uint64_t, PaneContentEntry> parked;

  // The body at `path`, built (and fed the saved drawings and settings) when
  // there is none or its kind differs. Saved values that are null count as
  // absent; remembered ladder settings apply to a ladder only when no saved
  // settings did.
  renderer::PaneContent& ensure(const PanePath& path, ContentKind kind, const std::string& title,
                                const std::string& basis_label, const nlohmann::json* saved_drawings,
                                const nlohmann::json* saved_settings, const nlohmann::json* remembered_ladder);
  PaneContentEntry* find(const PanePath& path);
  // The body's kind settings as a JSON object, when it has any.
  std::optional<nlohmann::json> settings_json(const PanePath& path) const;
  void swap(const PanePath& a, const PanePath& b);
  // Moves bodies to the new paths of their pane ids.
  void rekey(std::span<const domain::PaneEntry> before, std::span<const domain::PaneEntry> after);
  // Parks the bodies of the panes now parked, re-keys, and brings parked
  // bodies back to the panes placed again.
  void apply_layout_change(std::span<const domain::PaneEntry> before, std::span<const domain::PaneEntry> after,
                           std::span<const domain::Pane> parked_panes);
  // Drops bodies whose path is no longer a node of the tree.
  void retain_tree(const domain::Pane& root);
};

// "交易" for a ticket, "—" for a split, a starter or a pane without a ticker,
// else the ticker's label.
std::string pane_title(const domain::Pane& node);
std::string pane_leaf_title(const domain::PaneLeaf& leaf);
// "{title} · {kind name}" for every leaf, starter panes included.
void pane_tree_labels(const domain::Pane& root, std::vector<std::pair<PanePath, std::string>>& out);

// The settings JSON's kind text read back to a value of that kind; none for
// unknown kinds and non-objects.
std::optional<renderer::PaneKindSettings> pane_kind_settings_from_json(const nlohmann::json& value);
nlohmann::json pane_kind_settings_to_json(const renderer::PaneKindSettings& settings);

}  // namespace qv::app
