// The drawings a user places on a chart, as the chart restores them from its
// saved drawing list (`overlay_drawings` of the chart presentation:
// {"items": [drawing, ...], "next_id": n, ...}).
//
// Reading is lenient and never fails: each key is looked up by name in a
// parsed value, and a key that is missing or of another JSON type (null
// included) leaves its field at the default. Only a drawing without a usable
// `kind` is dropped. Counts and colour channels saturate (a colour channel
// of 300 is 255); ids and widths take the non-negative integer form only.
//
//   ChartDrawings list = ChartDrawings::from_value(presentation.overlay_drawings);
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/drawing_tools.hpp"

namespace qv::domain {

enum class LabelPlacement : std::uint8_t { TopCenter, BottomCenter, TopRight, BottomRight, RightCenter };

// The label text a drawing may carry.
struct DrawingLabel {
  std::string text;
  float font_size = 12.0f;
  Rgba color{244, 240, 250, 255};
  bool visible = false;
  LabelPlacement placement = LabelPlacement::TopCenter;
  bool operator==(const DrawingLabel&) const = default;
};

// One anchor: the time the chart's time-to-x mapping takes, and the price.
struct DrawingPoint {
  double time = 0;
  double price = 0;
  bool operator==(const DrawingPoint&) const = default;
};

struct ChartDrawing {
  std::uint64_t id = 0;
  DrawingTool kind = DrawingTool::TrendLine;
  std::vector<DrawingPoint> points;
  std::optional<double> target;
  std::optional<bool> is_long;  // the "long" key
  std::optional<std::string> text;
  DrawingStyle style;
  bool hidden = false;
  bool locked = false;
  // The tool settings the drawing carries, whatever its kind.
  std::optional<FibToolSettings> fib;
  std::optional<FrvpToolSettings> frvp;
  std::optional<RangeTpoToolSettings> range_tpo;
  std::optional<AnchoredVwapSettings> avwap;
  std::optional<PositionToolSettings> position;
  std::optional<CircleToolSettings> circle;
  DrawingLabel label;
  bool operator==(const ChartDrawing&) const = default;

  // The drawing, or nothing when the value is not an object or its `kind` is
  // not the exact name of a drawing tool ("position" names position_long).
  static std::optional<ChartDrawing> from_value(const nlohmann::json& value);
};

// A chart's saved drawing list.
struct ChartDrawings {
  std::vector<ChartDrawing> items;  // the readable ones, in order
  // The last id handed out: the stored one, raised to the largest id read.
  std::uint64_t next_id = 0;
  bool operator==(const ChartDrawings&) const = default;

  // Never fails: a value that is not an object, or an `items` that is not an
  // array, gives no drawings.
  static ChartDrawings from_value(const nlohmann::json& value);
};

// The label placement a text names; nothing for any other text.
std::optional<LabelPlacement> label_placement_from_name(std::string_view name);

}  // namespace qv::domain
