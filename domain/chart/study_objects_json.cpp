// The study objects of the chart configuration document: value forms, line
// readers, the order-book objects and the TPO, range TPO and volume profile
// objects.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/json/value.hpp"
#include "domain/chart/chart_config_json.hpp"
#include "domain/chart/study_json_take.hpp"
#include "domain/config/drawing_settings.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;
using namespace study_json;

// A list of start keys: the non-negative integers of an array, in order.
void take_key_list(const LookupFields& f, std::string_view key, std::vector<std::uint64_t>& out) {
  const Json* v = f.find(key);
  if (!v || !v->is_array()) return;
  out.clear();
  for (const Json& e : *v) {
    if (auto n = non_negative_integer(e)) out.push_back(*n);
  }
}

// Six flags from an older venue list: booleans set their slot, anything else
// (or a missing element) is on for the first four slots and off for the two
// newer venues.
VenueFlags legacy_venue_flags(const Json& array) {
  VenueFlags out{true, true, true, true, false, false};
  for (std::size_t i = 0; i < out.size() && i < array.size(); ++i) {
    if (array[i].is_boolean()) out[i] = array[i].get<bool>();
  }
  return out;
}

// The slots of `flags` whose array element is a boolean.
void overlay_venue_flags(const Json* array, VenueFlags& flags) {
  if (!array || !array->is_array()) return;
  for (std::size_t i = 0; i < flags.size() && i < array->size(); ++i) {
    if ((*array)[i].is_boolean()) flags[i] = (*array)[i].get<bool>();
  }
}

