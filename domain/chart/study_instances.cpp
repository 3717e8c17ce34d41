#include "domain/chart/study_instances.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace qv::domain {
namespace {

// The position in its list of the study at `index`, when that study is of
// `kind`.
std::optional<std::size_t> instance_position(const PlotAppearanceState& state, std::size_t index,
                                             PresentationIndicatorKind kind) {
  if (index >= state.indicators.size() || state.indicators[index].kind != kind) return std::nullopt;
  const auto end = state.indicators.begin() + static_cast<std::ptrdiff_t>(index) + 1;
  const auto count =
      std::count_if(state.indicators.begin(), end, [kind](const PresentationIndicator& i) { return i.kind == kind; });
  return static_cast<std::size_t>(count - 1);
}

template <class T>
T* record_at(std::vector<T>& list, std::optional<std::size_t> position) {
  return position && *position < list.size() ? &list[*position] : nullptr;
}

template <class T>
void sync_list(std::vector<T>& list, const PlotAppearanceState& state, PresentationIndicatorKind kind) {
  const auto n =
      static_cast<std::size_t>(std::count_if(state.indicators.begin(), state.indicators.end(),
                                             [kind](const PresentationIndicator& i) { return i.kind == kind; }));
  list.resize(n);
}

}  // namespace

TpoSettings* tpo_settings_for_indicator(PlotAppearanceState& state, std::size_t index) {
  return record_at(state.tpo_settings, instance_position(state, index, PresentationIndicatorKind::Tpo));
}
RangeTpoSettings* range_tpo_settings_for_indicator(PlotAppearanceState& state, std::size_t index) {
  return record_at(state.range_tpo_settings, instance_position(state, index, PresentationIndicatorKind::RangeTpo));
}
VolumeProfileSettings* vp_settings_for_indicator(PlotAppearanceState& state, std::size_t index) {
  return record_at(state.vp_settings, instance_position(state, index, PresentationIndicatorKind::Vp));
}
const TpoSettings* tpo_settings_for_indicator(const PlotAppearanceState& state, std::size_t index) {
  return tpo_settings_for_indicator(const_cast<PlotAppearanceState&>(state), index);
}
const RangeTpoSettings* range_tpo_settings_for_indicator(const PlotAppearanceState& state, std::size_t index) {
  return range_tpo_settings_for_indicator(const_cast<PlotAppearanceState&>(state), index);
}
const VolumeProfileSettings* vp_settings_for_indicator(const PlotAppearanceState& state, std::size_t index) {
  return vp_settings_for_indicator(const_cast<PlotAppearanceState&>(state), index);
}

void sync_study_instance_configs(PlotAppearanceState& state) {
  sync_list(state.tpo_settings, state, PresentationIndicatorKind::Tpo);
}
void sync_range_tpo_instances(PlotAppearanceState& state) {
  sync_list(state.range_tpo_settings, state, PresentationIndicatorKind::RangeTpo);
}
void sync_vp_instances(PlotAppearanceState& state) {
  sync_list(state.vp_settings, state, PresentationIndicatorKind::Vp);
}

void copy_shared_tpo_settings(TpoSettings& target, const TpoSettings& source) {
  TpoSettings own = std::move(target);
  target = source;
  target.profile_period = own.profile_period;
  target.block_size = own.block_size;
  target.ticks_per_row = own.ticks_per_row;
  target.letter_layout = own.letter_layout;
  target.render_count = own.render_count;
  target.ib_range = own.ib_range;
  target.va_inside_color = own.va_inside_color;
  target.va_bg_color = own.va_bg_color;
  target.merge_forward_from = std::move(own.merge_forward_from);
  target.expanded_profile_starts = std::move(own.expanded_profile_starts);
}

void apply_tpo_settings_to_all(PlotAppearanceState& state, std::size_t position) {
  if (position >= state.tpo_settings.size()) return;
  const TpoSettings source = state.tpo_settings[position];
  for (std::size_t i = 0; i < state.tpo_settings.size(); ++i) {
    if (i != position) copy_shared_tpo_settings(state.tpo_settings[i], source);
  }
  distinguish_tpo_period_colors(state);
}

void distinguish_tpo_period_colors(PlotAppearanceState& state) {
  static constexpr std::array<Rgba, 4> kInside{Rgba{41, 98, 255, 255}, Rgba{124, 58, 237, 255}, Rgba{245, 158, 11, 255},
                                               Rgba{20, 184, 166, 255}};
  static constexpr std::array<Rgba, 4> kBackground{Rgba{59, 130, 246, 255}, Rgba{109, 40, 217, 255},
                                                   Rgba{217, 119, 6, 255}, Rgba{13, 148, 136, 255}};
  auto& list = state.tpo_settings;
  std::set<ProfilePeriod> clashing;
  for (std::size_t a = 0; a < list.size(); ++a) {
    for (std::size_t b = a + 1; b < list.size(); ++b) {
      if (list[a].profile_period != list[b].profile_period && list[a].va_inside_color == list[b].va_inside_color) {
        clashing.insert(list[a].profile_period);
        clashing.insert(list[b].profile_period);
      }
    }
  }
  for (TpoSettings& t : list) {
    if (!clashing.contains(t.profile_period)) continue;
    const auto p = static_cast<std::size_t>(t.profile_period);
    t.va_outside_color = {120, 123, 134, 255};
    t.va_inside_color = kInside[p];
    t.va_bg_color = kBackground[p];
  }
}

PresentationSubplot default_volume_subplot() {
  PresentationSubplot s;
  s.kind = PresentationSubplotKind::Volume;
  s.placement = PresentationSubplotPlacement::Subplot;
  s.visible = true;
  s.height_ratio = 0.13f;
  return s;
}

void ensure_volume_subplot(PlotAppearanceState& state) {
  if (!state.pending_volume_subplot) return;
  auto it = std::find_if(state.subplots.begin(), state.subplots.end(),
                         [](const PresentationSubplot& s) { return s.kind == PresentationSubplotKind::Volume; });
  if (it != state.subplots.end()) {
    it->visible = true;
  } else {
    state.subplots.insert(state.subplots.begin(), default_volume_subplot());
  }
  state.pending_volume_subplot = false;
}

}  // namespace qv::domain
