// The monitor size that automatic zoom works from, on a real (Xvfb) screen.
#include "app/ui/ui_zoom.hpp"

#include <gtest/gtest.h>

#include "platform/window.hpp"

namespace qv::app {
namespace {

TEST(UiZoomMonitor, MonitorSizeInPointsUndoesTheZoom) {
  platform::WindowOptions options;
  options.width = 400;
  options.height = 300;
  auto window = platform::Window::create(options);
  ASSERT_TRUE(window) << window.error().message;
  const platform::ContentScale scale = (*window)->content_scale();

  auto at_one = window_monitor_points((*window)->handle(), 1.0f);
  ASSERT_TRUE(at_one);
  EXPECT_GT(at_one->width, 0);
  EXPECT_GT(at_one->height, 0);
  auto at_two = window_monitor_points((*window)->handle(), 2.0f);
  ASSERT_TRUE(at_two);
  EXPECT_FLOAT_EQ(at_two->width * 2, at_one->width);
  EXPECT_FLOAT_EQ(at_two->height * 2, at_one->height);

  // The tests' screen is 1600 × 1000 pixels.
  EXPECT_FLOAT_EQ(at_one->width * scale.x, 1600);
  EXPECT_FLOAT_EQ(at_one->height * scale.y, 1000);
  // Whatever the zoom in force, the automatic choice is the same.
  EXPECT_FLOAT_EQ(effective_ui_scale(1.0f, at_one, 1.2f, true), 1.0f);
  EXPECT_FLOAT_EQ(effective_ui_scale(2.0f, at_two, 1.2f, true), 1.0f);
}

}  // namespace
}  // namespace qv::app
