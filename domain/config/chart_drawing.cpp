#include "domain/config/chart_drawing.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "domain/config/drawing_settings.hpp"
#include "domain/config/json_lookup.hpp"

namespace qv::domain {
namespace {

constexpr std::array<std::string_view, 5> kLabelPlacements{"top_center", "bottom_center", "top_right", "bottom_right",
                                                      "right_center"};

DrawingLabel label_from_value(const nlohmann::json& value) {
  const LookupFields f(value);
  DrawingLabel l;
  if (const auto* t = f.find("text"); t && t->is_string()) l.text = t->get<std::string>();
  l.font_size = f.f32("font_size").value_or(l.font_size);
  l.color = f.color("color").value_or(l.color);
  l.visible = f.boolean("visible").value_or(l.visible);
  l.placement = f.choice<LabelPlacement>("placement", kLabelPlacements).value_or(l.placement);
  return l;
}

// Each element that is an array whose first two members are numbers; the
// others are skipped.
std::vector<DrawingPoint> points_from_value(const nlohmann::json* value) {
  std::vector<DrawingPoint> out;
  if (!value || !value->is_array()) return out;
  for (const auto& e : *value) {
    if (!e.is_array() || e.size() < 2 || !e[0].is_number() || !e[1].is_number()) continue;
    out.push_back({e[0].get<double>(), e[1].get<double>()});
  }
  return out;
}

// A tool's settings, read only from an object.
template <class S, class F>
std::optional<S> settings_from(const LookupFields& f, std::string_view key, F read) {
  const nlohmann::json* v = f.find(key);
  if (!v || !v->is_object()) return std::nullopt;
  return read(*v);
}

}  // namespace

std::optional<LabelPlacement> label_placement_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kLabelPlacements.size(); ++i) {
    if (kLabelPlacements[i] == name) return static_cast<LabelPlacement>(i);
  }
  return std::nullopt;
}

std::optional<ChartDrawing> ChartDrawing::from_value(const nlohmann::json& value) {
  const LookupFields f(value);
  const nlohmann::json* kind = f.find("kind");
  if (!kind || !kind->is_string()) return std::nullopt;
  const DrawingTool tool = drawing_tool_from_name(kind->get_ref<const std::string&>());
  if (tool == DrawingTool::None || tool == DrawingTool::Select) return std::nullopt;

  ChartDrawing d;
  d.kind = tool;
  d.id = f.unsigned_integer("id").value_or(0);
  d.points = points_from_value(f.find("points"));
  d.target = f.number("target");
  d.is_long = f.boolean("long");
  if (const auto* t = f.find("text"); t && t->is_string()) d.text = t->get<std::string>();
  if (const auto* s = f.find("style")) d.style = drawing_style_from_json(*s);
  d.hidden = f.boolean("hidden").value_or(false);
  d.locked = f.boolean("locked").value_or(false);
  d.fib = settings_from<FibToolSettings>(
      f, "fib", [](const nlohmann::json& v) { return fib_settings_from_json(v, default_fib_levels()); });
  d.frvp = settings_from<FrvpToolSettings>(f, "frvp", frvp_settings_from_json);
  d.range_tpo = settings_from<RangeTpoToolSettings>(f, "range_tpo", range_tpo_settings_from_json);
  d.avwap = settings_from<AnchoredVwapSettings>(f, "avwap", avwap_settings_from_json);
  d.position = settings_from<PositionToolSettings>(f, "position", position_settings_from_json);
  d.circle = settings_from<CircleToolSettings>(f, "circle", circle_settings_from_json);
  if (const auto* l = f.find("label")) d.label = label_from_value(*l);
  return d;
}

ChartDrawings ChartDrawings::from_value(const nlohmann::json& value) {
  const LookupFields f(value);
  ChartDrawings out;
  out.next_id = f.unsigned_integer("next_id").value_or(0);
  if (const auto* items = f.find("items"); items && items->is_array()) {
    for (const auto& e : *items) {
      if (auto d = ChartDrawing::from_value(e)) {
        out.next_id = std::max(out.next_id, d->id);
        out.items.push_back(std::move(*d));
      }
    }
  }
  return out;
}

}  // namespace qv::domain
