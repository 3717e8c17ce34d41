// Operations on a chart's subplot and indicator lists: the subplot header
// actions, storing an edited subplot, merging duplicate SMA/EMA entries and
// the plot state of a new chart pane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "domain/chart/chart_settings.hpp"

namespace qv::domain {

enum class SubplotActionKind : std::uint8_t {
  ToggleVisible,
  ToggleMinimized,
  ToggleMaximized,
  ResetView,
  MakeMain,
  ToggleMainSolo,
  Unused,  // no effect here; the caller gives it its meaning
  Remove,
  MoveUp,
  MoveDown,
  SetHeight,
  SetVerticalScale,
  SetVerticalOffset,
};

struct SubplotAction {
  SubplotActionKind kind = SubplotActionKind::ToggleVisible;
  std::size_t index = 0;
  float value = 0.0f;  // the three setters only
};

// The subplot kinds that may be drawn inside the main chart area.
bool may_be_main_subplot(PresentationSubplotKind kind);

// Applies one action; an index past the end changes nothing (except that
// toggling maximised with such an index un-maximises every subplot).
// `active_main_subplot` follows removed and moved subplots.
void apply_subplot_action(PlotAppearanceState& state, const SubplotAction& action);

// Replaces the subplot at `index` (when there is one) and keeps the
// main-chart subplot in step with its placement.
void store_edited_subplot(PlotAppearanceState& state, std::size_t index, const PresentationSubplot& edited);

// A kind with several entries keeps one, at the end of the list, with the
// first entry's period and colour, visible when any of them was.
void merge_duplicate_indicators(PlotAppearanceState& state, PresentationIndicatorKind kind);

// The plot state of a new chart pane: the given appearance and candle
// colours (also the rising and falling colours of the flow subplots), a
// visible Volume subplot when `show_volume`, candles hidden on request.
PlotAppearanceState new_pane_plot_state(const ChartPlotAppearance& appearance, const Rgba& candle_up,
                                        const Rgba& candle_down, bool show_volume, bool hide_candles);

}  // namespace qv::domain
