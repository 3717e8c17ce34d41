#include "app/frame/drawing_settings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/numbers.hpp"

namespace qv::app {

using nlohmann::json;
namespace d = qv::domain;

namespace {

// A JSON integer that is not negative (parsed text gives unsigned numbers,
// values built in code may hold signed ones).
std::optional<std::uint64_t> non_negative_integer(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// A field reader over one JSON object: each take_* leaves its target alone
// unless the key holds a value of the expected form.
class Fields {
 public:
  explicit Fields(const json& value) : obj_(value.is_object() ? &value : nullptr) {}

  const json* find(std::string_view key) const {
    if (obj_ == nullptr) return nullptr;
    auto it = obj_->find(key);
    return it == obj_->end() ? nullptr : &*it;
  }
  bool has(std::string_view key) const { return find(key) != nullptr; }

  std::optional<bool> boolean(std::string_view key) const {
    const json* v = find(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
  }
  std::optional<double> number(std::string_view key) const {
    const json* v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
  }
  std::optional<std::uint64_t> unsigned_integer(std::string_view key) const {
    const json* v = find(key);
    return v ? non_negative_integer(*v) : std::nullopt;
  }
  std::optional<d::Rgba> color(std::string_view key) const { return color_from_json_array(find(key)); }
  // An enumeration by its exact text.
  template <class E, std::size_t N>
  std::optional<E> choice(std::string_view key, const std::array<std::string_view, N>& texts) const {
    const json* v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    const auto& s = v->get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (texts[i] == s) return static_cast<E>(i);
    }
    return std::nullopt;
  }
  bool text_is(std::string_view key, std::string_view want) const {
    const json* v = find(key);
    return v && v->is_string() && v->get_ref<const std::string&>() == want;
  }

  void take(std::string_view key, bool& out) const { out = boolean(key).value_or(out); }
  void take(std::string_view key, float& out) const {
    if (auto v = number(key)) out = narrow_to_f32(*v);
  }
  // Clamped as a double, then narrowed.
  void take_clamped(std::string_view key, float& out, double lo, double hi) const {
    if (auto v = number(key)) out = narrow_to_f32(std::clamp(*v, lo, hi));
  }
  // The low 32 bits of a non-negative integer.
  void take(std::string_view key, std::uint32_t& out) const {
    if (auto v = unsigned_integer(key)) out = static_cast<std::uint32_t>(*v);
  }
  // Clamped on the full value.
  void take_clamped(std::string_view key, std::uint32_t& out, std::uint32_t lo, std::uint32_t hi) const {
    if (auto v = unsigned_integer(key)) out = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*v, lo, hi));
  }
  void take(std::string_view key, d::Rgba& out) const { out = color(key).value_or(out); }
  template <class E, std::size_t N>
  void take(std::string_view key, E& out, const std::array<std::string_view, N>& texts) const {
    out = choice<E>(key, texts).value_or(out);
  }

