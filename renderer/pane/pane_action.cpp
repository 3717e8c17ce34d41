#include "renderer/pane/pane_action.hpp"

namespace qv::renderer {

bool is_tree_edit(const PaneAction& action) {
  return std::visit(
      [](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        return std::is_same_v<A, SplitPane> || std::is_same_v<A, ReplacePane> || std::is_same_v<A, ClosePane> ||
               std::is_same_v<A, ApplyLayout> || std::is_same_v<A, SetTabTicker> || std::is_same_v<A, SetPaneTicker> ||
               std::is_same_v<A, SetFirstChartTimeframe> || std::is_same_v<A, AddPane> ||
               std::is_same_v<A, SetPaneTimeframe> || std::is_same_v<A, SetFirstKlineBasis> ||
               std::is_same_v<A, SetPaneBasis> || std::is_same_v<A, SwapPanes> || std::is_same_v<A, DockPane>;
      },
      action);
}

}  // namespace qv::renderer