bool any_flag(const VenueFlags& flags) {
  return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

constexpr std::size_t kBybitSlot = 0;
constexpr std::size_t kBinanceSlot = 1;
constexpr std::size_t kHyperliquidSlot = 2;
constexpr std::size_t kBitgetCfdSlot = 5;

// The fields the TPO and the range TPO share.
void write_tpo_profile_style(Json& o, const TpoProfileStyle& s) {
  o["block_size"] = tpo_block_size_text(s.block_size);
  o["ticks_per_row"] = s.ticks_per_row;
  o["letter_layout"] = text_json(s.letter_layout, kTpoLetterLayoutTexts);
  o["block_shape"] = text_json(s.block_shape, kTpoBlockShapeTexts);
  o["va_percentage"] = json_value_from_f32(s.va_percentage);
  o["ib_range"] = s.ib_range;
  o["show_letters"] = s.show_letters;
  o["show_open_block"] = s.show_open_block;
  o["show_close_block"] = s.show_close_block;
  o["show_poc"] = s.show_poc;
  o["show_vah"] = s.show_vah;
  o["show_val"] = s.show_val;
  o["show_ib"] = s.show_ib;
  o["show_singles"] = s.show_singles;
  o["show_poor_high"] = s.show_poor_high;
  o["show_poor_low"] = s.show_poor_low;
  o["va_inside_color"] = color_to_json_array(s.va_inside_color);
  o["va_outside_color"] = color_to_json_array(s.va_outside_color);
  o["va_inside_alpha"] = json_value_from_f32(s.va_inside_alpha);
  o["va_outside_alpha"] = json_value_from_f32(s.va_outside_alpha);
  o["show_va_bg"] = s.show_va_bg;
  o["extend_va_bg"] = s.extend_va_bg;
  o["va_bg_color"] = color_to_json_array(s.va_bg_color);
  o["va_bg_opacity"] = json_value_from_f32(s.va_bg_opacity);
  o["extend_ib"] = s.extend_ib;
  o["extend_poc"] = s.extend_poc;
  o["extend_singles"] = s.extend_singles;
  o["extend_vah"] = s.extend_vah;
  o["extend_val"] = s.extend_val;
  o["extend_poor_high"] = s.extend_poor_high;
  o["extend_poor_low"] = s.extend_poor_low;
  o["poc_color"] = color_to_json_array(s.poc_color);
  o["vah_color"] = color_to_json_array(s.vah_color);
  o["val_color"] = color_to_json_array(s.val_color);
  o["vah_line_style"] = text_json(s.vah_line_style, kLineStyleTexts);
  o["vah_line_width"] = json_value_from_f32(s.vah_line_width);
  o["val_line_style"] = text_json(s.val_line_style, kLineStyleTexts);
  o["val_line_width"] = json_value_from_f32(s.val_line_width);
  o["ib_color"] = color_to_json_array(s.ib_color);
  o["ib_bar_width"] = json_value_from_f32(s.ib_bar_width);
  o["singles_color"] = color_to_json_array(s.singles_color);
  o["poor_high_color"] = color_to_json_array(s.poor_high_color);
  o["poor_high_line_style"] = text_json(s.poor_high_line_style, kLineStyleTexts);
  o["poor_high_line_width"] = json_value_from_f32(s.poor_high_line_width);
  o["poor_low_color"] = color_to_json_array(s.poor_low_color);
  o["poor_low_line_style"] = text_json(s.poor_low_line_style, kLineStyleTexts);
  o["poor_low_line_width"] = json_value_from_f32(s.poor_low_line_width);
  o["open_block_color"] = color_to_json_array(s.open_block_color);
  o["close_block_color"] = color_to_json_array(s.close_block_color);
}

void apply_tpo_profile_style(TpoProfileStyle& s, const LookupFields& f) {
  s.block_size = parse_tpo_block_size(f.find("block_size"));
  s.letter_layout = f.text_is("letter_layout", "expanded") ? TpoLetterLayout::Expanded : TpoLetterLayout::Stacked;
  s.block_shape = f.choice<TpoBlockShape>("block_shape", kTpoBlockShapeTexts).value_or(TpoBlockShape::Circle);
  take_u32(f, "ticks_per_row", s.ticks_per_row);
  take_u32(f, "ib_range", s.ib_range);
  for (auto [key, field] : {std::pair{"va_percentage", &s.va_percentage},
                            {"va_inside_alpha", &s.va_inside_alpha},
                            {"va_outside_alpha", &s.va_outside_alpha},
                            {"va_bg_opacity", &s.va_bg_opacity},
                            {"vah_line_width", &s.vah_line_width},
                            {"val_line_width", &s.val_line_width},
                            {"ib_bar_width", &s.ib_bar_width},
                            {"poor_high_line_width", &s.poor_high_line_width},
                            {"poor_low_line_width", &s.poor_low_line_width}}) {
    take_f32(f, key, *field);
  }
  for (auto [key, field] : {std::pair{"show_letters", &s.show_letters},
                            {"show_open_block", &s.show_open_block},
                            {"show_close_block", &s.show_close_block},
                            {"show_poc", &s.show_poc},
                            {"show_vah", &s.show_vah},
                            {"show_val", &s.show_val},
                            {"show_ib", &s.show_ib},
                            {"show_singles", &s.show_singles},
                            {"show_poor_high", &s.show_poor_high},
                            {"show_poor_low", &s.show_poor_low},
                            {"show_va_bg", &s.show_va_bg},
                            {"extend_va_bg", &s.extend_va_bg},
                            {"extend_ib", &s.extend_ib},
                            {"extend_poc", &s.extend_poc},
                            {"extend_singles", &s.extend_singles},
                            {"extend_vah", &s.extend_vah},
                            {"extend_val", &s.extend_val},
                            {"extend_poor_high", &s.extend_poor_high},
                            {"extend_poor_low", &s.extend_poor_low}}) {
    take_flag(f, key, *field);
  }
  for (auto [key, field] : {std::pair{"va_inside_color", &s.va_inside_color},
                            {"va_outside_color", &s.va_outside_color},
                            {"va_bg_color", &s.va_bg_color},
                            {"poc_color", &s.poc_color},
                            {"vah_color", &s.vah_color},
                            {"val_color", &s.val_color},
                            {"ib_color", &s.ib_color},
                            {"singles_color", &s.singles_color},
                            {"poor_high_color", &s.poor_high_color},
                            {"poor_low_color", &s.poor_low_color},
                            {"open_block_color", &s.open_block_color},
                            {"close_block_color", &s.close_block_color}}) {
    take_color(f, key, *field);
  }
  take_style(f, "vah_line_style", s.vah_line_style);
  take_style(f, "val_line_style", s.val_line_style);
  take_style(f, "poor_high_line_style", s.poor_high_line_style);
  take_style(f, "poor_low_line_style", s.poor_low_line_style);
}

}  // namespace

