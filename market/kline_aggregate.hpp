// Folding time-ordered bars into bars of a longer timeframe.
#pragma once

#include <vector>

#include "market/kline.hpp"
#include "market/timeframe.hpp"

namespace qv::market {

// Each bar falls into the bar of `timeframe` that holds its open time: a bar
// of the same bucket as the last output bar is merged into it (Kline::merge),
// any other bar is appended as a copy opening at its bucket start. Empty in,
// empty out.
std::vector<Kline> aggregate_klines(const std::vector<Kline>& klines, Timeframe timeframe);

}  // namespace qv::market
