// A pane's header menu and the add-pane menu: each item pushes one pane
// action for the main view to apply and closes the menu. The bodies run
// inside a menu or popup the caller opened.
//
//   if (ImGui::BeginPopup("pane-menu")) { pane_header_menu(path, kind, true, false, actions); ImGui::EndPopup(); }
#pragma once

#include "domain/content_kind.hpp"
#include "domain/pane_paths.hpp"
#include "renderer/pane/pane_action.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace qv::app {

// A placement item of the split menus: its label, the split axis and whether
// the new pane comes first.
struct SplitPlacement {
  std::string_view label;
  domain::Axis axis;
  bool new_first;
};
// "右侧", "左侧", "下方", "上方".
const std::array<SplitPlacement, 4>& pane_split_placements();
// "在右侧", "在左侧", "在下方", "在上方" (same placements).
const std::array<SplitPlacement, 4>& add_pane_placements();

// The split action of a placement for the pane at `path`.
renderer::PaneAction split_action(const domain::PanePath& path, const SplitPlacement& p, domain::ContentKind kind);

void pane_header_menu(const domain::PanePath& path, domain::ContentKind kind, bool closable, bool maximized,
                      std::vector<renderer::PaneAction>& actions);
void add_pane_menu(const domain::PanePath& path, std::vector<renderer::PaneAction>& actions);

}  // namespace qv::app
