#include "domain/chart_series.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

struct Bar {
  std::uint64_t t;
  int tag;
  bool operator==(const Bar&) const = default;
};
auto start = [](const Bar& b) { return b.t; };

TEST(ChartSeries, BarsAfterAndUntilWithLive) {
  const std::vector<Bar> bars{{10, 1}, {20, 2}, {30, 3}};
  EXPECT_EQ(bars_after<Bar>(bars, std::nullopt, start).size(), 3u);
  EXPECT_EQ(bars_after<Bar>(bars, 20, start), (std::vector<Bar>{{30, 3}}));
  EXPECT_TRUE(bars_until_with_live<Bar>(bars, 5, std::nullopt, start).empty());
  EXPECT_EQ(bars_until_with_live<Bar>(bars, 5, Bar{5, 9}, start), (std::vector<Bar>{{5, 9}}));
  EXPECT_EQ(bars_until_with_live<Bar>(bars, 20, std::nullopt, start), (std::vector<Bar>{{10, 1}, {20, 2}}));
  EXPECT_EQ(bars_until_with_live<Bar>(bars, 25, std::nullopt, start), (std::vector<Bar>{{10, 1}, {20, 2}}));
  EXPECT_EQ(bars_until_with_live<Bar>(bars, 20, Bar{20, 7}, start), (std::vector<Bar>{{10, 1}, {20, 7}}));
}

TEST(ChartSeries, FootprintPoints) {
  FootprintCoords c;
  c.screen_x_for_time = [](std::uint64_t t) { return static_cast<double>(t) / 10; };
  c.top = 100;
  c.offset = 5;
  c.zoom = 2;
  c.top_row_price = 50;
  c.row_step = 0.5;
  const std::vector<std::pair<std::uint64_t, double>> pts{{1000, 50}, {2000, 49}};
  EXPECT_EQ(footprint_points(pts, c), (std::vector<Point>{{100, 105}, {200, 105 + 2 * 2 * 12}}));
  c.y_for_row = [](double rows) { return rows * 3; };
  EXPECT_EQ(footprint_points(pts, c)[1], (Point{200, 105 + 2 * 2 * 3}));
  c.row_step = 0;
  EXPECT_EQ(footprint_points(pts, c)[1], (Point{200, 105}));
}

TEST(ChartSeries, DepthColourAndStepLine) {
  const Rgb8 base{200, 100, 50};
  // x = 0 blends the dark colour by 0.2.
  EXPECT_EQ(depth_profile_colour(0, base, 0), (Rgb8{46, 28, 21}));
  EXPECT_EQ(depth_profile_colour(0, base, 1), base);
  EXPECT_EQ(depth_profile_colour(0, base, 7), base);
  EXPECT_EQ(depth_profile_colour(1, base, 1), (Rgb8{209, 125, 83}));
  EXPECT_EQ(depth_profile_colour(2, base, 0.3), base);
  const std::vector<Point> two{{0, 0}, {1, 5}};
  EXPECT_EQ(step_line(two), (std::vector<Point>{{0, 0}, {0, 5}, {1, 5}}));
  const std::vector<Point> three{{0, 0}, {1, 5}, {2, 3}};
  EXPECT_EQ(step_line(three).size(), 5u);
}

TEST(ChartSeries, Rsi) {
  const std::vector<double> rising{1, 2, 3, 4, 5};
  auto r = rsi_series(rising, 3);
  EXPECT_FALSE(r[0].has_value());
  EXPECT_FALSE(r[1].has_value());
  for (std::size_t i = 2; i < r.size(); ++i) EXPECT_EQ(r[i], 100.0);
  const std::vector<double> flat{7, 7, 7, 7};
  EXPECT_EQ(rsi_series(flat, 2)[3], 100.0);
  // First average: two changes (+2, -1) over n = 3; then Wilder smoothing.
  const std::vector<double> mixed{10, 12, 11, 13};
  auto m = rsi_series(mixed, 3);
  const double g = (2.0 / 3 * 2 + 2) / 3, l = (1.0 / 3 * 2 + 0) / 3;
  EXPECT_DOUBLE_EQ(*m[2], 100 - 100 / (1 + 2.0 / 1.0));
  EXPECT_DOUBLE_EQ(*m[3], 100 - 100 / (1 + g / l));
  EXPECT_TRUE(std::ranges::none_of(rsi_series(rising, 0), [](auto v) { return v.has_value(); }));
  EXPECT_FALSE(rsi_series(std::vector<double>{1}, 1)[0].has_value());
}

TEST(ChartSeries, BarRates) {
  using market::Qty;
  std::vector<RateBar> bars(4);
  bars[0] = {0, {5, 6}, {}, 10, 100};
  bars[1] = {2000, {5, 6}, {Qty{200'000'000}, Qty{1}, Qty{}, Qty{400'000'000}}, 10, 100};
  bars[2] = {2000, {5, 6}, {Qty{200'000'000}, Qty{}, Qty{}, Qty{400'000'000}}, 0, 100};
  bars[3] = {500, {5, 6}, {}, 3, NAN};
  auto rates = [&](RateSettings s) { return bar_rate_series(bars, s); };
  auto count = rates({RateSettings::Mode::Count, 0, 1, false});
  EXPECT_TRUE(std::isnan(count[0]));
  EXPECT_DOUBLE_EQ(count[1], 3.0);
  auto first = rates({RateSettings::Mode::Quantity, 0, 0, true});
  EXPECT_DOUBLE_EQ(first[1], 100.0);  // 2 units / 2 s x price 100
  EXPECT_DOUBLE_EQ(first[3], 0.0);    // no price: base units
  auto fourth = rates({RateSettings::Mode::Quantity, 1, 0, false});
  EXPECT_DOUBLE_EQ(fourth[1], 2.0);
  EXPECT_TRUE(std::isnan(fourth[2]));
  auto total = rates({RateSettings::Mode::Quantity, 2, 0, false});
  EXPECT_DOUBLE_EQ(total[1], 5.0);
  EXPECT_TRUE(std::isnan(total[2]));
  EXPECT_DOUBLE_EQ(rates({RateSettings::Mode::Other, 0, 0, false})[0], 0.0);
}

TEST(ChartSeries, KlineRows) {
  using market::KlineVolume;
  using market::Price;
  using market::Qty;
  std::vector<market::Kline> k(2);
  k[0] = {60'000, Price{100'000'000'000}, Price{200'000'000'000}, Price{50'000'000'000}, Price{150'000'000'000},
          KlineVolume::split(Qty{300'000'000}, Qty{100'000'000}), false};
  k[1] = {120'000, Price{1}, Price{1}, Price{1}, Price{1}, KlineVolume::total_only(Qty{INT64_MAX}), true};
  auto rows = kline_rows(k, false);
  EXPECT_EQ(rows[0], (KlineRow{60'000, 1, 2, 0.5, 1.5, 4, 3, 1, 2, 0}));
  EXPECT_EQ(rows[1][6], 0);
  EXPECT_EQ(rows[1][9], 1);
  auto synthetic = kline_rows(k, true, 5);
  EXPECT_EQ(synthetic[0][0], 300'000);
  EXPECT_EQ(synthetic[1][0], 360'000);
}

}  // namespace
}  // namespace qv::domain
