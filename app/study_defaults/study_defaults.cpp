#include "app/study_defaults/study_defaults.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>

#include "domain/chart/chart_config_json.hpp"
#include "domain/chart/study_instances.hpp"
#include "domain/config/drawing_settings.hpp"

namespace qv::app {
namespace {

using domain::PresentationIndicatorKind;
using domain::PresentationSubplotKind;
using nlohmann::json;

constexpr std::array<std::string_view, 14> kIndicatorNames{
    "SMA",  "EMA", "VWAP",      "RVWAP", "Delta",        "BB",         "VPVR",
    "FRVP", "TPO", "Range TPO", "VP",    "吸收检测泡泡", "OB Profile", "OB Heatmap"};
// The key of each kind's object in the chart configuration document; empty
// for the kinds whose entry carries none, or whose record is per instance.
constexpr std::array<std::string_view, 14> kIndicatorDocumentKeys{
    "sma", "ema", "vwap", "rvwap", "", "boll", "vpvr", "", "", "", "", "absorption", "ob_profile", "ob_heatmap"};

constexpr std::array<std::string_view, 12> kSubplotNames{
    "Volume", "Rate", "PxRate", "Delta", "CVD", "RSI", "MACD", "Script", "OI", "Funding", "Liquidations", "Depth"};

constexpr std::array<std::string_view, 3> kRateMetricTexts{"volume_per_second", "delta_per_second",
                                                           "trades_per_second"};
constexpr std::array<std::string_view, 2> kPxRateMetricTexts{"path_ticks_per_second", "net_ticks_per_second"};
constexpr std::array<std::string_view, 3> kNormalizationTexts{"raw", "z_score", "percentile"};
constexpr std::array<std::string_view, 3> kDepthMarketTexts{"follow_chart", "perpetual", "spot"};
constexpr std::array<std::string_view, 3> kMetricDisplayTexts{"line", "histogram", "candlestick"};

template <class E, std::size_t N>
json text(E value, const std::array<std::string_view, N>& texts) {
  return std::string(texts[static_cast<std::size_t>(value)]);
}

// The instance record of a per-instance study kind, written as its object.
json instance_object(const domain::PlotAppearanceState& chart, PresentationIndicatorKind kind, bool by_index,
                     std::size_t index) {
  auto pick = [&](const auto* at_index, const auto& list) -> const std::remove_pointer_t<decltype(at_index)>* {
    if (by_index && at_index) return at_index;
    return list.empty() ? nullptr : &list.front();
  };
  switch (kind) {
    case PresentationIndicatorKind::Tpo:
      if (auto* t = pick(domain::tpo_settings_for_indicator(chart, index), chart.tpo_settings)) {
        return domain::tpo_settings_to_json(*t);
      }
      break;
    case PresentationIndicatorKind::RangeTpo:
      if (auto* r = pick(domain::range_tpo_settings_for_indicator(chart, index), chart.range_tpo_settings)) {
        return domain::range_tpo_settings_to_json(*r);
      }
      break;
    case PresentationIndicatorKind::Vp:
      if (auto* v = pick(domain::vp_settings_for_indicator(chart, index), chart.vp_settings)) {
        return domain::volume_profile_settings_to_json(*v);
      }
      break;
    default:
      break;
  }
  return nullptr;
}

}  // namespace

StudyDefaults restore_study_defaults(const StoredStudyDefaults& stored) {
  return StudyDefaults{stored.last_indicator_settings, stored.last_subplot_settings, stored.last_drawing_settings,
                       stored.last_ladder_settings};
}

StoredStudyDefaults store_study_defaults(const StudyDefaults& defaults) {
  return StoredStudyDefaults{defaults.indicators, defaults.subplots, defaults.drawings, defaults.ladder};
}

std::string_view indicator_defaults_name(PresentationIndicatorKind kind) {
  return kIndicatorNames[static_cast<std::size_t>(kind)];
}

std::string_view subplot_defaults_name(PresentationSubplotKind kind) {
  return kSubplotNames[static_cast<std::size_t>(kind)];
}

void set_defaults_entry(json& target, std::string_view name, json entry) {
  if (!target.is_object()) target = json::object();
  target[std::string(name)] = std::move(entry);
}

const json* defaults_entry(const json& defaults, std::string_view name) {
  if (!defaults.is_object()) return nullptr;
  auto it = defaults.find(name);
  return it == defaults.end() ? nullptr : &*it;
}

void remember_indicator_defaults(json& defaults, const domain::PlotAppearanceState& chart,
                                 PresentationIndicatorKind kind, bool by_index, std::size_t index) {
  const auto& list = chart.indicators;
  const domain::PresentationIndicator* chosen = nullptr;
  if (by_index && index < list.size() && list[index].kind == kind) {
    chosen = &list[index];
  } else {
    auto it = std::find_if(list.begin(), list.end(),
                           [kind](const domain::PresentationIndicator& i) { return i.kind == kind; });
    if (it != list.end()) chosen = &*it;
  }
  json entry{{"period", chosen ? chosen->period : 0},
             {"color", domain::color_to_json_array(chosen ? chosen->color : domain::Rgba{200, 200, 200, 255})},
             {"visible", chosen ? chosen->visible : true}};

  const std::string_view doc_key = kIndicatorDocumentKeys[static_cast<std::size_t>(kind)];
  if (!doc_key.empty()) {
    json document = domain::chart_config_to_json(chart);
    if (auto it = document.find(doc_key); it != document.end()) entry[std::string(doc_key)] = std::move(*it);
  }
  json instance = instance_object(chart, kind, by_index, index);
  if (!instance.is_null()) {
    const char* key = kind == PresentationIndicatorKind::Tpo        ? "tpo"
                      : kind == PresentationIndicatorKind::RangeTpo ? "range_tpo"
                                                                    : "vp";
    entry[key] = std::move(instance);
  }
  set_defaults_entry(defaults, indicator_defaults_name(kind), std::move(entry));
}

void remember_subplot_defaults(json& defaults, const domain::PlotAppearanceState& chart, PresentationSubplotKind kind) {
  auto it = std::find_if(chart.subplots.rbegin(), chart.subplots.rend(),
                         [kind](const domain::PresentationSubplot& s) { return s.kind == kind; });
  if (it == chart.subplots.rend()) return;
  const domain::PresentationSubplot& s = *it;
  const auto& rate = s.rate_settings;
  const auto& depth = s.depth_settings;
  json entry{{"period", s.period},
             {"up_color", domain::color_to_json_array(s.up_color)},
             {"down_color", domain::color_to_json_array(s.down_color)},
             {"line_color", domain::color_to_json_array(s.line_color)},
             {"height_ratio", domain::json_value_from_f32(s.height_ratio)},
             {"unit", s.unit == domain::PresentationValueUnit::Usdt ? "usdt" : "coin"},
             {"rate_metric", text(rate.rate_metric, kRateMetricTexts)},
             {"px_rate_metric", text(rate.px_rate_metric, kPxRateMetricTexts)},
             {"rate_normalization", text(rate.normalization, kNormalizationTexts)},
             {"rate_rolling_window", rate.rolling_window},
             {"rate_compare_same_bar_type", rate.compare_same_bar_type},
             {"rate_outlier_threshold", domain::json_value_from_f64(rate.outlier_threshold)},
             {"depth_market", text(depth.market, kDepthMarketTexts)},
             {"depth_current_venue_only", depth.current_venue_only},
             {"depth_venues", domain::venue_flags_to_array(depth.selected_venues.on)}};
  if (kind == PresentationSubplotKind::Delta || kind == PresentationSubplotKind::Cvd) {
    const char* key = kind == PresentationSubplotKind::Delta ? "delta" : "cvd";
    json document = domain::chart_config_to_json(chart);
    if (auto d = document.find(key); d != document.end()) entry[key] = std::move(*d);
  }
  if (kind == PresentationSubplotKind::OpenInterest || kind == PresentationSubplotKind::Funding) {
    entry["metric_display"] = text(s.metric_display, kMetricDisplayTexts);
  }
  set_defaults_entry(defaults, subplot_defaults_name(kind), std::move(entry));
}

void restore_drawing_defaults(domain::DrawingToolState& tools, const StudyDefaults& defaults) {
  domain::apply_drawing_settings_json(tools, defaults.drawings);
}

void remember_drawing_defaults(StudyDefaults& defaults, const domain::DrawingToolState& tools) {
  defaults.drawings = domain::drawing_settings_to_json(tools);
}

}  // namespace qv::app
