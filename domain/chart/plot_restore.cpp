#include "domain/chart/plot_restore.hpp"

#include <algorithm>
#include <array>

#include "domain/chart/chart_config_json.hpp"
#include "domain/chart/plot_lists.hpp"
#include "domain/chart/study_instances.hpp"
#include "domain/config/json_lookup.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;

std::uint8_t dash_code(std::uint8_t saved) { return saved == 1 || saved == 2 ? saved : 0; }
std::uint8_t extent_code(std::uint8_t saved) { return saved == 1 ? 1 : 0; }

// The order-book profile that older versions kept in the pane's panel_ui.
void restore_panel_ob_profile(PlotAppearanceState& state, const Json& panel) {
  const LookupFields f(panel);
  if (f.boolean("enabled") != true) return;
  const bool has_entry =
      std::any_of(state.indicators.begin(), state.indicators.end(),
                  [](const PresentationIndicator& i) { return i.kind == PresentationIndicatorKind::ObProfile; });
  if (has_entry) return;
  ObProfileSettings& s = state.study_settings.ob_profile;
  if (auto n = f.unsigned_integer("ticks_per_row"))
    s.ticks_per_row = std::clamp<std::uint32_t>(saturate_u32(*n), 1, 500);
  if (auto w = f.f32("width")) s.width = std::clamp(*w, 0.08f, 0.35f);
  if (const Json* venues = f.find("venues")) {
    const LookupFields v(*venues);
    VenueFlags flags{};
    const std::array<const char*, 4> first{"bybit", "binance", "hyperliquid", "okx"};
    for (std::size_t i = 0; i < first.size(); ++i) flags[i] = v.boolean(first[i]).value_or(true);
    flags[4] = v.find("lighter") ? v.boolean("lighter").value_or(false) : v.boolean("mexc").value_or(false);
    if (std::none_of(flags.begin(), flags.end(), [](bool b) { return b; })) flags[1] = true;
    s.legacy_venues = flags;
    s.spot_venues = {};
    s.perpetual_venues = {};
  }
  PresentationIndicator entry;
  entry.kind = PresentationIndicatorKind::ObProfile;
  entry.period = 0;
  entry.color = {55, 255, 30, 255};
  entry.visible = true;
  state.indicators.push_back(entry);
}

}  // namespace

ChartPlotAppearance chart_appearance_from_saved(const ChartPlotAppearance& saved) {
  // Crosshair colours left by the darkening of earlier versions.
  static constexpr std::array<Rgba, 11> kDamagedCrosshair{
      Rgba{1, 1, 1, 140},    Rgba{1, 2, 2, 140},      Rgba{1, 4, 4, 140},     Rgba{1, 7, 7, 140},
      Rgba{1, 13, 13, 140},  Rgba{2, 13, 13, 140},    Rgba{4, 23, 23, 140},   Rgba{7, 41, 41, 140},
      Rgba{12, 74, 74, 140}, Rgba{22, 135, 135, 140}, Rgba{40, 246, 246, 140}};
  ChartPlotAppearance a = saved;
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  a.background_image_opacity = unit(saved.background_image_opacity);
  a.watermark_opacity = unit(saved.watermark_opacity);
  if (std::find(kDamagedCrosshair.begin(), kDamagedCrosshair.end(), saved.crosshair_color) != kDamagedCrosshair.end()) {
    a.crosshair_color = ChartPlotAppearance{}.crosshair_color;
  }
  a.crosshair_style = dash_code(saved.crosshair_style);
  a.live_price_style = dash_code(saved.live_price_style);
  a.order_lines.entry.style = dash_code(saved.order_lines.entry.style);
  a.order_lines.target.style = dash_code(saved.order_lines.target.style);
  a.order_lines.stop.style = dash_code(saved.order_lines.stop.style);
  a.replay_stop_line.style = dash_code(saved.replay_stop_line.style);
  a.crosshair_horizontal_extent = extent_code(saved.crosshair_horizontal_extent);
  a.order_line_extent = extent_code(saved.order_line_extent);
  return a;
}

std::vector<PresentationIndicator> restore_indicator_entries(std::vector<PresentationIndicator> saved) {
  // Range TPO entries are kept: their settings come back from `range_tpos`.
  return saved;
}

