// Small computations over bar and price series shared by chart panes: the
// merge of stored bars with the live bar, screen points of the footprint
// chart, the depth-profile colour ramp and step line, RSI, per-second rates
// and plain numeric kline rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "market/kline.hpp"

namespace qv::domain {

// Copies of the bars that start after the cut-off (all without one). `start`
// gives a bar's start time.
template <class Bar, class Start>
std::vector<Bar> bars_after(std::span<const Bar> bars, std::optional<std::uint64_t> cutoff, Start start) {
  if (!cutoff) return {bars.begin(), bars.end()};
  auto it = std::upper_bound(bars.begin(), bars.end(), *cutoff,
                             [&](std::uint64_t t, const Bar& b) { return t < start(b); });
  return {it, bars.end()};
}

// The bars that start before t, then the live bar when given, else the stored
// bar that starts exactly at t.
template <class Bar, class Start>
std::vector<Bar> bars_until_with_live(std::span<const Bar> bars, std::uint64_t t, const std::optional<Bar>& live,
                                      Start start) {
  auto it = std::lower_bound(bars.begin(), bars.end(), t, [&](const Bar& b, std::uint64_t v) { return start(b) < v; });
  std::vector<Bar> out(bars.begin(), it);
  if (live) {
    out.push_back(*live);
  } else if (it != bars.end() && start(*it) == t) {
    out.push_back(*it);
  }
  return out;
}

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The footprint chart's coordinates; the bar timeline and the optional
// non-uniform row scaling are the chart's own.
struct FootprintCoords {
  std::function<double(std::uint64_t)> screen_x_for_time;
  std::function<double(double)> y_for_row;  // empty: uniform rows of 12 points
  double top = 0;
  double offset = 0;
  double zoom = 1;
  double top_row_price = 0;
  double row_step = 0;
};
inline constexpr double kFootprintRowHeight = 12.0;
std::vector<Point> footprint_points(std::span<const std::pair<std::uint64_t, double>> points,
                                    const FootprintCoords& coords);

using Rgb8 = std::array<std::uint8_t, 3>;
// An opaque colour for a depth bar of relative size x (0..1).
Rgb8 depth_profile_colour(std::uint8_t mode, Rgb8 base, double x);

// P0, then a corner and Pi for each further point: 2k + 1 vertices.
std::vector<Point> step_line(std::span<const Point> points);

// RSI with the first average over n - 1 changes divided by n; a flat series
// reads 100.
std::vector<std::optional<double>> rsi_series(std::span<const double> values, std::size_t period);

// The per-second rate of one bar, from the fields the rate subplot reads.
struct RateBar {
  std::uint64_t duration_ms = 0;
  std::array<std::uint64_t, 2> trade_counts{};
  std::array<market::Qty, 4> quantities{};
  double stored_total = 0;
  double price = 0;
};
struct RateSettings {
  enum class Mode : std::uint8_t { Count, Quantity, Other };
  Mode mode = Mode::Count;
  std::uint8_t source = 0;
  std::uint8_t count_choice = 0;
  bool quote_units = false;
};
std::vector<double> bar_rate_series(std::span<const RateBar> bars, const RateSettings& settings);

using KlineRow = std::array<double, 10>;
// time (or index x 60000 with synthetic time), OHLC, total, buy, sell, delta,
// the synthetic flag.
std::vector<KlineRow> kline_rows(std::span<const market::Kline> klines, bool synthetic_time,
                                 std::uint64_t first_index = 0);

}  // namespace qv::domain