// --- shared value forms ------------------------------------------------------

Json color_to_json_array(const Rgba& color) { return Json::array({color[0], color[1], color[2], color[3]}); }

Json json_value_from_f32(float value) {
  return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr);
}

Json json_value_from_f64(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json venue_flags_to_array(const VenueFlags& flags) {
  Json out = Json::array();
  for (bool b : flags) out.push_back(b);
  return out;
}

std::optional<LineStyle> parse_line_style(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& s = value->get_ref<const std::string&>();
  for (std::size_t i = 0; i < kLineStyleTexts.size(); ++i) {
    if (kLineStyleTexts[i] == s) return static_cast<LineStyle>(i);
  }
  return std::nullopt;
}

LineStyleSpec read_line_style_object(const Json& parent, std::string_view key, const LineStyleSpec& current) {
  const LookupFields outer(parent);
  LineStyleSpec out = current;
  if (const Json* line = outer.find(key)) {
    const LookupFields f(*line);
    take_color(f, "color", out.color);
    take_style(f, "style", out.style);
    take_u32(f, "width", out.width);
    return out;
  }
  take_color(outer, "border_color", out.color);
  take_style(outer, "border_style", out.style);
  take_u32(outer, "border_width", out.width);
  return out;
}

std::optional<std::vector<LevelLine>> read_level_lines(const Json* study) {
  if (!study) return std::nullopt;
  const Json* levels = LookupFields(*study).find("levels");
  if (!levels || !levels->is_array() || levels->empty()) return std::nullopt;
  std::vector<LevelLine> out;
  out.reserve(levels->size());
  for (const Json& e : *levels) {
    const LookupFields f(e);
    auto visible = f.boolean("visible");
    auto period = f.unsigned_integer("period");
    auto color = f.color("color");
    auto style = parse_line_style(f.find("line_style"));
    auto width = f.unsigned_integer("line_width");
    if (!visible || !period || !color || !style || !width) return std::nullopt;
    out.push_back(LevelLine{saturate_u32(*period), *color, saturate_u32(*width), *style, *visible});
  }
  return out;
}

Json level_lines_object_to_json(std::span<const LevelLine> levels) {
  Json list = Json::array();
  for (const LevelLine& l : levels) {
    list.push_back(Json{{"visible", l.visible},
                        {"period", l.period},
                        {"color", color_to_json_array(l.color)},
                        {"line_style", text_json(l.line_style, kLineStyleTexts)},
                        {"line_width", l.line_width}});
  }
  return Json{{"levels", std::move(list)}};
}

std::optional<BandLine> read_band_line(const Json& value) {
  const LookupFields f(value);
  BandLine b;
  auto visible = f.boolean("visible");
  if (!visible) return std::nullopt;
  b.visible = *visible;
  auto multiplier = f.f32("multiplier");
  if (!multiplier) return std::nullopt;
  b.multiplier = *multiplier;
  auto line_color = f.color("line_color");
  if (!line_color) return std::nullopt;
  b.line_color = *line_color;
  auto style = parse_line_style(f.find("line_style"));
  if (!style) return std::nullopt;
  b.line_style = *style;
  auto width = f.unsigned_integer("line_width");
  if (!width) return std::nullopt;
  b.line_width = saturate_u32(*width);
  auto fill_enabled = f.boolean("fill_enabled");
  if (!fill_enabled) return std::nullopt;
  b.fill_enabled = *fill_enabled;
  auto fill_color = f.color("fill_color");
  if (!fill_color) return std::nullopt;
  b.fill_color = *fill_color;
  auto fill_opacity = f.f32("fill_opacity");
  if (!fill_opacity) return std::nullopt;
  b.fill_opacity = *fill_opacity;
  return b;
}

std::optional<RvwapLevel> read_rvwap_level(const Json& value) {
  const LookupFields f(value);
  auto visible = f.boolean("visible");
  auto days = f.unsigned_integer("days");
  auto color = f.color("color");
  auto style = parse_line_style(f.find("line_style"));
  auto width = f.unsigned_integer("line_width");
  if (!visible || !days || !color || !style || !width) return std::nullopt;
  RvwapLevel l;
  l.visible = *visible;
  l.days = std::clamp<std::uint32_t>(saturate_u32(*days), 1, 3650);
  l.color = *color;
  l.line_style = *style;
  l.line_width = std::clamp<std::uint32_t>(saturate_u32(*width), 1, 4);
  return l;
}

namespace {
// The accepted elements of an array: nothing is allocated until the first
// one, which reserves room for four.
template <class T, class Read>
std::vector<T> read_elements(const Json& array, Read read) {
  std::vector<T> out;
  if (!array.is_array()) return out;
  for (const Json& e : array) {
    if (auto v = read(e)) {
      if (out.empty()) out.reserve(4);
      out.push_back(std::move(*v));
    }
  }
  return out;
}
}  // namespace

std::vector<BandLine> read_band_lines(const Json& array) { return read_elements<BandLine>(array, read_band_line); }

std::vector<RvwapLevel> read_rvwap_levels(const Json& array) {
  return read_elements<RvwapLevel>(array, read_rvwap_level);
}

// --- labels, parsers and clamps ----------------------------------------------

std::string tpo_period_label(const TpoBlockSize& size) {
  if (size.kind == TpoPeriodKind::FollowChart) return "跟随图表";
  return tpo_period_text(size);
}

std::optional<FlowVenue> parse_flow_venue(std::string_view text) {
  struct Alias {
    std::string_view text;
    FlowVenue venue;
  };
  static constexpr Alias kAliases[] = {{"binance-spot", FlowVenue::BinanceSpot},
                                       {"bybit-spot", FlowVenue::BybitSpot},
                                       {"okex-spot", FlowVenue::OkexSpot},
                                       {"okx-spot", FlowVenue::OkexSpot},
                                       {"binance-linear", FlowVenue::BinanceLinear},
                                       {"binance", FlowVenue::BinanceLinear},
                                       {"bybit-linear", FlowVenue::BybitLinear},
                                       {"bybit", FlowVenue::BybitLinear},
                                       {"okex-linear", FlowVenue::OkexLinear},
                                       {"okx", FlowVenue::OkexLinear},
                                       {"okex", FlowVenue::OkexLinear}};
  for (const Alias& a : kAliases) {
    if (a.text == text) return a.venue;
  }
  return std::nullopt;
}

namespace {
template <class E, std::size_t N>
std::optional<E> exact_text(std::string_view text, const std::array<std::string_view, N>& texts) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}
}  // namespace

