#include "domain/chart/chart_config_json.hpp"

#include <algorithm>

#include "domain/chart/study_json_take.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;
using namespace study_json;

Json bands_to_json(const std::vector<BandLine>& bands) {
  Json out = Json::array();
  for (const BandLine& b : bands) {
    out.push_back(Json{{"visible", b.visible},
                       {"multiplier", json_value_from_f32(b.multiplier)},
                       {"line_color", color_to_json_array(b.line_color)},
                       {"line_style", text_json(b.line_style, kLineStyleTexts)},
                       {"line_width", b.line_width},
                       {"fill_enabled", b.fill_enabled},
                       {"fill_color", color_to_json_array(b.fill_color)},
                       {"fill_opacity", json_value_from_f32(b.fill_opacity)}});
  }
  return out;
}

Json line_spec_to_json(const LineStyleSpec& l) {
  return Json{
      {"color", color_to_json_array(l.color)}, {"style", text_json(l.style, kLineStyleTexts)}, {"width", l.width}};
}

Json venues_to_json(const std::vector<FlowVenue>& venues) {
  Json out = Json::array();
  for (FlowVenue v : venues) out.push_back(std::string(enum_text(v, kFlowVenueTexts)));
  return out;
}

Json boll_to_json(const BollSettings& b) {
  return Json{{"period", b.period},
              {"source", text_json(b.source, kPriceSourceTexts)},
              {"basis_type", text_json(b.basis_type, kMaBasisTexts)},
              {"middle",
               {{"visible", b.middle.visible},
                {"color", color_to_json_array(b.middle.color)},
                {"line_style", text_json(b.middle.line_style, kLineStyleTexts)},
                {"line_width", b.middle.line_width}}},
              {"bands", bands_to_json(b.bands)},
              {"show_labels", b.show_labels}};
}

Json vwap_to_json(const VwapSettings& v) {
  const VaExtension& e = v.core.va_extension;
  Json extension{{"enabled", e.enabled},
                 {"extend_mode", e.first_touch ? "first_touch" : "session_close"},
                 {"fill_color", color_to_json_array(e.fill_color)},
                 {"fill_opacity", json_value_from_f32(e.fill_opacity)},
                 {"vwap_line", line_spec_to_json(e.vwap_line)},
                 {"va_line", line_spec_to_json(e.va_line)}};
  Json core{{"vwap_color", color_to_json_array(v.core.vwap_color)},
            {"vwap_line_width", v.core.vwap_line_width},
            {"vwap_line_style", text_json(v.core.vwap_line_style, kLineStyleTexts)},
            {"bands", bands_to_json(v.core.bands)},
            {"va_extension", std::move(extension)}};
  return Json{{"period", text_json(v.period, kVwapPeriodTexts)},
              {"source", text_json(v.source, kPriceSourceTexts)},
              {"session_open_hour", v.session_open_hour},
              {"session_open_minute", v.session_open_minute},
              {"render_count", v.render_count},
              {"core", std::move(core)}};
}

Json rvwap_to_json(const RvwapSettings& r) {
  Json levels = Json::array();
  for (const RvwapLevel& l : r.levels) {
    levels.push_back(Json{{"visible", l.visible},
                          {"days", l.days},
                          {"color", color_to_json_array(l.color)},
                          {"line_style", text_json(l.line_style, kLineStyleTexts)},
                          {"line_width", l.line_width}});
  }
  return Json{{"source", text_json(r.source, kPriceSourceTexts)}, {"levels", std::move(levels)}};
}

Json delta_to_json(const DeltaSettings& d) {
  return Json{{"mode", text_json(d.mode, kDeltaDisplayModeTexts)},
              {"positive_color", color_to_json_array(d.positive_color)},
              {"negative_color", color_to_json_array(d.negative_color)},
              {"unit", text_json(d.unit, kVolumeUnitTexts)},
              {"source", text_json(d.source, kFlowSourceTexts)},
              {"venues", venues_to_json(d.venues)},
              {"show_divergence", d.show_divergence},
              {"bullish_div_color", color_to_json_array(d.bullish_div_color)},
              {"bearish_div_color", color_to_json_array(d.bearish_div_color)},
              {"smooth_enabled", d.smooth_enabled},
              {"smooth_kind", text_json(d.smooth_kind, kMaBasisTexts)},
              {"smooth_period", d.smooth_period}};
}

