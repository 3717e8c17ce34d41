// The remembered study defaults: when the user finishes editing an overlay
// study, a subplot, a drawing tool or a ladder, its settings become the
// starting point of the next one of the same kind. The values are free-form
// JSON kept across runs under the saved-state keys last_indicator_settings,
// last_subplot_settings, last_drawing_settings and last_ladder_settings; the
// saved state owns those keys, this feature only restores from and stores
// into their values.
//
//   StudyDefaults d = restore_study_defaults(saved);     // at start-up
//   remember_indicator_defaults(d.indicators, chart, PresentationIndicatorKind::Tpo, true, 4);
//   saved = store_study_defaults(d);                      // on every state write
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "domain/chart/chart_settings.hpp"
#include "domain/drawing_tools.hpp"

namespace qv::app {

// The four remembered values as the saved state holds them (null when absent).
struct StoredStudyDefaults {
  nlohmann::json last_indicator_settings;
  nlohmann::json last_subplot_settings;
  nlohmann::json last_drawing_settings;
  nlohmann::json last_ladder_settings;
  bool operator==(const StoredStudyDefaults&) const = default;
};

// What the application keeps for the whole run.
struct StudyDefaults {
  nlohmann::json indicators;  // entry name -> entry object
  nlohmann::json subplots;    // entry name -> entry object
  nlohmann::json drawings;    // the drawing toolbar's remembered settings
  nlohmann::json ladder;      // the last ladder settings document
  bool operator==(const StudyDefaults&) const = default;
};

StudyDefaults restore_study_defaults(const StoredStudyDefaults& stored);
StoredStudyDefaults store_study_defaults(const StudyDefaults& defaults);

// The entry names: "SMA", "BB", "Range TPO", "吸收检测泡泡", ... and "Volume",
// "CVD", "OI", ...
std::string_view indicator_defaults_name(domain::PresentationIndicatorKind kind);
std::string_view subplot_defaults_name(domain::PresentationSubplotKind kind);

// Stores `entry` under `name`, replacing an earlier entry whole; a target
// that is not an object becomes an empty object first.
void set_defaults_entry(nlohmann::json& target, std::string_view name, nlohmann::json entry);
// The entry stored under `name`, or null when there is none.
const nlohmann::json* defaults_entry(const nlohmann::json& defaults, std::string_view name);

// Builds the entry of `kind` from the chart: "period", "color" and "visible"
// of the chosen study (the one at `index` when `by_index` is set and it is of
// the kind, else the first of the kind), and a copy of the study's object of
// the chart configuration document (for TPO, range TPO and VP the chosen
// study's own record; nothing for Delta and FRVP).
void remember_indicator_defaults(nlohmann::json& defaults, const domain::PlotAppearanceState& chart,
                                 domain::PresentationIndicatorKind kind, bool by_index, std::size_t index);

// Builds the entry of `kind` from the last subplot of that kind on the chart;
// does nothing when there is none.
void remember_subplot_defaults(nlohmann::json& defaults, const domain::PlotAppearanceState& chart,
                               domain::PresentationSubplotKind kind);

// The drawing toolbar's remembered settings: applied onto the toolbar's
// state at start-up (a value that is not an object changes nothing), and
// stored whole after each change.
void restore_drawing_defaults(domain::DrawingToolState& tools, const StudyDefaults& defaults);
void remember_drawing_defaults(StudyDefaults& defaults, const domain::DrawingToolState& tools);

}  // namespace qv::app