std::optional<HeatmapTheme> parse_heatmap_theme(std::string_view text) {
  return exact_text<HeatmapTheme>(text, kHeatmapThemeTexts);
}
std::optional<HeatmapBucket> parse_heatmap_bucket(std::string_view text) {
  return exact_text<HeatmapBucket>(text, kHeatmapBucketTexts);
}
std::optional<HeatmapRetention> parse_heatmap_retention(std::string_view text) {
  return exact_text<HeatmapRetention>(text, kHeatmapRetentionTexts);
}

void venue_support_flags(VenueFlags& spot, VenueFlags& perpetual, bool keep) {
  spot[kBitgetCfdSlot] = false;
  perpetual[kBitgetCfdSlot] = false;
  spot[kHyperliquidSlot] = false;
  if (!keep && !any_flag(spot) && !any_flag(perpetual)) perpetual[kBybitSlot] = true;
}

void clamp_ob_profile_settings(ObProfileSettings& s) {
  s.ticks_per_row = std::clamp<std::uint32_t>(s.ticks_per_row, 1, 500);
  s.width = std::min(std::max(s.width, 0.08f), 0.35f);
  venue_support_flags(s.spot_venues, s.perpetual_venues, s.legacy_venues.has_value() || s.current_venue_only);
}

void book_settings_sanitize(BookDisplaySettings& s) {
  s.top_n = std::clamp<std::uint64_t>(s.top_n, 1, 10);
  s.min_notional = std::isfinite(s.min_notional) ? std::clamp(s.min_notional, 0.0, 1e15) : 0.0;
  s.range_percent = std::isfinite(s.range_percent) ? std::clamp(s.range_percent, 0.01, 100.0) : 2.0;
  s.persistence_ms = std::min<std::uint64_t>(s.persistence_ms, 86'400'000);
  s.history_samples = std::clamp<std::uint32_t>(s.history_samples, 1, 60);
}

