// The per-instance settings lists of a chart's profile studies (TPO, range
// TPO, volume profile) kept in step with the studies in `indicators`: the
// n-th study of a kind (other kinds skipped) owns the n-th record of its
// list. Between a change of `indicators` and the next sync a list may be
// shorter or longer, so readers go through the lookups and cope with none.
//
//   state.indicators.push_back(tpo_study);
//   sync_study_instance_configs(state);         // appends a default record
//   if (TpoSettings* s = tpo_settings_for_indicator(state, i)) ...
#pragma once

#include <cstddef>

#include "domain/chart/chart_settings.hpp"

namespace qv::domain {

// The record of the study at `index` of `indicators`; null when the index is
// past the end, names another kind, or the list has no record for it yet.
TpoSettings* tpo_settings_for_indicator(PlotAppearanceState& state, std::size_t index);
RangeTpoSettings* range_tpo_settings_for_indicator(PlotAppearanceState& state, std::size_t index);
VolumeProfileSettings* vp_settings_for_indicator(PlotAppearanceState& state, std::size_t index);
const TpoSettings* tpo_settings_for_indicator(const PlotAppearanceState& state, std::size_t index);
const RangeTpoSettings* range_tpo_settings_for_indicator(const PlotAppearanceState& state, std::size_t index);
const VolumeProfileSettings* vp_settings_for_indicator(const PlotAppearanceState& state, std::size_t index);

// Bring one list to the number of studies of its kind: default records are
// appended at the end, surplus ones cut from the end; never reordered.
void sync_study_instance_configs(PlotAppearanceState& state);
void sync_range_tpo_instances(PlotAppearanceState& state);
void sync_vp_instances(PlotAppearanceState& state);

// Replaces `target` by `source` except the fields each TPO study keeps for
// itself: profile period, block size, rows, letter layout, render count,
// initial balance, inside and background colours, merged and expanded lists.
void copy_shared_tpo_settings(TpoSettings& target, const TpoSettings& source);
// Hands the shared fields of the record at `position` to every other TPO
// record, then distinguishes period colours. Nothing when out of range.
void apply_tpo_settings_to_all(PlotAppearanceState& state, std::size_t position);
// When TPO records of different profile periods share their inside colour,
// every record of such a period gets its period's value-area colours.
void distinguish_tpo_period_colors(PlotAppearanceState& state);

// The Volume subplot a chart gets when an older saved chart only had its
// show-volume flag.
PresentationSubplot default_volume_subplot();
// Turns a pending show-volume request into a visible Volume subplot (the
// first existing one made visible, or the default one inserted at the
// front), then clears the request.
void ensure_volume_subplot(PlotAppearanceState& state);

}  // namespace qv::domain
