// The chart settings record: everything one chart pane keeps about how it
// presents its data (plot appearance, candle colours and display mode, the
// weekly trading session, overlay indicators and subplots with the settings
// of their studies, display switches).
// Every new record starts from chart_settings_default().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/chart/chart_study_settings.hpp"
#include "domain/chart/profile_study_settings.hpp"
#include "domain/config/chart_presentation.hpp"

namespace qv::domain {

// The weekly trading window: the session closes on `close_weekday` at
// close_hour:close_minute and opens again on `open_weekday` at
// open_hour:open_minute (weekdays count from 0 = Monday). `hide_gap` hides
// the closed hours on the time axis.
struct SessionHours {
  std::uint32_t close_hour = 5;
  std::uint32_t close_minute = 0;
  std::uint32_t open_hour = 6;
  std::uint32_t open_minute = 0;
  std::uint8_t close_weekday = 5;
  std::uint8_t open_weekday = 0;
  bool hide_gap = false;
  // Weekdays above 6 become 6, hours above 23 become 23, minutes above 59
  // become 59; the gap flag is untouched.
  void clamp();
  bool operator==(const SessionHours&) const = default;
};

struct PlotAppearanceState {
  std::optional<std::uint64_t> active_main_subplot;
  ChartPlotAppearance appearance;
  std::vector<PresentationIndicator> indicators;
  std::vector<PresentationSubplot> subplots;
  // Per-instance settings of the profile studies: one TPO entry per TPO
  // indicator, one range TPO entry per range TPO, one volume profile entry
  // per volume profile.
  std::vector<TpoSettings> tpo_settings;
  std::vector<RangeTpoSettings> range_tpo_settings;
  std::vector<VolumeProfileSettings> vp_settings;
  // The ids of the chart's live script instances (the script runtime keeps
  // the instances themselves).
  std::vector<std::string> script_instance_ids;
  // The typed configuration of the built-in studies.
  ChartStudySettings study_settings = indicator_settings_default();
  Rgba candle_up{46, 230, 166, 255};
  Rgba candle_down{255, 79, 122, 255};
  SessionHours weekly_session;
  // A request, never stored: the owner makes sure a visible volume subplot
  // exists and turns it off again.
  bool pending_volume_subplot = false;
  bool show_candles = true;
  bool show_order_components = true;
  bool indicators_hidden = false;
  bool subplots_overlay_collapsed = false;
  bool ohlc_overlay_collapsed = false;
  bool main_solo = false;
  ChartPresentationMode mode = ChartPresentationMode::Candles;
  bool operator==(const PlotAppearanceState&) const = default;
};

// A chart settings record with every field at its default.
PlotAppearanceState chart_settings_default();

// The stored form of a chart settings record. `show_volume` is set when a
// visible volume subplot exists and `hollow_candles` when the mode is
// HollowCandles; subplots are stored
// with interaction version 1, and a depth subplot's period other than 100,
// 250, 300 or 500 as 100; the pending volume request is not stored;
// `overlay_drawings` and `panel_ui` stay null.
ChartPresentation chart_plot_appearance_from_settings(const PlotAppearanceState& settings);

}  // namespace qv::domain