void chart_config_sanitize(ObHeatmapSettings& s) {
  s.noise_filter = std::isfinite(s.noise_filter) ? std::clamp(s.noise_filter, 0.0f, 0.8f) : 0.0f;
  for (double* v : {&s.floor, &s.min_bound, &s.max_bound, &s.ceiling}) {
    *v = std::isfinite(*v) ? std::max(*v, 0.0) : 0.0;
  }
  s.min_bound = std::max(s.min_bound, s.floor);
  s.max_bound = std::max(s.max_bound, s.min_bound);
  s.ceiling = std::max({s.ceiling, s.max_bound, 0.01});
  const double m = std::min(1.0, std::max(s.ceiling, 1.0) * 0.0001);
  if (s.floor >= s.min_bound) s.min_bound = s.floor + m;
  if (s.min_bound >= s.max_bound) s.max_bound = s.min_bound + m;
  if (s.max_bound >= s.ceiling) s.ceiling = s.max_bound + m;
  s.opacity = std::isfinite(s.opacity) ? std::clamp(s.opacity, 0.05f, 1.0f) : 0.05f;
}

// --- order-book objects ------------------------------------------------------

Json book_display_settings_to_json(const BookDisplaySettings& s) {
  static constexpr std::array<std::string_view, 3> kModes{"Heatmap", "Levels", "Combined"};
  return Json{{"mode", text_json(s.mode, kModes)},
              {"top_n", s.top_n},
              {"min_notional", json_value_from_f64(s.min_notional)},
              {"range_percent", json_value_from_f64(s.range_percent)},
              {"persistence_ms", s.persistence_ms},
              {"history_samples", s.history_samples}};
}

Json ob_profile_to_json(const ObProfileSettings& s) {
  return Json{{"ticks_per_row", s.ticks_per_row},
              {"width", json_value_from_f32(s.width)},
              {"current_venue_only", s.current_venue_only},
              {"spot_venues", venue_flags_to_array(s.spot_venues)},
              {"perpetual_venues", venue_flags_to_array(s.perpetual_venues)},
              {"legacy_venues", s.legacy_venues ? venue_flags_to_array(*s.legacy_venues) : Json(nullptr)},
              {"unit", text_json(s.unit, kBookSizeUnitTexts)},
              {"placement", text_json(s.placement, kProfilePlacementTexts)}};
}

