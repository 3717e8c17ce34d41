#include "domain/config/drawing_settings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/numbers.hpp"
#include "domain/config/json_lookup.hpp"

namespace qv::domain {

using Json = nlohmann::json;
namespace d = qv::domain;

namespace {

constexpr std::array<std::string_view, 3> kLineStyles{"solid", "dashed", "dotted"};
constexpr std::array<std::string_view, 3> kBlockShapes{"circle", "square", "letter"};
constexpr std::array<std::string_view, 5> kFillModes{"heatmap", "volume", "delta", "combined", "supply_demand"};
constexpr std::array<std::string_view, 4> kDisplayModes{"filled", "outline_volume", "outline_delta", "outline"};
constexpr std::array<std::string_view, 2> kSidePlacements{"left", "right"};

constexpr std::string_view kFollowChartText = "ALL";
constexpr std::string_view kFollowChartLabel = "跟随图表";

using Fields = LookupFields;

// Reads the fields a record's table names. Lenient: a value of the wrong
// form leaves the field as it is. Strict: it marks the read as failed (a
// missing key too), for list elements that must be whole.
class FieldReader {
 public:
  FieldReader(const Json& value, bool strict) : f_(value), strict_(strict) {}
  bool ok() const { return ok_; }
  const Fields& fields() const { return f_; }

  void operator()(std::string_view key, bool& out) { set(out, f_.boolean(key)); }
  void operator()(std::string_view key, float& out) { set(out, f_.f32(key)); }
  // u32: a non-negative integer, saturating at the u32 maximum.
  void operator()(std::string_view key, std::uint32_t& out) {
    auto v = f_.unsigned_integer(key);
    set(out, v ? std::optional<std::uint32_t>(saturate_u32(*v)) : std::nullopt);
  }
  void operator()(std::string_view key, d::Rgba& out) { set(out, f_.color(key)); }
  template <class E, std::size_t N>
  void operator()(std::string_view key, E& out, const std::array<std::string_view, N>& texts) {
    set(out, f_.choice<E>(key, texts));
  }
  // f32 clamped as a double before narrowing; u32 clamped on the full value.
  void clamped(std::string_view key, float& out, double lo, double hi) {
    auto v = f_.number(key);
    set(out, v ? std::optional<float>(narrow_to_f32(std::clamp(*v, lo, hi))) : std::nullopt);
  }
  void clamped(std::string_view key, std::uint32_t& out, std::uint32_t lo, std::uint32_t hi) {
    auto v = f_.unsigned_integer(key);
    set(out, v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*v, lo, hi)))
               : std::nullopt);
  }

 private:
  template <class T>
  void set(T& out, std::optional<T> v) {
    if (v) {
      out = *v;
    } else if (strict_) {
      ok_ = false;
    }
  }

  Fields f_;
  bool strict_;
  bool ok_ = true;
};

// f32 widened to double; null when not finite.
Json number_of(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }
Json color_of(const d::Rgba& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

// Writes the fields a record's table names into one object.
class FieldWriter {
 public:
  Json out = Json::object();

  void operator()(std::string_view key, bool v) { out[std::string(key)] = v; }
  void operator()(std::string_view key, float v) { out[std::string(key)] = number_of(v); }
  void operator()(std::string_view key, std::uint32_t v) { out[std::string(key)] = v; }
  void operator()(std::string_view key, const d::Rgba& v) { out[std::string(key)] = color_of(v); }
  template <class E, std::size_t N>
  void operator()(std::string_view key, E v, const std::array<std::string_view, N>& texts) {
    out[std::string(key)] = std::string(texts.at(static_cast<std::size_t>(v)));
  }
  void clamped(std::string_view key, float v, double, double) { (*this)(key, v); }
  void clamped(std::string_view key, std::uint32_t v, std::uint32_t, std::uint32_t) { (*this)(key, v); }
};

// The field tables: one per record, for the reader and the writer alike.
// Fields with rules of their own are handled beside each table.

struct StyleFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("color", s.color);
    v("stroke_width", s.stroke_width);
    v("line_style", s.line_style, kLineStyles);
    v("locked", s.locked);
    v("text_size", s.text_size);
    v("magnet", s.magnet);
    v("extend", s.extend);
    v("fill_color", s.fill_color);
    v("fill_opacity", s.fill_opacity);
    v("show_border", s.show_border);
    v("arrow_start", s.arrow_start);
    v("arrow_end", s.arrow_end);
    v.clamped("arrow_size", s.arrow_size, d::kMinArrowSize, d::kMaxArrowSize);
  }
};

