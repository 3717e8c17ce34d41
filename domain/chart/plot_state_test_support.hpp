// Small builders for the tests of a chart's plot state.
#pragma once

#include <cstdint>

#include "domain/chart/chart_settings.hpp"

namespace qv::domain::testing {

// One overlay study entry.
inline PresentationIndicator indicator_entry(PresentationIndicatorKind kind, std::uint64_t period = 0,
                                             bool visible = true, Rgba color = {1, 2, 3, 255}) {
  PresentationIndicator i;
  i.kind = kind;
  i.period = period;
  i.visible = visible;
  i.color = color;
  return i;
}

}  // namespace qv::domain::testing