Json cvd_to_json(const CvdSettings& c) {
  return Json{{"mode", text_json(c.mode, kCvdDisplayModeTexts)},
              {"line_color", color_to_json_array(c.line_color)},
              {"positive_color", color_to_json_array(c.positive_color)},
              {"negative_color", color_to_json_array(c.negative_color)},
              {"unit", text_json(c.unit, kVolumeUnitTexts)},
              {"source", text_json(c.source, kFlowSourceTexts)},
              {"venues", venues_to_json(c.venues)}};
}

Json vpvr_to_json(const VpvrSettings& v) {
  return Json{{"mode", text_json(v.mode, kProfileVolumeModeTexts)},
              {"unit", text_json(v.unit, kVolumeUnitTexts)},
              {"display_mode", text_json(v.display_mode, kVpvrDisplayModeTexts)},
              {"placement", text_json(v.placement, kProfilePlacementTexts)},
              {"ticks_per_row", v.ticks_per_row},
              {"volume_color", color_to_json_array(v.volume_color)},
              {"delta_positive_color", color_to_json_array(v.delta_positive_color)},
              {"delta_negative_color", color_to_json_array(v.delta_negative_color)},
              {"value_area_pct", json_value_from_f32(v.value_area_pct)},
              {"show_vah", v.show_vah},
              {"show_val", v.show_val},
              {"show_poc", v.show_poc},
              {"poc_color", color_to_json_array(v.poc_color)},
              {"va_color", color_to_json_array(v.va_color)}};
}

Json absorption_to_json(const AbsorptionSettings& a) {
  return Json{{"extreme_rows", a.extreme_rows},
              {"min_share_pct", a.min_share_pct},
              {"buy_color", color_to_json_array(a.buy_color)},
              {"sell_color", color_to_json_array(a.sell_color)},
              {"opacity_pct", a.opacity_pct},
              {"bubble_size", json_value_from_f32(a.bubble_size)}};
}

// --- reading -----------------------------------------------------------------

// A count narrowed to one byte, saturating.
std::optional<std::uint8_t> count_u8(const LookupFields& f, std::string_view key) {
  auto v = f.unsigned_integer(key);
  if (!v) return std::nullopt;
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(*v, 255));
}
// A band list is replaced only when at least one band is readable.
void take_bands(const LookupFields& f, std::vector<BandLine>& out) {
  const Json* v = f.find("bands");
  if (!v || !v->is_array()) return;
  auto bands = read_band_lines(*v);
  if (!bands.empty()) out = std::move(bands);
}
void take_venues(const LookupFields& f, std::vector<FlowVenue>& out) {
  const Json* v = f.find("venues");
  if (!v || !v->is_array()) return;
  out.clear();
  for (const Json& e : *v) {
    if (!e.is_string()) continue;
    if (auto venue = parse_flow_venue(e.get_ref<const std::string&>())) out.push_back(*venue);
  }
}
VolumeUnit unit_of(const LookupFields& f) { return f.text_is("unit", "coin") ? VolumeUnit::Coin : VolumeUnit::Usdt; }
FlowSource source_of(const LookupFields& f) {
  return f.text_is("source", "tick") ? FlowSource::Tick : FlowSource::Kline;
}
MaBasis basis_of(const LookupFields& f, std::string_view key) {
  return f.text_is(key, "ema") ? MaBasis::Ema : MaBasis::Sma;
}

void apply_boll(BollSettings& b, const LookupFields& f) {
  take_u32(f, "period", b.period);
  b.source = f.choice<PriceSource>("source", kPriceSourceTexts).value_or(PriceSource::Close);
  b.basis_type = basis_of(f, "basis_type");
  if (const Json* middle = f.find("middle")) {
    const LookupFields m(*middle);
    take_flag(m, "visible", b.middle.visible);
    take_color(m, "color", b.middle.color);
    take_style(m, "line_style", b.middle.line_style);
    take_u32(m, "line_width", b.middle.line_width);
  }
  take_bands(f, b.bands);
  take_flag(f, "show_labels", b.show_labels);
}

