#include "domain/chart_series.hpp"

#include <cmath>
#include <limits>

namespace qv::domain {
namespace {

constexpr Rgb8 kDark{7, 10, 14};

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

double qty_value(market::Qty q) { return static_cast<double>(q.units) / 1e8; }

}  // namespace

std::vector<Point> footprint_points(std::span<const std::pair<std::uint64_t, double>> points,
                                    const FootprintCoords& c) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const auto& [time, price] : points) {
    const double x = c.screen_x_for_time(time);
    double y = c.top + c.offset;
    if (c.row_step > 0) {
      const double rows = (c.top_row_price - price) / c.row_step;
      const double position = c.y_for_row ? c.y_for_row(rows) : rows * kFootprintRowHeight;
      y += c.zoom * position;
    }
    out.push_back({x, y});
  }
  return out;
}

Rgb8 depth_profile_colour(std::uint8_t mode, Rgb8 base, double x) {
  x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
  if (mode > 1) return base;
  double t = 0;
  std::array<double, 3> target{};
  if (mode == 0) {
    t = std::clamp(std::pow(x, 0.82) * 0.8 + 0.2, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) target[i] = base[i];
  } else {
    t = std::clamp(std::sqrt(x) * 0.9 + 0.1, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) target[i] = base[i] + (255.0 - base[i]) * 0.16;
  }
  Rgb8 out{};
  for (int i = 0; i < 3; ++i) out[i] = channel(kDark[i] + (target[i] - kDark[i]) * t);
  return out;
}

std::vector<Point> step_line(std::span<const Point> points) {
  std::vector<Point> out;
  if (points.empty()) return out;
  out.reserve(points.size() * 2 - 1);
  out.push_back(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    out.push_back({points[i - 1].x, points[i].y});
    out.push_back(points[i]);
  }
  return out;
}

std::vector<std::optional<double>> rsi_series(std::span<const double> v, std::size_t n) {
  std::vector<std::optional<double>> out(v.size());
  if (n == 0 || v.size() < 2) return out;
  double gain_sum = 0, loss_sum = 0, avg_gain = 0, avg_loss = 0;
  const double nd = static_cast<double>(n);
  for (std::size_t i = 0; i < v.size(); ++i) {
    double gain = 0, loss = 0;
    if (i >= 1) {
      const double change = v[i] - v[i - 1];
      gain = change > 0 ? change : 0;
      loss = change < 0 ? -change : 0;
    }
    if (i < n) {
      gain_sum += gain;
      loss_sum += loss;
      if (i + 1 == n) {
        avg_gain = gain_sum / nd;
        avg_loss = loss_sum / nd;
      }
    } else {
      avg_gain = (avg_gain * (nd - 1) + gain) / nd;
      avg_loss = (avg_loss * (nd - 1) + loss) / nd;
    }
    if (i + 1 >= n) {
      out[i] = avg_loss <= 2.220446049250313e-16 ? 100.0 : 100.0 - 100.0 / (1.0 + avg_gain / avg_loss);
    }
  }
  return out;
}

std::vector<double> bar_rate_series(std::span<const RateBar> bars, const RateSettings& s) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> out;
  out.reserve(bars.size());
  for (const RateBar& b : bars) {
    const double secs = static_cast<double>(b.duration_ms) / 1000.0;
    if (s.mode == RateSettings::Mode::Other) {
      out.push_back(0);
      continue;
    }
    if (b.duration_ms == 0) {
      out.push_back(kNaN);
      continue;
    }
    if (s.mode == RateSettings::Mode::Count) {
      out.push_back(static_cast<double>(b.trade_counts[s.count_choice == 0 ? 0 : 1]) / secs);
      continue;
    }
    if (s.source == 0 || s.source == 1) {
      if (s.source == 1 && b.quantities[1].units == 0 && b.quantities[2].units == 0 && b.quantities[0].units >= 1) {
        out.push_back(kNaN);
        continue;
      }
      double v = qty_value(b.quantities[s.source == 0 ? 0 : 3]) / secs;
      if (s.quote_units && std::isfinite(b.price) && b.price > 0) v *= b.price;
      out.push_back(v);
      continue;
    }
    out.push_back(b.stored_total == 0 ? kNaN : b.stored_total / secs);
  }
  return out;
}

std::vector<KlineRow> kline_rows(std::span<const market::Kline> klines, bool synthetic_time,
                                 std::uint64_t first_index) {
  std::vector<KlineRow> out;
  out.reserve(klines.size());
  std::uint64_t index = first_index;
  for (const auto& k : klines) {
    const bool split = k.volume.is_split();
    const double time = synthetic_time ? static_cast<double>(index++) * 60'000.0 : static_cast<double>(k.time);
    out.push_back({time, k.open.to_f64(), k.high.to_f64(), k.low.to_f64(), k.close.to_f64(),
                   qty_value(k.volume.total()), split ? qty_value(k.volume.buy()) : 0.0,
                   split ? qty_value(k.volume.sell()) : 0.0, split ? qty_value(k.volume.delta()) : 0.0,
                   k.synthetic ? 1.0 : 0.0});
  }
  return out;
}

}  // namespace qv::domain