struct CircleFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("radius_px", s.radius_px);
    v("filled", s.filled);
    v("fill_opacity", s.fill_opacity);
  }
};

struct PositionFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("risk_reward", s.risk_reward);
    v("profit_color", s.profit_color);
    v("loss_color", s.loss_color);
    v("entry_color", s.entry_color);
    v("show_labels", s.show_labels);
  }
};

// Besides: "block_size", "letter_layout", "block_shape".
struct RangeTpoFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v.clamped("ticks_per_row", s.ticks_per_row, d::kMinTicksPerRow, d::kMaxTicksPerRow);
    v("va_percentage", s.va_percentage);
    v("ib_range", s.ib_range);
    v("show_letters", s.show_letters);
    v("show_delta_text", s.show_delta_text);
    v("show_open_block", s.show_open_block);
    v("show_close_block", s.show_close_block);
    v("show_poc", s.show_poc);
    v("show_vah", s.show_vah);
    v("show_val", s.show_val);
    v("show_ib", s.show_ib);
    v("show_singles", s.show_singles);
    v("va_inside_color", s.va_inside_color);
    v("va_outside_color", s.va_outside_color);
    v("va_inside_alpha", s.va_inside_alpha);
    v("va_outside_alpha", s.va_outside_alpha);
    v("poc_color", s.poc_color);
    v("open_block_color", s.open_block_color);
    v("close_block_color", s.close_block_color);
  }
};

struct FrvpFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v.clamped("ticks_per_row", s.ticks_per_row, d::kMinTicksPerRow, d::kMaxTicksPerRow);
    v.clamped("value_area_pct", s.value_area_pct, 50, 90);
    v("show_vah", s.show_vah);
    v("show_val", s.show_val);
    v("show_poc", s.show_poc);
    v("va_line_style", s.va_line_style, kLineStyles);
    v("fill_mode", s.fill_mode, kFillModes);
    v("display_mode", s.display_mode, kDisplayModes);
    v("volume_color", s.volume_color);
    v("delta_positive_color", s.delta_positive_color);
    v("delta_negative_color", s.delta_negative_color);
    v("poc_color", s.poc_color);
    v("va_color", s.va_color);
    v("placement", s.placement, kSidePlacements);
    v.clamped("width_pct", s.width_pct, 5, 100);
    v("show_volume_profile", s.show_volume_profile);
    v("show_sentiment", s.show_sentiment);
    v("show_sd_zones", s.show_sd_zones);
    v.clamped("sd_threshold_pct", s.sd_threshold_pct, 0, 40);
    v("show_va_background", s.show_va_background);
    v("show_price_labels", s.show_price_labels);
    v("show_developing_poc", s.show_developing_poc);
    v("vp_up_color", s.vp_up_color);
    v("vp_down_color", s.vp_down_color);
    v("va_up_color", s.va_up_color);
    v("va_down_color", s.va_down_color);
    v("sent_bull_color", s.sent_bull_color);
    v("sent_bear_color", s.sent_bear_color);
    v("supply_color", s.supply_color);
    v("demand_color", s.demand_color);
  }
};

// Besides: "levels".
struct FibFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("reverse", s.reverse);
    v("fill", s.fill);
    v("fill_opacity", s.fill_opacity);
    v("extend_left", s.extend_left);
    v("extend_right", s.extend_right);
    v("show_percent", s.show_percent);
    v("show_price", s.show_price);
  }
};

struct FibLevelFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("ratio", s.ratio);
    v("enabled", s.enabled);
    v("color", s.color);
  }
};

struct BandFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("visible", s.visible);
    v("multiplier", s.multiplier);
    v("line_color", s.line_color);
    v("line_style", s.line_style, kLineStyles);
    v("line_width", s.line_width);
    v("fill_enabled", s.fill_enabled);
    v("fill_color", s.fill_color);
    v("fill_opacity", s.fill_opacity);
  }
};

// Besides: "bands", "va_extension".
struct AvwapFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("vwap_color", s.vwap_color);
    v("vwap_line_width", s.vwap_line_width);
    v("vwap_line_style", s.vwap_line_style, kLineStyles);
  }
};