std::uint64_t vwap_default_render_count(VwapPeriod period) {
  switch (period) {
    case VwapPeriod::Day:
      return 30;
    case VwapPeriod::Week:
      return 16;
    case VwapPeriod::Month:
      return 12;
    case VwapPeriod::Quarter:
      return 8;
    case VwapPeriod::Year:
      return 6;
  }
  return 30;
}

void apply_vwap(VwapSettings& v, const LookupFields& f) {
  v.period = f.choice<VwapPeriod>("period", kVwapPeriodTexts).value_or(VwapPeriod::Day);
  v.source = f.choice<PriceSource>("source", kPriceSourceTexts).value_or(PriceSource::Hlc3);
  take_u32(f, "session_open_hour", v.session_open_hour);
  take_u32(f, "session_open_minute", v.session_open_minute);
  v.render_count = f.unsigned_integer("render_count").value_or(vwap_default_render_count(v.period));
  const Json* core = f.find("core");
  if (!core) return;
  const LookupFields c(*core);
  take_color(c, "vwap_color", v.core.vwap_color);
  take_u32(c, "vwap_line_width", v.core.vwap_line_width);
  take_style(c, "vwap_line_style", v.core.vwap_line_style);
  take_bands(c, v.core.bands);
  const Json* extension = c.find("va_extension");
  if (!extension) return;
  VaExtension& e = v.core.va_extension;
  const LookupFields x(*extension);
  take_flag(x, "enabled", e.enabled);
  e.first_touch = x.text_is("extend_mode", "first_touch");
  take_color(x, "fill_color", e.fill_color);
  if (auto o = x.f32("fill_opacity")) e.fill_opacity = *o;
  e.vwap_line = read_line_style_object(*extension, "vwap_line", e.vwap_line);
  e.va_line = read_line_style_object(*extension, "va_line", e.va_line);
}

void apply_rvwap(RvwapSettings& r, const LookupFields& f) {
  r.source = f.choice<PriceSource>("source", kPriceSourceTexts).value_or(PriceSource::Hlc3);
  const Json* v = f.find("levels");
  if (!v || !v->is_array()) return;
  auto levels = read_rvwap_levels(*v);
  if (!levels.empty()) r.levels = std::move(levels);
}

void apply_delta(DeltaSettings& d, const LookupFields& f) {
  d.mode = f.text_is("mode", "histogram") ? DeltaDisplayMode::Histogram : DeltaDisplayMode::Candlestick;
  take_color(f, "positive_color", d.positive_color);
  take_color(f, "negative_color", d.negative_color);
  d.unit = unit_of(f);
  d.source = source_of(f);
  take_venues(f, d.venues);
  take_flag(f, "show_divergence", d.show_divergence);
  take_color(f, "bullish_div_color", d.bullish_div_color);
  take_color(f, "bearish_div_color", d.bearish_div_color);
  take_flag(f, "smooth_enabled", d.smooth_enabled);
  d.smooth_kind = basis_of(f, "smooth_kind");
  if (auto p = f.unsigned_integer("smooth_period"))
    d.smooth_period = std::clamp<std::uint32_t>(saturate_u32(*p), 2, 50);
}

void apply_cvd(CvdSettings& c, const LookupFields& f) {
  c.mode = f.text_is("mode", "candlestick") ? CvdDisplayMode::Candlestick : CvdDisplayMode::Line;
  take_color(f, "line_color", c.line_color);
  take_color(f, "positive_color", c.positive_color);
  take_color(f, "negative_color", c.negative_color);
  c.unit = unit_of(f);
  c.source = source_of(f);
  take_venues(f, c.venues);
}