void apply_ob_profile_json(ObProfileSettings& s, const Json& value) {
  const LookupFields f(value);
  if (auto n = f.unsigned_integer("ticks_per_row"))
    s.ticks_per_row = std::clamp<std::uint32_t>(saturate_u32(*n), 1, 500);
  if (auto w = f.f32("width")) s.width = std::min(std::max(*w, 0.08f), 0.35f);
  s.current_venue_only = f.boolean("current_venue_only").value_or(true);
  if (auto u = f.choice<BookSizeUnit>("unit", kBookSizeUnitTexts)) s.unit = *u;
  if (auto p = f.choice<ProfilePlacement>("placement", kProfilePlacementTexts)) s.placement = *p;

  const Json* legacy = f.find("legacy_venues");
  const Json* spot = f.find("spot_venues");
  const Json* perpetual = f.find("perpetual_venues");
  const Json* oldest = f.find("selected_venues");
  if (legacy && legacy->is_array()) {
    s.legacy_venues = legacy_venue_flags(*legacy);
    s.spot_venues = {};
    s.perpetual_venues = {};
  } else if (spot || perpetual) {
    overlay_venue_flags(spot, s.spot_venues);
    overlay_venue_flags(perpetual, s.perpetual_venues);
    s.legacy_venues.reset();
    clamp_ob_profile_settings(s);
  } else if (oldest && oldest->is_array()) {
    VenueFlags flags = legacy_venue_flags(*oldest);
    if (!any_flag(flags)) flags[kBinanceSlot] = true;
    s.legacy_venues = flags;
    s.spot_venues = {};
    s.perpetual_venues = {};
  }
}

Json ob_heatmap_to_json(const ObHeatmapSettings& s) {
  return Json{{"liquidity_v1", book_display_settings_to_json(s.liquidity)},
              {"group_ticks", s.group_ticks},
              {"retention", text_json(s.retention, kHeatmapRetentionTexts)},
              {"bucket", text_json(s.bucket, kHeatmapBucketTexts)},
              {"min_order_qty", json_value_from_f64(s.min_order_qty)},
              {"quote_values", s.quote_values},
              {"auto_scale", s.auto_scale},
              {"intensity", json_value_from_f32(s.intensity)},
              {"opacity", json_value_from_f32(s.opacity)},
              {"theme", text_json(s.theme, kHeatmapThemeTexts)},
              {"floor", json_value_from_f64(s.floor)},
              {"min_bound", json_value_from_f64(s.min_bound)},
              {"max_bound", json_value_from_f64(s.max_bound)},
              {"ceiling", json_value_from_f64(s.ceiling)},
              {"current_venue_only", s.current_venue_only},
              {"selected_venues", venue_flags_to_array(s.venues)}};
}

void apply_ob_heatmap_json(ObHeatmapSettings& s, const Json& value) {
  const LookupFields f(value);
  std::optional<BookDisplaySettings> liquidity;
  if (const Json* v = f.find("liquidity_v1")) {
    if (auto read = json::read_value<BookDisplaySettings>(*v)) liquidity = *read;
  }
  s.liquidity = liquidity.value_or(BookDisplaySettings{liquidity::DisplayMode::Heatmap, 5, 0.0, 2.0, 10000, 2});
  book_settings_sanitize(s.liquidity);
  if (auto n = f.unsigned_integer("group_ticks")) s.group_ticks = std::clamp<std::uint32_t>(saturate_u32(*n), 1, 500);
  if (auto r = f.choice<HeatmapRetention>("retention", kHeatmapRetentionTexts)) s.retention = *r;
  if (auto b = f.choice<HeatmapBucket>("bucket", kHeatmapBucketTexts)) s.bucket = *b;
  if (auto q = f.number("min_order_qty")) s.min_order_qty = *q > 0 ? *q : 0.0;
  take_flag(f, "quote_values", s.quote_values);
  take_flag(f, "auto_scale", s.auto_scale);
  if (auto v = f.f32("intensity")) s.intensity = std::clamp(*v, 0.35f, 3.0f);
  if (auto v = f.f32("opacity")) s.opacity = std::clamp(*v, 0.05f, 1.0f);
  if (auto t = f.choice<HeatmapTheme>("theme", kHeatmapThemeTexts)) s.theme = *t;
  for (auto [key, field] : {std::pair{"floor", &s.floor},
                            {"min_bound", &s.min_bound},
                            {"max_bound", &s.max_bound},
                            {"ceiling", &s.ceiling}}) {
    if (auto v = f.number(key)) *field = *v;
  }
  s.current_venue_only = f.boolean("current_venue_only").value_or(false);
  overlay_venue_flags(f.find("selected_venues"), s.venues);
  s.venues[kBitgetCfdSlot] = false;
  if (!any_flag(s.venues)) s.venues[kBinanceSlot] = true;
  s.candle_mode = HeatmapCandleMode::Hidden;
  s.show_price_trace = false;
  s.show_trades = false;
  s.fit_full_book = false;
  chart_config_sanitize(s);
}