 private:
  const json* obj_;
};

constexpr std::array<std::string_view, 3> kLineStyles{"solid", "dashed", "dotted"};
constexpr std::array<std::string_view, 3> kBlockShapes{"circle", "square", "letter"};
constexpr std::array<std::string_view, 5> kFillModes{"heatmap", "volume", "delta", "combined", "supply_demand"};
constexpr std::array<std::string_view, 4> kDisplayModes{"filled", "outline_volume", "outline_delta", "outline"};
constexpr std::array<std::string_view, 2> kPlacements{"left", "right"};

constexpr std::string_view kFollowChartText = "ALL";
constexpr std::string_view kFollowChartLabel = "跟随图表";

template <class E, std::size_t N>
std::string text_of(E e, const std::array<std::string_view, N>& texts) {
  return std::string(texts.at(static_cast<std::size_t>(e)));
}

// f32 widened to double; null when not finite.
json number_of(float v) { return std::isfinite(v) ? json(static_cast<double>(v)) : json(nullptr); }
json color_of(const d::Rgba& c) { return json::array({c[0], c[1], c[2], c[3]}); }

d::LineSpec line_spec_from(const Fields& f, std::string_view color, std::string_view style,
                           std::string_view width, d::LineSpec spec) {
  f.take(color, spec.color);
  f.take(style, spec.style, kLineStyles);
  f.take(width, spec.width);
  return spec;
}

// A line of the value-area extension: its own sub-object when present, else
// the shared border keys of the extension object (an earlier form).
d::LineSpec line_spec_from_json(const Fields& extension, std::string_view key, const d::LineSpec& defaults) {
  if (const json* sub = extension.find(key)) return line_spec_from(Fields(*sub), "color", "style", "width", defaults);
  return line_spec_from(extension, "border_color", "border_style", "border_width", defaults);
}

// Every element read by `element`; the list only when at least one remains.
template <class T, class F>
void take_list(const Fields& f, std::string_view key, std::vector<T>& out, F element) {
  const json* v = f.find(key);
  if (!v || !v->is_array()) return;
  std::vector<T> list;
  for (const json& e : *v) {
    if (auto item = element(e)) list.push_back(std::move(*item));
  }
  if (!list.empty()) out = std::move(list);
}

json line_spec_to_json(const d::LineSpec& s) {
  return {{"color", color_of(s.color)}, {"style", text_of(s.style, kLineStyles)}, {"width", s.width}};
}

json style_to_json(const d::DrawingStyle& s) {
  return {{"color", color_of(s.color)},
          {"stroke_width", number_of(s.stroke_width)},
          {"line_style", text_of(s.line_style, kLineStyles)},
          {"locked", s.locked},
          {"text_size", number_of(s.text_size)},
          {"magnet", s.magnet},
          {"extend", s.extend},
          {"fill_color", color_of(s.fill_color)},
          {"fill_opacity", number_of(s.fill_opacity)},
          {"show_border", s.show_border},
          {"arrow_start", s.arrow_start},
          {"arrow_end", s.arrow_end},
          {"arrow_size", number_of(s.arrow_size)}};
}

json fib_to_json(const d::FibToolSettings& s) {
  json levels = json::array();
  for (const auto& l : s.levels) {
    levels.push_back({{"ratio", number_of(l.ratio)}, {"enabled", l.enabled}, {"color", color_of(l.color)}});
  }
  return {{"levels", std::move(levels)},       {"reverse", s.reverse},
          {"fill", s.fill},                    {"fill_opacity", number_of(s.fill_opacity)},
          {"extend_left", s.extend_left},      {"extend_right", s.extend_right},
          {"show_percent", s.show_percent},    {"show_price", s.show_price}};
}

json frvp_to_json(const d::FrvpToolSettings& s) {
  return {{"ticks_per_row", s.ticks_per_row},
          {"value_area_pct", number_of(s.value_area_pct)},
          {"show_vah", s.show_vah},
          {"show_val", s.show_val},
          {"show_poc", s.show_poc},
          {"va_line_style", text_of(s.va_line_style, kLineStyles)},
          {"fill_mode", text_of(s.fill_mode, kFillModes)},
          {"display_mode", text_of(s.display_mode, kDisplayModes)},
          {"volume_color", color_of(s.volume_color)},
          {"delta_positive_color", color_of(s.delta_positive_color)},
          {"delta_negative_color", color_of(s.delta_negative_color)},
          {"poc_color", color_of(s.poc_color)},
          {"va_color", color_of(s.va_color)},
          {"placement", text_of(s.placement, kPlacements)},
          {"width_pct", number_of(s.width_pct)},
          {"show_volume_profile", s.show_volume_profile},
          {"show_sentiment", s.show_sentiment},
          {"show_sd_zones", s.show_sd_zones},
          {"sd_threshold_pct", number_of(s.sd_threshold_pct)},
          {"show_va_background", s.show_va_background},
          {"show_price_labels", s.show_price_labels},
          {"show_developing_poc", s.show_developing_poc},
          {"vp_up_color", color_of(s.vp_up_color)},
          {"vp_down_color", color_of(s.vp_down_color)},
          {"va_up_color", color_of(s.va_up_color)},
          {"va_down_color", color_of(s.va_down_color)},
          {"sent_bull_color", color_of(s.sent_bull_color)},
          {"sent_bear_color", color_of(s.sent_bear_color)},
          {"supply_color", color_of(s.supply_color)},
          {"demand_color", color_of(s.demand_color)}};
}

json range_tpo_to_json(const d::RangeTpoToolSettings& s) {
  return {{"block_size", tpo_period_text(s.block_size)},
          {"ticks_per_row", s.ticks_per_row},
          {"letter_layout", s.expanded ? "expanded" : "stacked"},
          {"block_shape", text_of(s.block_shape, kBlockShapes)},
          {"va_percentage", number_of(s.va_percentage)},
          {"ib_range", s.ib_range},
          {"show_letters", s.show_letters},
          {"show_delta_text", s.show_delta_text},
          {"show_open_block", s.show_open_block},
          {"show_close_block", s.show_close_block},
          {"show_poc", s.show_poc},
          {"show_vah", s.show_vah},
          {"show_val", s.show_val},
          {"show_ib", s.show_ib},
          {"show_singles", s.show_singles},
          {"va_inside_color", color_of(s.va_inside_color)},
          {"va_outside_color", color_of(s.va_outside_color)},
          {"va_inside_alpha", number_of(s.va_inside_alpha)},
          {"va_outside_alpha", number_of(s.va_outside_alpha)},
          {"poc_color", color_of(s.poc_color)},
          {"open_block_color", color_of(s.open_block_color)},
          {"close_block_color", color_of(s.close_block_color)}};
}

json avwap_to_json(const d::AnchoredVwapSettings& s) {
  json bands = json::array();
  for (const auto& b : s.bands) {
    bands.push_back({{"visible", b.visible},
                     {"multiplier", number_of(b.multiplier)},
                     {"line_color", color_of(b.line_color)},
                     {"line_style", text_of(b.line_style, kLineStyles)},
                     {"line_width", b.line_width},
                     {"fill_enabled", b.fill_enabled},
                     {"fill_color", color_of(b.fill_color)},
                     {"fill_opacity", number_of(b.fill_opacity)}});
  }
  const auto& e = s.va_extension;
  json extension = {{"enabled", e.enabled},
                    {"extend_mode", e.first_touch ? "first_touch" : "session_close"},
                    {"fill_color", color_of(e.fill_color)},
                    {"fill_opacity", number_of(e.fill_opacity)},
                    {"vwap_line", line_spec_to_json(e.vwap_line)},
                    {"va_line", line_spec_to_json(e.va_line)}};
  return {{"vwap_color", color_of(s.vwap_color)},
          {"vwap_line_width", s.vwap_line_width},
          {"vwap_line_style", text_of(s.vwap_line_style, kLineStyles)},
          {"bands", std::move(bands)},
          {"va_extension", std::move(extension)}};
}

}  // namespace