void apply_vpvr(VpvrSettings& v, const LookupFields& f) {
  if (auto m = f.choice<ProfileVolumeMode>("mode", kProfileVolumeModeTexts)) v.mode = *m;
  v.unit = unit_of(f);
  if (auto d = f.choice<VpvrDisplayMode>("display_mode", kVpvrDisplayModeTexts)) v.display_mode = *d;
  if (auto p = f.choice<ProfilePlacement>("placement", kProfilePlacementTexts)) v.placement = *p;
  if (auto n = f.unsigned_integer("ticks_per_row")) {
    v.ticks_per_row = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, kMinTicksPerRow, kMaxTicksPerRow));
  }
  take_color(f, "volume_color", v.volume_color);
  take_color(f, "delta_positive_color", v.delta_positive_color);
  take_color(f, "delta_negative_color", v.delta_negative_color);
  if (auto p = f.f32("value_area_pct")) v.value_area_pct = *p;
  take_flag(f, "show_vah", v.show_vah);
  take_flag(f, "show_val", v.show_val);
  take_flag(f, "show_poc", v.show_poc);
  take_color(f, "poc_color", v.poc_color);
  take_color(f, "va_color", v.va_color);
}

void apply_absorption(AbsorptionSettings& a, const LookupFields& f) {
  if (auto n = f.unsigned_integer("extreme_rows")) a.extreme_rows = std::clamp<std::uint32_t>(saturate_u32(*n), 1, 8);
  if (auto n = count_u8(f, "min_share_pct")) a.min_share_pct = std::clamp<std::uint8_t>(*n, 5, 80);
  take_color(f, "buy_color", a.buy_color);
  take_color(f, "sell_color", a.sell_color);
  if (auto n = count_u8(f, "opacity_pct")) a.opacity_pct = std::clamp<std::uint8_t>(*n, 5, 100);
  if (auto s = f.f32("bubble_size")) a.bubble_size = std::clamp(*s, 16.0f, 48.0f);
}

void recolor_indicators(std::vector<PresentationIndicator>& indicators, PresentationIndicatorKind kind,
                        const Rgba& color) {
  for (PresentationIndicator& i : indicators) {
    if (i.kind == kind) i.color = color;
  }
}

// Replaces an instance list from the array key `list`, or with one entry
// from the object key `single`; keeps it when the document has neither.
template <class T, class Apply>
void apply_instances(std::vector<T>& out, const LookupFields& f, std::string_view list, std::string_view single,
                     Apply apply) {
  const Json* many = f.find(list);
  if (many && many->is_array()) {
    out.clear();
    out.reserve(many->size());
    for (const Json& e : *many) {
      T entry{};
      apply(entry, e);
      out.push_back(std::move(entry));
    }
    return;
  }
  if (const Json* one = f.find(single)) {
    T entry{};
    apply(entry, *one);
    out.assign(1, std::move(entry));
  }
}

}  // namespace

Json chart_config_to_json(const PlotAppearanceState& state) {
  const ChartStudySettings& s = state.study_settings;
  Json tpos = Json::array();
  for (const TpoSettings& t : state.tpo_settings) tpos.push_back(tpo_settings_to_json(t));
  Json range_tpos = Json::array();
  for (const RangeTpoSettings& r : state.range_tpo_settings) range_tpos.push_back(range_tpo_settings_to_json(r));
  Json vps = Json::array();
  for (const VolumeProfileSettings& v : state.vp_settings) vps.push_back(volume_profile_settings_to_json(v));
  Json doc = Json::object();
  doc["version"] = 1;
  doc["sma"] = level_lines_object_to_json(s.sma);
  doc["ema"] = level_lines_object_to_json(s.ema);
  doc["boll"] = boll_to_json(s.boll);
  doc["vwap"] = vwap_to_json(s.vwap);
  doc["rvwap"] = rvwap_to_json(s.rvwap);
  doc["delta"] = delta_to_json(s.delta);
  doc["cvd"] = cvd_to_json(s.cvd);
  doc["vpvr"] = vpvr_to_json(s.vpvr);
  doc["tpo"] = tpo_settings_to_json(state.tpo_settings.empty() ? TpoSettings{} : state.tpo_settings.front());
  doc["tpos"] = std::move(tpos);
  doc["range_tpo"] = range_tpo_settings_to_json(RangeTpoSettings{});
  doc["range_tpos"] = std::move(range_tpos);
  doc["vp"] =
      volume_profile_settings_to_json(state.vp_settings.empty() ? VolumeProfileSettings{} : state.vp_settings.front());
  doc["vps"] = std::move(vps);
  doc["absorption"] = absorption_to_json(s.absorption);
  doc["ob_profile"] = ob_profile_to_json(s.ob_profile);
  doc["ob_heatmap"] = ob_heatmap_to_json(s.ob_heatmap);
  return doc;
}

