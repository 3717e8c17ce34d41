#include "app/shell/run_main.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(WindowOptionsTest, MainAndIsolatedWindows) {
  const NativeWindowOptions main = main_window_options();
  EXPECT_EQ(main.title, "Zeltrix");
  EXPECT_EQ(main.inner_size, (WindowSize{1200, 680}));
  EXPECT_EQ(main.min_inner_size, (WindowSize{800, 520}));
  EXPECT_FALSE(main.position.has_value());

  IsolatedWindowLaunch launch;
  launch.title = "BTCUSDT 1m";
  NativeWindowOptions isolated = isolated_window_options(launch);
  EXPECT_EQ(isolated.title, "Zeltrix · BTCUSDT 1m");
  EXPECT_EQ(isolated.inner_size, (WindowSize{1120, 680}));
  EXPECT_EQ(isolated.min_inner_size, (WindowSize{800, 520}));
  EXPECT_FALSE(isolated.position.has_value());
  launch.initial_position = std::array<float, 2>{40, 60};
  EXPECT_EQ(isolated_window_options(launch).position, (std::array<float, 2>{40, 60}));
}

}  // namespace
}  // namespace qv::app
