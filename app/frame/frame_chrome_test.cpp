// The frame chrome's drawing helpers that work without a window.
#include "app/frame/frame_chrome.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "domain/pane_tree.hpp"

namespace qv::app {
namespace {

TEST(DrawingStep, ScreenshotNameStems) {
  EXPECT_EQ(screenshot_name_stem("BTCUSDT", "1m"), "BTCUSDT-1m");
  EXPECT_EQ(screenshot_name_stem("BTCUSDT", std::nullopt), "BTCUSDT");
  EXPECT_EQ(screenshot_name_stem(std::nullopt, "4h"), "chart-4h");
  EXPECT_EQ(screenshot_name_stem(std::nullopt, std::nullopt), "chart");

  const market::Ticker ticker("ETHUSDT", market::Exchange::BinanceLinear);
  domain::PaneLeaf ladder;
  ladder.kind = domain::PaneKind::Ladder;
  ladder.stream_type.push_back(market::PersistStreamKind{market::PersistTrades{ticker}});
  domain::PaneLeaf chart;
  chart.kind = domain::PaneKind::KlineChart;
  chart.stream_type.push_back(market::PersistStreamKind{market::PersistTrades{ticker}});
  chart.stream_type.push_back(market::PersistStreamKind{market::PersistKline{ticker, market::Timeframe::H4}});
  domain::PaneLeaf heatmap;
  heatmap.kind = domain::PaneKind::HeatmapChart;
  heatmap.stream_type.push_back(market::PersistStreamKind{market::PersistTrades{ticker}});

  // The ladder ends its branch; the kline chart is found before the heatmap.
  const domain::Pane tree = domain::Pane::split(
      domain::Axis::Vertical, 0.5f,
      domain::Pane::split(domain::Axis::Horizontal, 0.5f, domain::Pane::leaf(std::move(ladder)),
                          domain::Pane::leaf(std::move(chart))),
      domain::Pane::leaf(std::move(heatmap)));
  EXPECT_EQ(screenshot_name_stem_for(&tree), "ETHUSDT-4h");

  domain::PaneLeaf no_kline;
  no_kline.kind = domain::PaneKind::HeatmapChart;
  no_kline.stream_type.push_back(market::PersistStreamKind{market::PersistTrades{ticker}});
  const domain::Pane single = domain::Pane::leaf(std::move(no_kline));
  EXPECT_EQ(screenshot_name_stem_for(&single), "ETHUSDT");
  const domain::Pane starter = domain::Pane::leaf(domain::PaneLeaf{});
  EXPECT_EQ(screenshot_name_stem_for(&starter), "chart");
}

TEST(DrawingStep, RootFrameMarginAndStroke) {
  EXPECT_EQ(root_frame_margin(false), 12.0f);
  EXPECT_EQ(root_frame_margin(true), 0.0f);
  // Each channel × 0.85, rounded: 255 → 217, 100 → 85, 10 → 9, 1 → 1.
  EXPECT_EQ(root_frame_stroke(IM_COL32(255, 100, 10, 1)), IM_COL32(217, 85, 9, 1));
  EXPECT_EQ(root_frame_stroke(IM_COL32(0, 0, 0, 0)), 0u);
}

}  // namespace
}  // namespace qv::app