// Besides: "extend_mode", "vwap_line", "va_line".
struct VaExtensionFields {
  template <class V, class S>
  void operator()(V& v, S& s) const {
    v("enabled", s.enabled);
    v("fill_color", s.fill_color);
    v("fill_opacity", s.fill_opacity);
  }
};

// The record read leniently from its defaults `s`.
template <class S, class Table>
S read_record(const Json& value, S s, Table table) {
  FieldReader r(value, false);
  table(r, s);
  return s;
}

// The record only when every field of its table is there in its form.
template <class S, class Table>
std::optional<S> read_whole(const Json& value, Table table) {
  FieldReader r(value, true);
  S s{};
  table(r, s);
  if (!r.ok()) return std::nullopt;
  return s;
}

template <class S, class Table>
Json write_record(const S& s, Table table) {
  FieldWriter w;
  table(w, s);
  return std::move(w.out);
}

// A line of the value-area extension: its own sub-object when present, else
// the shared border keys of the extension object (an earlier form).
d::LineSpec line_spec_from_json(const Fields& extension, std::string_view key, d::LineSpec line) {
  const Json* sub = extension.find(key);
  const Fields f = sub ? Fields(*sub) : extension;
  const std::string_view prefix = sub ? "" : "border_";
  auto k = [&prefix](std::string_view name) { return std::string(prefix) + std::string(name); };
  line.color = f.color(k("color")).value_or(line.color);
  line.style = f.choice<d::LineStyle>(k("style"), kLineStyles).value_or(line.style);
  if (auto w = f.unsigned_integer(k("width"))) line.width = saturate_u32(*w);
  return line;
}

Json line_spec_to_json(const d::LineSpec& s) {
  return {{"color", color_of(s.color)}, {"style", std::string(kLineStyles.at(static_cast<std::size_t>(s.style)))},
          {"width", s.width}};
}

// Every element read by `element`; the list only when at least one remains.
template <class T, class F>
void take_list(const Fields& f, std::string_view key, std::vector<T>& out, F element) {
  const Json* v = f.find(key);
  if (!v || !v->is_array()) return;
  std::vector<T> list;
  for (const Json& e : *v) {
    if (auto item = element(e)) list.push_back(std::move(*item));
  }
  if (!list.empty()) out = std::move(list);
}

template <class T, class F>
Json list_to_json(const std::vector<T>& list, F element) {
  Json out = Json::array();
  for (const auto& e : list) out.push_back(element(e));
  return out;
}

Json fib_to_json(const d::FibToolSettings& s) {
  Json out = write_record(s, FibFields{});
  out["levels"] = list_to_json(s.levels, [](const d::FibLevel& l) { return write_record(l, FibLevelFields{}); });
  return out;
}

Json range_tpo_to_json(const d::RangeTpoToolSettings& s) {
  Json out = write_record(s, RangeTpoFields{});
  out["block_size"] = tpo_period_text(s.block_size);
  out["letter_layout"] = s.expanded ? "expanded" : "stacked";
  out["block_shape"] = std::string(kBlockShapes.at(static_cast<std::size_t>(s.block_shape)));
  return out;
}

Json avwap_to_json(const d::AnchoredVwapSettings& s) {
  Json out = write_record(s, AvwapFields{});
  out["bands"] = list_to_json(s.bands, [](const d::VwapBand& b) { return write_record(b, BandFields{}); });
  const d::VaExtension& e = s.va_extension;
  Json extension = write_record(e, VaExtensionFields{});
  extension["extend_mode"] = e.first_touch ? "first_touch" : "session_close";
  extension["vwap_line"] = line_spec_to_json(e.vwap_line);
  extension["va_line"] = line_spec_to_json(e.va_line);
  out["va_extension"] = std::move(extension);
  return out;
}

}  // namespace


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

d::DrawingStyle drawing_style_from_json(const Json& value) {
  return read_record(value, d::DrawingStyle{}, StyleFields{});
}

d::CircleToolSettings circle_settings_from_json(const Json& value) {
  return read_record(value, d::CircleToolSettings{}, CircleFields{});
}

d::PositionToolSettings position_settings_from_json(const Json& value) {
  return read_record(value, d::PositionToolSettings{}, PositionFields{});
}

