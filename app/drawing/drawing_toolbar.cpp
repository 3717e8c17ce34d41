#include "app/drawing/drawing_toolbar.hpp"

#include <algorithm>
#include <string>

#include "domain/config/drawing_settings.hpp"
#include "app/state/state.hpp"

namespace qv::app {

DrawingToolbar drawing_toolbar_default() { return DrawingToolbar{}; }

DrawingToolbar restore_drawing_toolbar(const State* saved) {
  DrawingToolbar toolbar = drawing_toolbar_default();
  if (saved == nullptr) return toolbar;
  toolbar.favorites.clear();
  for (const std::string& name : saved->favorite_drawing_tools) {
    const domain::DrawingTool tool = domain::drawing_tool_from_name(name);
    if (tool == domain::DrawingTool::None || tool == domain::DrawingTool::Select) continue;
    if (std::find(toolbar.favorites.begin(), toolbar.favorites.end(), tool) != toolbar.favorites.end()) continue;
    toolbar.favorites.push_back(tool);
  }
  toolbar.offset = saved->favorite_drawing_bar_offset;
  toolbar.docked = saved->favorite_drawing_bar_docked;
  apply_drawing_settings_json(toolbar.tools, saved->last_drawing_settings);
  return toolbar;
}

void store_drawing_toolbar(const DrawingToolbar& toolbar, State& out) {
  out.favorite_drawing_tools.clear();
  for (auto tool : toolbar.favorites) out.favorite_drawing_tools.emplace_back(domain::drawing_tool_text(tool));
  out.favorite_drawing_bar_offset = toolbar.offset;
  out.favorite_drawing_bar_docked = toolbar.docked;
}

}  // namespace qv::app
