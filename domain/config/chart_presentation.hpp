// The saved presentation of one chart pane (the `presentation` of its pane
// settings): candle mode and colours, the overlay indicators and subplots,
// the plot appearance, the weekly session window, and four JSON values kept
// whole for other parts of the chart (script instances, indicator settings,
// drawings, panel state).
//
// Every field has a default, so {} and [] read as ChartPresentation{}. The
// writer leaves out `active_main_subplot` when none and the three free-form
// values `script_instances`, `overlay_drawings` and `panel_ui` when null
// (`indicator_settings` is always written). Weekdays (0 Monday … 6 Sunday),
// hours and minutes are kept as read; the chart clamps them when it builds
// its session window.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json/json.hpp"
#include "domain/config/chart_appearance.hpp"
#include "domain/config/presentation_subplots.hpp"

namespace qv::domain {

struct ChartPresentation {
  ChartPresentationMode mode = ChartPresentationMode::Candles;
  bool show_volume = false;
  bool show_candles = true;
  bool show_order_components = true;
  Rgba candle_up{46, 230, 166, 255};
  Rgba candle_down{255, 79, 122, 255};
  bool hollow_candles = false;
  bool indicators_hidden = false;
  std::vector<PresentationIndicator> indicators;
  std::vector<PresentationSubplot> subplots;
  std::optional<std::uint64_t> active_main_subplot;
  nlohmann::json script_instances;  // null: none
  bool subplots_overlay_collapsed = false;
  bool ohlc_overlay_collapsed = false;
  bool main_solo = false;
  nlohmann::json indicator_settings;
  nlohmann::json overlay_drawings;
  nlohmann::json panel_ui;
  ChartPlotAppearance appearance;
  bool hide_weekly_session_gap = false;
  std::uint8_t weekly_close_weekday = 5;
  std::uint32_t weekly_close_hour = 5;
  std::uint32_t weekly_close_minute = 0;
  std::uint8_t weekly_open_weekday = 0;
  std::uint32_t weekly_open_hour = 6;
  std::uint32_t weekly_open_minute = 0;
  // Floats compare with NaN equal to NaN; the JSON values type-strictly.
  friend bool operator==(const ChartPresentation&, const ChartPresentation&);
};

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::ChartPresentation> {
  using T = qv::domain::ChartPresentation;
  static constexpr std::string_view name = "ChartPresentation";
  static constexpr auto fields = std::make_tuple(
      defaulted("mode", &T::mode), defaulted("show_volume", &T::show_volume),
      defaulted("show_candles", &T::show_candles), defaulted("show_order_components", &T::show_order_components),
      defaulted("candle_up", &T::candle_up), defaulted("candle_down", &T::candle_down),
      defaulted("hollow_candles", &T::hollow_candles), defaulted("indicators_hidden", &T::indicators_hidden),
      defaulted("indicators", &T::indicators), defaulted("subplots", &T::subplots),
      omitted_at_default<OptionalOf<Usize>>("active_main_subplot", &T::active_main_subplot),
      omitted_at_default("script_instances", &T::script_instances),
      defaulted("subplots_overlay_collapsed", &T::subplots_overlay_collapsed),
      defaulted("ohlc_overlay_collapsed", &T::ohlc_overlay_collapsed), defaulted("main_solo", &T::main_solo),
      defaulted("indicator_settings", &T::indicator_settings),
      omitted_at_default("overlay_drawings", &T::overlay_drawings),
      omitted_at_default("panel_ui", &T::panel_ui), defaulted("appearance", &T::appearance),
      defaulted("hide_weekly_session_gap", &T::hide_weekly_session_gap),
      defaulted("weekly_close_weekday", &T::weekly_close_weekday),
      defaulted("weekly_close_hour", &T::weekly_close_hour),
      defaulted("weekly_close_minute", &T::weekly_close_minute),
      defaulted("weekly_open_weekday", &T::weekly_open_weekday),
      defaulted("weekly_open_hour", &T::weekly_open_hour),
      defaulted("weekly_open_minute", &T::weekly_open_minute));
};