// --- TPO, range TPO and volume profile objects -------------------------------

std::string tpo_block_size_text(const TpoBlockSize& size) { return tpo_period_text(size); }

TpoBlockSize parse_tpo_block_size(const Json* value) {
  const TpoBlockSize fallback{};
  if (!value || !value->is_string()) return fallback;
  const auto& text = value->get_ref<const std::string&>();
  // The on-screen label of the chart's period is not a stored form.
  if (text == tpo_period_label(TpoBlockSize{TpoPeriodKind::FollowChart, 0})) return fallback;
  return tpo_period_from_text(text).value_or(fallback);
}

Json tpo_settings_to_json(const TpoSettings& s) {
  Json o = Json::object();
  write_tpo_profile_style(o, s);
  o["profile_period"] = text_json(s.profile_period, kProfilePeriodTexts);
  o["render_count"] = s.render_count;
  o["session_open_hour"] = s.session_open_hour;
  o["session_open_minute"] = s.session_open_minute;
  o["session_template"] = text_json(s.session_template, kTpoSessionTemplateTexts);
  o["session_end_hour"] = s.session_end_hour;
  o["session_end_minute"] = s.session_end_minute;
  o["merge_forward_from"] = s.merge_forward_from;
  o["expanded_profile_starts"] = s.expanded_profile_starts;
  return o;
}

void apply_tpo_settings_json(TpoSettings& s, const Json& value) {
  const LookupFields f(value);
  s.profile_period = f.choice<ProfilePeriod>("profile_period", kProfilePeriodTexts).value_or(ProfilePeriod::Day);
  s.session_template =
      f.choice<TpoSessionTemplate>("session_template", kTpoSessionTemplateTexts).value_or(TpoSessionTemplate::FullDay);
  apply_tpo_profile_style(s, f);
  take_u32(f, "session_open_hour", s.session_open_hour);
  take_u32(f, "session_open_minute", s.session_open_minute);
  take_u32(f, "session_end_hour", s.session_end_hour);
  take_u32(f, "session_end_minute", s.session_end_minute);
  take_u64(f, "render_count", s.render_count);
  take_key_list(f, "merge_forward_from", s.merge_forward_from);
  take_key_list(f, "expanded_profile_starts", s.expanded_profile_starts);
}

Json range_tpo_settings_to_json(const RangeTpoSettings& s) {
  Json o = Json::object();
  write_tpo_profile_style(o, s);
  o["from_ms"] = s.from_ms;
  o["to_ms"] = s.to_ms;
  o["show_delta_text"] = s.show_delta_text;
  return o;
}

void apply_range_tpo_settings_json(RangeTpoSettings& s, const Json& value) {
  const LookupFields f(value);
  apply_tpo_profile_style(s, f);
  take_u64(f, "from_ms", s.from_ms);
  take_u64(f, "to_ms", s.to_ms);
  take_flag(f, "show_delta_text", s.show_delta_text);
}