std::vector<PresentationSubplot> restore_subplot_entries(std::vector<PresentationSubplot> saved) {
  for (PresentationSubplot& s : saved) {
    if (s.view_interaction_version == 0) {
      s.height_ratio = std::isfinite(s.height_ratio) ? std::clamp(s.height_ratio, 0.001f, 0.28f) : 0.001f;
      s.y_offset = 0.0f;
    }
    s.rate_settings.rolling_window = std::clamp<std::uint64_t>(s.rate_settings.rolling_window, 10, 2000);
    if (s.kind == PresentationSubplotKind::Depth && s.period != 100 && s.period != 250 && s.period != 300 &&
        s.period != 500) {
      s.period = 100;
    }
  }
  return saved;
}

std::vector<std::string> restore_script_instances(const Json& saved, ScriptInstanceRestorer& scripts) {
  if (saved.is_null()) return {};
  const StoredScriptInstances stored = StoredScriptInstances::restore(saved, "script_instances");
  const auto instances = restorable_script_instances(stored);
  if (instances.empty()) return {};
  return scripts.restore(instances);
}

void prune_orphan_script_subplots(std::vector<PresentationSubplot>& subplots, std::span<const std::string> ids) {
  std::erase_if(subplots, [ids](const PresentationSubplot& s) {
    if (s.kind != PresentationSubplotKind::Script) return false;
    return !s.script_instance_id || std::find(ids.begin(), ids.end(), *s.script_instance_id) == ids.end();
  });
}

PlotAppearanceState plot_appearance_from_saved(ChartPresentation saved, ScriptInstanceRestorer& scripts) {
  PlotAppearanceState state;
  Json panel_ob_profile;
  if (saved.panel_ui.is_object()) {
    if (auto it = saved.panel_ui.find("ob_profile"); it != saved.panel_ui.end()) panel_ob_profile = *it;
  }
  state.weekly_session = SessionHours{
      saved.weekly_close_hour,    saved.weekly_close_minute, saved.weekly_open_hour,       saved.weekly_open_minute,
      saved.weekly_close_weekday, saved.weekly_open_weekday, saved.hide_weekly_session_gap};
  state.weekly_session.clamp();
  state.mode = saved.mode == ChartPresentationMode::Candles && saved.hollow_candles
                   ? ChartPresentationMode::HollowCandles
                   : saved.mode;
  state.appearance = chart_appearance_from_saved(saved.appearance);
  state.pending_volume_subplot = saved.show_volume;
  state.show_candles = saved.show_candles;
  state.show_order_components = saved.show_order_components;
  state.indicators_hidden = saved.indicators_hidden;
  state.subplots_overlay_collapsed = saved.subplots_overlay_collapsed;
  state.ohlc_overlay_collapsed = saved.ohlc_overlay_collapsed;
  state.main_solo = saved.main_solo;
  state.active_main_subplot = saved.active_main_subplot;
  state.candle_up = saved.candle_up;
  state.candle_down = saved.candle_down;
  state.indicators = restore_indicator_entries(std::move(saved.indicators));
  state.subplots = restore_subplot_entries(std::move(saved.subplots));
  state.study_settings = chart_study_settings_default();
  apply_chart_config_json(state, saved.indicator_settings);
  state.script_instance_ids = restore_script_instances(saved.script_instances, scripts);
  prune_orphan_script_subplots(state.subplots, state.script_instance_ids);
  if (!panel_ob_profile.is_null()) restore_panel_ob_profile(state, panel_ob_profile);
  sync_study_instance_configs(state);
  if (state.tpo_settings.size() >= 2) apply_tpo_settings_to_all(state, 0);
  sync_range_tpo_instances(state);
  sync_vp_instances(state);
  merge_duplicate_indicators(state, PresentationIndicatorKind::Sma);
  merge_duplicate_indicators(state, PresentationIndicatorKind::Ema);
  if (state.pending_volume_subplot && state.subplots.empty()) state.subplots.push_back(default_volume_subplot());
  ensure_volume_subplot(state);
  return state;
}

}  // namespace qv::domain
