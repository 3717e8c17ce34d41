#include "domain/chart/chart_study_settings.hpp"

namespace qv::domain {
namespace {

// A visible, filled band with a dashed line one pixel wide.
BandLine dashed_band(float multiplier, StudyColor line_color, StudyColor fill_color, float fill_opacity) {
  BandLine b;
  b.visible = true;
  b.multiplier = multiplier;
  b.line_color = line_color;
  b.line_style = LineStyle::Dashed;
  b.line_width = 1;
  b.fill_enabled = true;
  b.fill_color = fill_color;
  b.fill_opacity = fill_opacity;
  return b;
}

}  // namespace

ChartStudySettings chart_study_settings_default() {
  ChartStudySettings s;
  s.sma = {LevelLine{20, {41, 98, 255, 255}}, LevelLine{50, {38, 166, 154, 255}},
           LevelLine{200, {171, 71, 188, 255}}};
  s.ema = {LevelLine{9, {0, 200, 255, 255}}, LevelLine{21, {247, 147, 26, 255}}};
  s.boll.bands = {dashed_band(2.0f, {156, 39, 176, 255}, {156, 39, 176, 255}, 0.08f)};
  s.vwap.core.bands = {dashed_band(1.0f, {154, 160, 166, 255}, {91, 156, 246, 255}, 0.1f)};
  s.rvwap.levels = {RvwapLevel{}};
  return s;
}

ChartStudySettings indicator_settings_default() { return chart_study_settings_default(); }

}  // namespace qv::domain
