#include "app/drawing/drawing_toolbar.hpp"

#include <gtest/gtest.h>

#include "app/state/state.hpp"

namespace qv::app {
namespace {

TEST(DrawingToolbar, RestoresFavouritesOffsetAndDocking) {
  State state;
  state.favorite_drawing_tools = {"trend_line", "ray", "no_such_tool", "ray"};
  state.favorite_drawing_bar_offset = {12.5f, -3.0f};
  state.favorite_drawing_bar_docked = true;
  const DrawingToolbar toolbar = restore_drawing_toolbar(&state);
  EXPECT_EQ(toolbar.favorites, (std::vector{domain::DrawingTool::TrendLine, domain::DrawingTool::Ray}));
  EXPECT_EQ(toolbar.offset, (std::array<float, 2>{12.5f, -3.0f}));
  EXPECT_TRUE(toolbar.docked);

  const DrawingToolbar fresh = restore_drawing_toolbar(nullptr);
  EXPECT_EQ(fresh.favorites.size(), 4u);
  EXPECT_FALSE(fresh.docked);
}

}  // namespace
}  // namespace qv::app
