#include "domain/chart/chart_settings.hpp"

#include <algorithm>
#include <utility>

namespace qv::domain {

void SessionHours::clamp() {
  close_weekday = std::min<std::uint8_t>(close_weekday, 6);
  open_weekday = std::min<std::uint8_t>(open_weekday, 6);
  close_hour = std::min<std::uint32_t>(close_hour, 23);
  open_hour = std::min<std::uint32_t>(open_hour, 23);
  close_minute = std::min<std::uint32_t>(close_minute, 59);
  open_minute = std::min<std::uint32_t>(open_minute, 59);
}

PlotAppearanceState chart_settings_default() { return PlotAppearanceState{}; }

ChartPresentation chart_plot_appearance_from_settings(const PlotAppearanceState& s) {
  ChartPresentation p;
  p.mode = s.mode;
  p.show_volume = std::any_of(s.subplots.begin(), s.subplots.end(), [](const PresentationSubplot& sp) {
    return sp.kind == PresentationSubplotKind::Volume && sp.visible;
  });
  p.show_candles = s.show_candles;
  p.show_order_components = s.show_order_components;
  p.candle_up = s.candle_up;
  p.candle_down = s.candle_down;
  p.hollow_candles = s.mode == ChartPresentationMode::HollowCandles;
  p.indicators_hidden = s.indicators_hidden;
  // Range TPO entries are kept with the others: their settings travel in
  // the chart configuration document's `range_tpos`.
  p.indicators = s.indicators;
  p.subplots.reserve(s.subplots.size());
  for (PresentationSubplot sp : s.subplots) {
    sp.view_interaction_version = 1;
    if (sp.kind == PresentationSubplotKind::Depth && sp.period != 100 && sp.period != 250 && sp.period != 300 &&
        sp.period != 500) {
      sp.period = 100;
    }
    p.subplots.push_back(std::move(sp));
  }
  p.active_main_subplot = s.active_main_subplot;
  p.subplots_overlay_collapsed = s.subplots_overlay_collapsed;
  p.ohlc_overlay_collapsed = s.ohlc_overlay_collapsed;
  p.main_solo = s.main_solo;
  p.appearance = s.appearance;
  p.hide_weekly_session_gap = s.weekly_session.hide_gap;
  p.weekly_close_weekday = s.weekly_session.close_weekday;
  p.weekly_close_hour = s.weekly_session.close_hour;
  p.weekly_close_minute = s.weekly_session.close_minute;
  p.weekly_open_weekday = s.weekly_session.open_weekday;
  p.weekly_open_hour = s.weekly_session.open_hour;
  p.weekly_open_minute = s.weekly_session.open_minute;
  return p;
}

}  // namespace qv::domain