void apply_chart_config_json(PlotAppearanceState& state, const Json& document) {
  ChartStudySettings& s = state.study_settings;
  if (!document.is_object()) {
    for (auto [kind, levels] :
         {std::pair{PresentationIndicatorKind::Sma, &s.sma}, {PresentationIndicatorKind::Ema, &s.ema}}) {
      const bool has_entry = std::any_of(state.indicators.begin(), state.indicators.end(),
                                         [kind](const PresentationIndicator& i) { return i.kind == kind; });
      if (has_entry) *levels = level_lines_from_indicators(kind, state.indicators);
    }
    return;
  }
  const LookupFields f(document);
  if (auto levels = read_level_lines(f.find("sma"))) s.sma = std::move(*levels);
  if (auto levels = read_level_lines(f.find("ema"))) s.ema = std::move(*levels);
  // A study key whose value is not an object reads as an object without keys.
  if (const Json* v = f.find("boll")) apply_boll(s.boll, LookupFields(*v));
  if (const Json* v = f.find("vwap")) apply_vwap(s.vwap, LookupFields(*v));
  if (const Json* v = f.find("rvwap")) apply_rvwap(s.rvwap, LookupFields(*v));
  if (const Json* v = f.find("delta")) apply_delta(s.delta, LookupFields(*v));
  if (const Json* v = f.find("cvd")) apply_cvd(s.cvd, LookupFields(*v));
  if (const Json* v = f.find("vpvr")) {
    apply_vpvr(s.vpvr, LookupFields(*v));
    recolor_indicators(state.indicators, PresentationIndicatorKind::Vpvr, s.vpvr.volume_color);
  }
  if (const Json* v = f.find("absorption")) {
    apply_absorption(s.absorption, LookupFields(*v));
    recolor_indicators(state.indicators, PresentationIndicatorKind::Absorption, s.absorption.buy_color);
  }
  if (const Json* v = f.find("ob_profile")) apply_ob_profile_json(s.ob_profile, *v);
  if (const Json* v = f.find("ob_heatmap")) apply_ob_heatmap_json(s.ob_heatmap, *v);

  apply_instances(state.tpo_settings, f, "tpos", "tpo", apply_tpo_settings_json);
  // Only the list itself replaces the range TPO instances: the single
  // `range_tpo` object is always the default and carries no instance.
  if (const Json* v = f.find("range_tpos"); v && v->is_array()) {
    apply_instances(state.range_tpo_settings, f, "range_tpos", "", apply_range_tpo_settings_json);
  }
  apply_instances(state.vp_settings, f, "vps", "vp", apply_volume_profile_settings_json);
}

std::vector<LevelLine> level_lines_from_indicators(PresentationIndicatorKind kind,
                                                   std::span<const PresentationIndicator> indicators) {
  std::vector<LevelLine> out;
  for (const PresentationIndicator& i : indicators) {
    if (i.kind != kind) continue;
    const std::uint64_t period = i.period == 0 ? 1 : i.period;
    out.push_back(LevelLine{saturate_u32(period), i.color, 2, LineStyle::Solid, i.visible});
  }
  if (!out.empty()) return out;
  const ChartStudySettings defaults = chart_study_settings_default();
  return kind == PresentationIndicatorKind::Ema ? defaults.ema : defaults.sma;
}

}  // namespace qv::domain