Json volume_profile_settings_to_json(const VolumeProfileSettings& s) {
  return Json{{"profile_period", text_json(s.profile_period, kProfilePeriodTexts)},
              {"ticks_per_row", s.ticks_per_row},
              {"va_percentage", json_value_from_f32(s.va_percentage)},
              {"render_count", s.render_count},
              {"session_open_hour", s.session_open_hour},
              {"session_open_minute", s.session_open_minute},
              {"data_mode", text_json(s.data_mode, kVolumeProfileDataModeTexts)},
              {"volume_mode", text_json(s.volume_mode, kProfileVolumeModeTexts)},
              {"unit", text_json(s.unit, kVolumeUnitTexts)},
              {"width_pct", json_value_from_f32(s.width_pct)},
              {"show_poc", s.show_poc},
              {"show_vah", s.show_vah},
              {"show_val", s.show_val},
              {"show_va_bg", s.show_va_bg},
              {"extend_va_bg", s.extend_va_bg},
              {"extend_poc", s.extend_poc},
              {"extend_vah", s.extend_vah},
              {"extend_val", s.extend_val},
              {"volume_color", color_to_json_array(s.volume_color)},
              {"delta_positive_color", color_to_json_array(s.delta_positive_color)},
              {"delta_negative_color", color_to_json_array(s.delta_negative_color)},
              {"poc_color", color_to_json_array(s.poc_color)},
              {"vah_color", color_to_json_array(s.vah_color)},
              {"val_color", color_to_json_array(s.val_color)},
              {"va_bg_color", color_to_json_array(s.va_bg_color)},
              {"va_bg_opacity", json_value_from_f32(s.va_bg_opacity)},
              {"vah_line_style", text_json(s.vah_line_style, kLineStyleTexts)},
              {"vah_line_width", json_value_from_f32(s.vah_line_width)},
              {"val_line_style", text_json(s.val_line_style, kLineStyleTexts)},
              {"val_line_width", json_value_from_f32(s.val_line_width)}};
}

void apply_volume_profile_settings_json(VolumeProfileSettings& s, const Json& value) {
  const LookupFields f(value);
  s.profile_period = f.choice<ProfilePeriod>("profile_period", kProfilePeriodTexts).value_or(ProfilePeriod::Day);
  s.data_mode = f.text_is("data_mode", "kline") ? VolumeProfileDataMode::Kline : VolumeProfileDataMode::Footprint;
  s.volume_mode = f.text_is("volume_mode", "volume")  ? ProfileVolumeMode::Volume
                  : f.text_is("volume_mode", "delta") ? ProfileVolumeMode::Delta
                                                      : ProfileVolumeMode::Combined;
  s.unit = f.text_is("unit", "coin") ? VolumeUnit::Coin : VolumeUnit::Usdt;
  if (auto n = f.unsigned_integer("ticks_per_row")) {
    s.ticks_per_row = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, kMinTicksPerRow, kMaxTicksPerRow));
  }
  if (auto v = f.f32("va_percentage")) s.va_percentage = std::clamp(*v, 1.0f, 99.0f);
  take_u64(f, "render_count", s.render_count);
  take_u32(f, "session_open_hour", s.session_open_hour);
  take_u32(f, "session_open_minute", s.session_open_minute);
  take_f32(f, "width_pct", s.width_pct);
  take_f32(f, "va_bg_opacity", s.va_bg_opacity);
  take_f32(f, "vah_line_width", s.vah_line_width);
  take_f32(f, "val_line_width", s.val_line_width);
  for (auto [key, field] : {std::pair{"show_poc", &s.show_poc},
                            {"show_vah", &s.show_vah},
                            {"show_val", &s.show_val},
                            {"show_va_bg", &s.show_va_bg},
                            {"extend_va_bg", &s.extend_va_bg},
                            {"extend_poc", &s.extend_poc},
                            {"extend_vah", &s.extend_vah},
                            {"extend_val", &s.extend_val}}) {
    take_flag(f, key, *field);
  }
  for (auto [key, field] : {std::pair{"volume_color", &s.volume_color},
                            {"delta_positive_color", &s.delta_positive_color},
                            {"delta_negative_color", &s.delta_negative_color},
                            {"poc_color", &s.poc_color},
                            {"vah_color", &s.vah_color},
                            {"val_color", &s.val_color},
                            {"va_bg_color", &s.va_bg_color}}) {
    take_color(f, key, *field);
  }
  take_style(f, "vah_line_style", s.vah_line_style);
  take_style(f, "val_line_style", s.val_line_style);
}

}  // namespace qv::domain
