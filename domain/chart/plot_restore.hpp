// Restoring a chart pane's plot state from its saved presentation: the
// candle options, weekly session, appearance, overlay studies, subplots,
// study settings (the chart configuration document), script instances and
// the forms older files still carry (hollow-candle flag, show-volume flag,
// the order-book profile kept in panel_ui, duplicate SMA/EMA entries).
//
//   NoScriptInstances scripts;
//   PlotAppearanceState state = plot_appearance_from_saved(std::move(saved), scripts);
//
// Colours are straight RGBA in the file and in memory alike, so restoring
// copies them; they are premultiplied only where they reach the GUI.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "domain/chart/chart_settings.hpp"
#include "domain/config/script_instances.hpp"

namespace qv::domain {

// Places a chart's saved script instances with the script runtime. The
// source of each script comes from the local library by its script id,
// never from the saved file.
class ScriptInstanceRestorer {
 public:
  virtual ~ScriptInstanceRestorer() = default;
  // The ids of the instances placed, in order.
  virtual std::vector<std::string> restore(std::span<const PersistedScriptInstance> saved) = 0;
};

// Places nothing (no script runtime yet).
class NoScriptInstances final : public ScriptInstanceRestorer {
 public:
  std::vector<std::string> restore(std::span<const PersistedScriptInstance>) override { return {}; }
};

PlotAppearanceState plot_appearance_from_saved(ChartPresentation saved, ScriptInstanceRestorer& scripts);

// The saved appearance made safe to use: opacities limited to 0..=1, unknown
// dash codes solid, unknown extent codes off, and a crosshair colour damaged
// by earlier versions (which darkened it on every save) reset to the default.
ChartPlotAppearance chart_appearance_from_saved(const ChartPlotAppearance& saved);

// Saved indicator entries as the chart keeps them.
std::vector<PresentationIndicator> restore_indicator_entries(std::vector<PresentationIndicator> saved);
// Saved subplots: older ones (interaction version 0) get their height ratio
// limited to 0.001..=0.28 and their offset reset; rolling windows 10..=2000;
// a depth period other than 100, 250, 300 or 500 becomes 100.
std::vector<PresentationSubplot> restore_subplot_entries(std::vector<PresentationSubplot> saved);
// The script instances a saved value names, placed through `scripts`; none
// unless the value reads as the current version of the list.
std::vector<std::string> restore_script_instances(const nlohmann::json& saved, ScriptInstanceRestorer& scripts);
// Removes Script subplots whose instance is missing or not on the chart.
void prune_orphan_script_subplots(std::vector<PresentationSubplot>& subplots,
                                  std::span<const std::string> script_instance_ids);

}  // namespace qv::domain