std::optional<d::Rgba> color_from_json_array(const json* value) {
  if (!value || !value->is_array() || value->size() != 4) return std::nullopt;
  d::Rgba out{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto e = non_negative_integer((*value)[i]);
    if (!e) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(*e & 0xFFu);
  }
  return out;
}

std::string tpo_period_text(const d::TpoPeriod& period) {
  switch (period.kind) {
    case d::TpoPeriodKind::M5:
      return "5m";
    case d::TpoPeriodKind::M15:
      return "15m";
    case d::TpoPeriodKind::M30:
      return "30m";
    case d::TpoPeriodKind::H1:
      return "1h";
    case d::TpoPeriodKind::H4:
      return "4h";
    case d::TpoPeriodKind::FollowChart:
      return std::string(kFollowChartText);
    case d::TpoPeriodKind::Custom:
      return std::to_string(std::max<std::uint32_t>(period.minutes, 1)) + "m";
  }
  return "30m";
}

std::optional<d::TpoPeriod> tpo_period_from_text(std::string_view text) {
  if (text == "1h") return d::TpoPeriod{d::TpoPeriodKind::H1, 0};
  if (text == "4h") return d::TpoPeriod{d::TpoPeriodKind::H4, 0};
  if (text == kFollowChartText || text == kFollowChartLabel) return d::TpoPeriod{d::TpoPeriodKind::FollowChart, 0};
  if (!text.ends_with('m')) return std::nullopt;
  auto count = read_u64_text(text.substr(0, text.size() - 1));
  if (!count || *count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return d::session_period_from_minutes(static_cast<std::uint32_t>(*count));
}

d::DrawingStyle drawing_style_from_json(const json& value) {
  const Fields f(value);
  d::DrawingStyle s;
  f.take("color", s.color);
  f.take("stroke_width", s.stroke_width);
  f.take("line_style", s.line_style, kLineStyles);
  f.take("locked", s.locked);
  f.take("text_size", s.text_size);
  f.take("magnet", s.magnet);
  f.take("extend", s.extend);
  f.take("fill_color", s.fill_color);
  f.take("fill_opacity", s.fill_opacity);
  f.take("show_border", s.show_border);
  f.take("arrow_start", s.arrow_start);
  f.take("arrow_end", s.arrow_end);
  f.take_clamped("arrow_size", s.arrow_size, d::kMinArrowSize, d::kMaxArrowSize);
  return s;
}

d::CircleToolSettings circle_settings_from_json(const json& value) {
  const Fields f(value);
  d::CircleToolSettings s;
  f.take("radius_px", s.radius_px);
  f.take("filled", s.filled);
  f.take("fill_opacity", s.fill_opacity);
  return s;
}

d::PositionToolSettings position_settings_from_json(const json& value) {
  const Fields f(value);
  d::PositionToolSettings s;
  f.take("risk_reward", s.risk_reward);
  f.take("profit_color", s.profit_color);
  f.take("loss_color", s.loss_color);
  f.take("entry_color", s.entry_color);
  f.take("show_labels", s.show_labels);
  return s;
}

d::RangeTpoToolSettings range_tpo_settings_from_json(const json& value) {
  const Fields f(value);
  d::RangeTpoToolSettings s;
  const json* block = f.find("block_size");
  std::optional<d::TpoPeriod> period;
  if (block && block->is_string()) period = tpo_period_from_text(block->get_ref<const std::string&>());
  s.block_size = period.value_or(d::TpoPeriod{});
  f.take_clamped("ticks_per_row", s.ticks_per_row, d::kMinTicksPerRow, d::kMaxTicksPerRow);
  s.expanded = f.text_is("letter_layout", "expanded");
  s.block_shape = d::TpoBlockShape::Circle;
  if (f.text_is("block_shape", "square")) s.block_shape = d::TpoBlockShape::Square;
  if (f.text_is("block_shape", "letter")) s.block_shape = d::TpoBlockShape::Letter;
  f.take("va_percentage", s.va_percentage);
  f.take("ib_range", s.ib_range);
  f.take("show_letters", s.show_letters);
  f.take("show_delta_text", s.show_delta_text);
  f.take("show_open_block", s.show_open_block);
  f.take("show_close_block", s.show_close_block);
  f.take("show_poc", s.show_poc);
  f.take("show_vah", s.show_vah);
  f.take("show_val", s.show_val);
  f.take("show_ib", s.show_ib);
  f.take("show_singles", s.show_singles);
  f.take("va_inside_color", s.va_inside_color);
  f.take("va_outside_color", s.va_outside_color);
  f.take("va_inside_alpha", s.va_inside_alpha);
  f.take("va_outside_alpha", s.va_outside_alpha);
  f.take("poc_color", s.poc_color);
  f.take("open_block_color", s.open_block_color);
  f.take("close_block_color", s.close_block_color);
  return s;
}

std::optional<d::VwapBand> vwap_band_from_json(const json& value) {
  const Fields f(value);
  auto visible = f.boolean("visible");
  auto multiplier = f.number("multiplier");
  auto line_color = f.color("line_color");
  auto line_style = f.choice<d::LineStyle>("line_style", kLineStyles);
  auto line_width = f.unsigned_integer("line_width");
  auto fill_enabled = f.boolean("fill_enabled");
  auto fill_color = f.color("fill_color");
  auto fill_opacity = f.number("fill_opacity");
  if (!visible || !multiplier || !line_color || !line_style || !line_width || !fill_enabled || !fill_color ||
      !fill_opacity) {
    return std::nullopt;
  }
  return d::VwapBand{*visible,      narrow_to_f32(*multiplier), *line_color, *line_style,
                     static_cast<std::uint32_t>(*line_width), *fill_enabled, *fill_color,
                     narrow_to_f32(*fill_opacity)};
}

std::optional<d::FibLevel> fib_level_from_json(const json& value) {
  const Fields f(value);
  auto ratio = f.number("ratio");
  auto enabled = f.boolean("enabled");
  auto color = f.color("color");
  if (!ratio || !enabled || !color) return std::nullopt;
  return d::FibLevel{narrow_to_f32(*ratio), *enabled, *color};
}

d::AnchoredVwapSettings avwap_settings_from_json(const json& value) {
  const Fields f(value);
  d::AnchoredVwapSettings s;
  f.take("vwap_color", s.vwap_color);
  f.take("vwap_line_width", s.vwap_line_width);
  f.take("vwap_line_style", s.vwap_line_style, kLineStyles);
  take_list(f, "bands", s.bands, [](const json& e) { return vwap_band_from_json(e); });
  if (const json* ext = f.find("va_extension")) {
    const Fields e(*ext);
    auto& x = s.va_extension;
    const d::VaExtension defaults;
    e.take("enabled", x.enabled);
    x.first_touch = e.text_is("extend_mode", "first_touch");
    e.take("fill_color", x.fill_color);
    e.take("fill_opacity", x.fill_opacity);
    x.vwap_line = line_spec_from_json(e, "vwap_line", defaults.vwap_line);
    x.va_line = line_spec_from_json(e, "va_line", defaults.va_line);
  }
  return s;
}

d::FibToolSettings fib_settings_from_json(const json& value, const d::FibToolSettings& defaults) {
  const Fields f(value);
  d::FibToolSettings s = defaults;
  take_list(f, "levels", s.levels, [](const json& e) { return fib_level_from_json(e); });
  f.take("reverse", s.reverse);
  f.take("fill", s.fill);
  f.take("fill_opacity", s.fill_opacity);
  f.take("extend_left", s.extend_left);
  f.take("extend_right", s.extend_right);
  f.take("show_percent", s.show_percent);
  f.take("show_price", s.show_price);
  return s;
}

d::FrvpToolSettings frvp_settings_from_json(const json& value) {
  const Fields f(value);
  d::FrvpToolSettings s;
  f.take_clamped("ticks_per_row", s.ticks_per_row, d::kMinTicksPerRow, d::kMaxTicksPerRow);
  f.take_clamped("value_area_pct", s.value_area_pct, 50, 90);
  f.take("show_vah", s.show_vah);
  f.take("show_val", s.show_val);
  f.take("show_poc", s.show_poc);
  f.take("va_line_style", s.va_line_style, kLineStyles);
  f.take("fill_mode", s.fill_mode, kFillModes);
  f.take("display_mode", s.display_mode, kDisplayModes);
  f.take("volume_color", s.volume_color);
  f.take("delta_positive_color", s.delta_positive_color);
  f.take("delta_negative_color", s.delta_negative_color);
  f.take("poc_color", s.poc_color);
  f.take("va_color", s.va_color);
  f.take("placement", s.placement, kPlacements);
  f.take_clamped("width_pct", s.width_pct, 5, 100);
  f.take("show_volume_profile", s.show_volume_profile);
  f.take("show_sentiment", s.show_sentiment);
  f.take("show_sd_zones", s.show_sd_zones);
  f.take_clamped("sd_threshold_pct", s.sd_threshold_pct, 0, 40);
  f.take("show_va_background", s.show_va_background);
  f.take("show_price_labels", s.show_price_labels);
  f.take("show_developing_poc", s.show_developing_poc);
  f.take("vp_up_color", s.vp_up_color);
  f.take("vp_down_color", s.vp_down_color);
  f.take("va_up_color", s.va_up_color);
  f.take("va_down_color", s.va_down_color);
  f.take("sent_bull_color", s.sent_bull_color);
  f.take("sent_bear_color", s.sent_bear_color);
  f.take("supply_color", s.supply_color);
  f.take("demand_color", s.demand_color);
  d::migrate_frvp_palette(s);
  d::repair_dark_frvp_palette(s);
  return s;
}

void apply_drawing_settings_json(d::DrawingToolState& state, const json& value) {
  if (!value.is_object()) return;
  const Fields f(value);
  f.take("keep_tool", state.keep_tool);
  if (const json* styles = f.find("styles"); styles && styles->is_object()) {
    std::map<d::DrawingTool, d::DrawingStyle> map;
    // Keys in ascending order, so "position_long" replaces "position".
    for (const auto& [key, style] : styles->items()) {
      const d::DrawingTool tool = d::drawing_tool_from_name(key);
      if (tool == d::DrawingTool::None) continue;
      map[tool] = drawing_style_from_json(style);
    }
    d::install_drawing_styles(state, std::move(map));
  }
  if (const json* v = f.find("fib")) state.fib = fib_settings_from_json(*v, d::default_fib_levels());
  if (const json* v = f.find("fib_ext")) state.fib_ext = fib_settings_from_json(*v, d::default_fib_extension());
  if (const json* v = f.find("frvp")) state.frvp = frvp_settings_from_json(*v);
  if (const json* v = f.find("range_tpo")) state.range_tpo = range_tpo_settings_from_json(*v);
  if (const json* v = f.find("avwap")) state.avwap = avwap_settings_from_json(*v);
  if (const json* v = f.find("position")) state.position = position_settings_from_json(*v);
  if (const json* v = f.find("circle")) state.circle = circle_settings_from_json(*v);
}

json drawing_settings_to_json(const d::DrawingToolState& state) {
  json styles = json::object();
  for (const auto& [tool, style] : state.styles) {
    const std::string_view text = d::drawing_tool_text(tool);
    if (!text.empty()) styles[std::string(text)] = style_to_json(style);
  }
  const d::CircleToolSettings& c = state.circle;
  const d::PositionToolSettings& p = state.position;
  return {{"version", 2},
          {"styles", std::move(styles)},
          {"keep_tool", state.keep_tool},
          {"fib", fib_to_json(state.fib)},
          {"fib_ext", fib_to_json(state.fib_ext)},
          {"frvp", frvp_to_json(state.frvp)},
          {"range_tpo", range_tpo_to_json(state.range_tpo)},
          {"avwap", avwap_to_json(state.avwap)},
          {"position",
           {{"risk_reward", number_of(p.risk_reward)},
            {"profit_color", color_of(p.profit_color)},
            {"loss_color", color_of(p.loss_color)},
            {"entry_color", color_of(p.entry_color)},
            {"show_labels", p.show_labels}}},
          {"circle",
           {{"radius_px", number_of(c.radius_px)}, {"filled", c.filled}, {"fill_opacity", number_of(c.fill_opacity)}}}};
}

}  // namespace qv::app
