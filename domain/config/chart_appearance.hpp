// The saved look of a chart's plot area: grid and background, watermark,
// crosshair, live price line, the three order lines and the replay stop line.
// The application keeps one under "chart_appearance" of the saved state and
// every chart presentation holds its own copy.
//
// Colours are straight (unmultiplied) RGBA8, red, green, blue, alpha, in
// files and in memory alike; they are premultiplied only where they reach
// the GUI. Line-style codes: 0 solid, 1 dashed, 2 dotted; extent codes: 0
// across the whole plot, 1 a ray to the right. Other codes are kept as read
// and written back unchanged; the drawing decides what they mean.
//
// Every field has a default, so {} and [] read as ChartPlotAppearance{}.
// Floats that are not finite are written as their field's default, and null
// in a float field reads as that default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json/json.hpp"

namespace qv::domain {

using Rgba = std::array<std::uint8_t, 4>;

// The style of one horizontal price line. The member initializers are the
// defaults of a key missing inside an `OrderLinePlotStyle` object, wherever
// that object stands; an absent whole line takes the default of its place.
struct OrderLinePlotStyle {
  Rgba color{45, 125, 255, 255};
  float width = 1.25f;
  std::uint8_t style = 0;
  friend bool operator==(const OrderLinePlotStyle&, const OrderLinePlotStyle&);
};

// The entry, take-profit and stop-loss lines of orders and positions.
struct OrderLinePlotAppearance {
  OrderLinePlotStyle entry{{45, 125, 255, 255}, 1.25f, 0};
  OrderLinePlotStyle target{{46, 176, 108, 255}, 1.25f, 1};
  OrderLinePlotStyle stop{{232, 133, 48, 255}, 1.25f, 0};
  friend bool operator==(const OrderLinePlotAppearance&, const OrderLinePlotAppearance&);
};

struct ChartPlotAppearance {
  bool show_grid = true;
  bool custom_background = false;  // false: the theme's canvas colour
  Rgba background_color{12, 12, 16, 255};
  std::string background_image_path;  // empty: no picture
  float background_image_opacity = 0.18f;
  bool show_watermark = true;  // the instrument and the bar interval
  float watermark_opacity = 0.14f;
  float watermark_size = 22.0f;
  Rgba crosshair_color{255, 255, 255, 140};
  float crosshair_width = 1.0f;
  std::uint8_t crosshair_style = 1;
  std::uint8_t crosshair_horizontal_extent = 0;
  bool show_live_price_line = true;
  Rgba live_price_color{255, 193, 7, 255};
  float live_price_width = 1.0f;
  std::uint8_t live_price_style = 0;
  OrderLinePlotAppearance order_lines;
  std::uint8_t order_line_extent = 0;
  // Bar replay's price stop (a horizontal line) and time stop (a vertical one).
  OrderLinePlotStyle replay_stop_line{{96, 164, 255, 190}, 1.0f, 2};
  friend bool operator==(const ChartPlotAppearance&, const ChartPlotAppearance&);
};

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::OrderLinePlotStyle> {
  using T = qv::domain::OrderLinePlotStyle;
  static constexpr std::string_view name = "OrderLinePlotStyle";
  static constexpr auto fields = std::make_tuple(defaulted("color", &T::color), defaulted("width", &T::width),
                                                 defaulted("style", &T::style));
};

template <>
struct qv::json::Record<qv::domain::OrderLinePlotAppearance> {
  using T = qv::domain::OrderLinePlotAppearance;
  static constexpr std::string_view name = "OrderLinePlotAppearance";
  static constexpr auto fields = std::make_tuple(defaulted("entry", &T::entry), defaulted("target", &T::target),
                                                 defaulted("stop", &T::stop));
};

template <>
struct qv::json::Record<qv::domain::ChartPlotAppearance> {
  using T = qv::domain::ChartPlotAppearance;
  static constexpr std::string_view name = "ChartPlotAppearance";
  static constexpr auto fields = std::make_tuple(
      defaulted("show_grid", &T::show_grid), defaulted("custom_background", &T::custom_background),
      defaulted("background_color", &T::background_color),
      defaulted("background_image_path", &T::background_image_path),
      defaulted("background_image_opacity", &T::background_image_opacity),
      defaulted("show_watermark", &T::show_watermark), defaulted("watermark_opacity", &T::watermark_opacity),
      defaulted("watermark_size", &T::watermark_size), defaulted("crosshair_color", &T::crosshair_color),
      defaulted("crosshair_width", &T::crosshair_width), defaulted("crosshair_style", &T::crosshair_style),
      defaulted("crosshair_horizontal_extent", &T::crosshair_horizontal_extent),
      defaulted("show_live_price_line", &T::show_live_price_line),
      defaulted("live_price_color", &T::live_price_color), defaulted("live_price_width", &T::live_price_width),
      defaulted("live_price_style", &T::live_price_style), defaulted("order_lines", &T::order_lines),
      defaulted("order_line_extent", &T::order_line_extent),
      defaulted("replay_stop_line", &T::replay_stop_line));
};
