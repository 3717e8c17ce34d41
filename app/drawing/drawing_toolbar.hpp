// The drawing toolbar: the favourite drawing tools shown in the floating bar
// (in order, without repeats), the bar's offset and docked flag, and the
// remembered drawing settings. Restored from the saved state at start-up and
// stored back into it with every write.
//
//   DrawingToolbar toolbar = restore_drawing_toolbar(saved);  // nullptr: defaults
//   store_drawing_toolbar(toolbar, out);
#pragma once

#include <array>
#include <vector>

#include "domain/drawing_tools.hpp"

namespace qv::app {

struct State;

struct DrawingToolbar {
  std::vector<domain::DrawingTool> favorites{domain::DrawingTool::TrendLine, domain::DrawingTool::HorizontalLine,
                                             domain::DrawingTool::Fibonacci, domain::DrawingTool::Ray};
  std::array<float, 2> offset{0.0f, 0.0f};
  bool docked = false;
  domain::DrawingToolState tools;
};

DrawingToolbar drawing_toolbar_default();
DrawingToolbar restore_drawing_toolbar(const State* saved);

// The favourites (by their saved names), the offset and the docked flag into
// `out`.
void store_drawing_toolbar(const DrawingToolbar& toolbar, State& out);

}  // namespace qv::app
