#include "domain/chart/drawing_list_json.hpp"

#include <array>
#include <cmath>
#include <string>

#include "domain/chart/chart_config_json.hpp"
#include "domain/config/drawing_settings.hpp"

namespace qv::domain {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 5> kLabelPlacementTexts{"top_center", "bottom_center", "top_right",
                                                               "bottom_right", "right_center"};

Json optional_f64(const std::optional<double>& v) { return v ? json_value_from_f64(*v) : Json(nullptr); }

}  // namespace

Json drawing_to_json(const ChartDrawing& d) {
  // The family objects are written by the drawing settings writer, which
  // writes every family of a tool state: place the drawing's records in one.
  DrawingToolState state;
  state.styles[d.kind] = d.style;
  if (d.fib) state.fib = *d.fib;
  if (d.frvp) state.frvp = *d.frvp;
  if (d.range_tpo) state.range_tpo = *d.range_tpo;
  if (d.avwap) state.avwap = *d.avwap;
  if (d.position) state.position = *d.position;
  if (d.circle) state.circle = *d.circle;
  Json families = drawing_settings_to_json(state);
  auto family = [&families](bool present, const char* key) {
    return present ? std::move(families[key]) : Json(nullptr);
  };

  const std::string kind(drawing_tool_text(d.kind));
  Json points = Json::array();
  for (const DrawingPoint& p : d.points)
    points.push_back(Json::array({json_value_from_f64(p.time), json_value_from_f64(p.price)}));
  Json style = families["styles"].contains(kind) ? std::move(families["styles"][kind]) : Json(nullptr);
  return Json{{"id", d.id},
              {"kind", kind},
              {"points", std::move(points)},
              {"target", optional_f64(d.target)},
              {"long", d.is_long ? Json(*d.is_long) : Json(nullptr)},
              {"text", d.text ? Json(*d.text) : Json(nullptr)},
              {"style", std::move(style)},
              {"hidden", d.hidden},
              {"locked", d.locked},
              {"fib", family(d.fib.has_value(), "fib")},
              {"frvp", family(d.frvp.has_value(), "frvp")},
              {"range_tpo", family(d.range_tpo.has_value(), "range_tpo")},
              {"avwap", family(d.avwap.has_value(), "avwap")},
              {"position", family(d.position.has_value(), "position")},
              {"circle", family(d.circle.has_value(), "circle")},
              {"label",
               {{"text", d.label.text},
                {"font_size", json_value_from_f32(d.label.font_size)},
                {"color", color_to_json_array(d.label.color)},
                {"visible", d.label.visible},
                {"placement", std::string(enum_text(d.label.placement, kLabelPlacementTexts))}}}};
}

Json drawing_list_to_json(const ChartDrawings& drawings) {
  Json items = Json::array();
  for (const ChartDrawing& d : drawings.items) items.push_back(drawing_to_json(d));
  return Json{{"items", std::move(items)}, {"next_id", drawings.next_id}, {"version", 1}};
}

}  // namespace qv::domain