d::RangeTpoToolSettings range_tpo_settings_from_json(const Json& value) {
  auto s = read_record(value, d::RangeTpoToolSettings{}, RangeTpoFields{});
  const Fields f(value);
  // These three are always set: anything unreadable gives the default.
  const Json* block = f.find("block_size");
  std::optional<d::TpoPeriod> period;
  if (block && block->is_string()) period = tpo_period_from_text(block->get_ref<const std::string&>());
  s.block_size = period.value_or(d::TpoPeriod{});
  s.expanded = f.text_is("letter_layout", "expanded");
  s.block_shape = f.choice<d::TpoBlockShape>("block_shape", kBlockShapes).value_or(d::TpoBlockShape::Circle);
  return s;
}

std::optional<d::VwapBand> vwap_band_from_json(const Json& value) {
  return read_whole<d::VwapBand>(value, BandFields{});
}

std::optional<d::FibLevel> fib_level_from_json(const Json& value) {
  return read_whole<d::FibLevel>(value, FibLevelFields{});
}

d::AnchoredVwapSettings avwap_settings_from_json(const Json& value) {
  auto s = read_record(value, d::AnchoredVwapSettings{}, AvwapFields{});
  const Fields f(value);
  take_list(f, "bands", s.bands, [](const Json& e) { return vwap_band_from_json(e); });
  if (const Json* ext = f.find("va_extension")) {
    const d::VaExtension defaults;
    auto& x = s.va_extension;
    x = read_record(*ext, defaults, VaExtensionFields{});
    const Fields e(*ext);
    x.first_touch = e.text_is("extend_mode", "first_touch");
    x.vwap_line = line_spec_from_json(e, "vwap_line", defaults.vwap_line);
    x.va_line = line_spec_from_json(e, "va_line", defaults.va_line);
  }
  return s;
}

d::FibToolSettings fib_settings_from_json(const Json& value, const d::FibToolSettings& defaults) {
  auto s = read_record(value, defaults, FibFields{});
  take_list(Fields(value), "levels", s.levels, [](const Json& e) { return fib_level_from_json(e); });
  return s;
}

d::FrvpToolSettings frvp_settings_from_json(const Json& value) {
  auto s = read_record(value, d::FrvpToolSettings{}, FrvpFields{});
  d::migrate_frvp_palette(s);
  d::repair_dark_frvp_palette(s);
  return s;
}

void apply_drawing_settings_json(d::DrawingToolState& state, const Json& value) {
  if (!value.is_object()) return;
  const Fields f(value);
  state.keep_tool = f.boolean("keep_tool").value_or(state.keep_tool);
  if (const Json* styles = f.find("styles"); styles && styles->is_object()) {
    std::map<d::DrawingTool, d::DrawingStyle> map;
    // Keys in ascending order, so "position_long" replaces "position".
    for (const auto& [key, style] : styles->items()) {
      const d::DrawingTool tool = d::drawing_tool_from_name(key);
      if (tool == d::DrawingTool::None) continue;
      map[tool] = drawing_style_from_json(style);
    }
    d::install_drawing_styles(state, std::move(map));
  }
  if (const Json* v = f.find("fib")) state.fib = fib_settings_from_json(*v, d::default_fib_levels());
  if (const Json* v = f.find("fib_ext")) state.fib_ext = fib_settings_from_json(*v, d::default_fib_extension());
  if (const Json* v = f.find("frvp")) state.frvp = frvp_settings_from_json(*v);
  if (const Json* v = f.find("range_tpo")) state.range_tpo = range_tpo_settings_from_json(*v);
  if (const Json* v = f.find("avwap")) state.avwap = avwap_settings_from_json(*v);
  if (const Json* v = f.find("position")) state.position = position_settings_from_json(*v);
  if (const Json* v = f.find("circle")) state.circle = circle_settings_from_json(*v);
}

Json drawing_settings_to_json(const d::DrawingToolState& state) {
  Json styles = Json::object();
  for (const auto& [tool, style] : state.styles) {
    const std::string_view text = d::drawing_tool_text(tool);
    if (!text.empty()) styles[std::string(text)] = write_record(style, StyleFields{});
  }
  return {{"version", 2},
          {"styles", std::move(styles)},
          {"keep_tool", state.keep_tool},
          {"fib", fib_to_json(state.fib)},
          {"fib_ext", fib_to_json(state.fib_ext)},
          {"frvp", write_record(state.frvp, FrvpFields{})},
          {"range_tpo", range_tpo_to_json(state.range_tpo)},
          {"avwap", avwap_to_json(state.avwap)},
          {"position", write_record(state.position, PositionFields{})},
          {"circle", write_record(state.circle, CircleFields{})}};
}

}  // namespace qv::domain
