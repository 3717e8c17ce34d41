#include "domain/chart/plot_lists.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "domain/chart/study_instances.hpp"

namespace qv::domain {
namespace {

float limited(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

void unmaximize_all(std::vector<PresentationSubplot>& subplots) {
  for (PresentationSubplot& s : subplots) s.maximized = false;
}

void swap_subplots(PlotAppearanceState& state, std::size_t a, std::size_t b) {
  std::swap(state.subplots[a], state.subplots[b]);
  if (state.active_main_subplot == a) {
    state.active_main_subplot = b;
  } else if (state.active_main_subplot == b) {
    state.active_main_subplot = a;
  }
}

}  // namespace

bool may_be_main_subplot(PresentationSubplotKind kind) {
  return kind == PresentationSubplotKind::Cvd || kind == PresentationSubplotKind::Rsi ||
         kind == PresentationSubplotKind::OpenInterest || kind == PresentationSubplotKind::Funding;
}

void apply_subplot_action(PlotAppearanceState& state, const SubplotAction& action) {
  auto& list = state.subplots;
  const std::size_t i = action.index;
  const bool in_range = i < list.size();
  using K = SubplotActionKind;
  switch (action.kind) {
    case K::ToggleMaximized:
      if (in_range && !list[i].maximized) {
        unmaximize_all(list);
        list[i].maximized = true;
        list[i].minimized = false;
        state.main_solo = false;
      } else {
        unmaximize_all(list);
      }
      return;
    case K::ToggleMainSolo:
      state.main_solo = !state.main_solo;
      if (state.main_solo) unmaximize_all(list);
      return;
    case K::Unused:
      return;
    default:
      break;
  }
  if (!in_range) return;
  PresentationSubplot& s = list[i];
  switch (action.kind) {
    case K::ToggleVisible:
      s.visible = !s.visible;
      if (!s.visible) s.maximized = false;
      break;
    case K::ToggleMinimized:
      s.minimized = !s.minimized;
      if (s.minimized) s.maximized = false;
      break;
    case K::ResetView:
      s.y_scale = 1.0f;
      s.y_offset = 0.0f;
      break;
    case K::MakeMain:
      if (s.visible && s.placement == PresentationSubplotPlacement::Main && may_be_main_subplot(s.kind)) {
        state.active_main_subplot = i;
      }
      break;
    case K::Remove: {
      const bool was_volume = s.kind == PresentationSubplotKind::Volume;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      if (state.active_main_subplot == i) {
        state.active_main_subplot.reset();
      } else if (state.active_main_subplot && *state.active_main_subplot > i) {
        --*state.active_main_subplot;
      }
      if (was_volume) state.pending_volume_subplot = false;
      break;
    }
    case K::MoveUp:
      if (i > 0) swap_subplots(state, i, i - 1);
      break;
    case K::MoveDown:
      if (i + 1 < list.size()) swap_subplots(state, i, i + 1);
      break;
    case K::SetHeight:
      s.height_ratio = limited(action.value, 0.001f, 1.0f);
      break;
    case K::SetVerticalScale:
      s.y_scale = limited(action.value, 0.25f, 8.0f);
      break;
    case K::SetVerticalOffset:
      s.y_offset = std::isfinite(action.value) ? std::clamp(action.value, -8.0f, 8.0f) : 0.0f;
      break;
    default:
      break;
  }
}

void store_edited_subplot(PlotAppearanceState& state, std::size_t index, const PresentationSubplot& edited) {
  if (index >= state.subplots.size()) return;
  state.subplots[index] = edited;
  if (edited.placement == PresentationSubplotPlacement::Main && may_be_main_subplot(edited.kind)) {
    state.active_main_subplot = index;
  } else if (state.active_main_subplot == index) {
    state.active_main_subplot.reset();
  }
}

void merge_duplicate_indicators(PlotAppearanceState& state, PresentationIndicatorKind kind) {
  auto& list = state.indicators;
  auto of_kind = [kind](const PresentationIndicator& i) { return i.kind == kind; };
  if (std::count_if(list.begin(), list.end(), of_kind) < 2) return;
  PresentationIndicator merged = *std::find_if(list.begin(), list.end(), of_kind);
  merged.visible = std::any_of(list.begin(), list.end(),
                               [kind](const PresentationIndicator& i) { return i.kind == kind && i.visible; });
  std::erase_if(list, of_kind);
  list.push_back(merged);
}

PlotAppearanceState new_pane_plot_state(const ChartPlotAppearance& appearance, const Rgba& candle_up,
                                        const Rgba& candle_down, bool show_volume, bool hide_candles) {
  PlotAppearanceState state = chart_settings_default();
  state.pending_volume_subplot = show_volume;
  state.appearance = appearance;
  if (hide_candles) state.show_candles = false;
  ensure_volume_subplot(state);
  state.candle_up = candle_up;
  state.candle_down = candle_down;
  for (PresentationSubplot& s : state.subplots) {
    switch (s.kind) {
      case PresentationSubplotKind::Rsi:
      case PresentationSubplotKind::Script:
      case PresentationSubplotKind::OpenInterest:
      case PresentationSubplotKind::Funding:
        break;
      default:
        s.up_color = candle_up;
        s.down_color = candle_down;
    }
  }
  return state;
}

}  // namespace qv::domain
