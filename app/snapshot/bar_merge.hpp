// The two merges every kline and footprint batch goes through before it
// reaches a stored series. Both keep the series ascending by open time and
// let a received bar replace a stored bar of the same open time.
#pragma once

#include "app/snapshot/records.hpp"
#include "market/kline.hpp"

#include <cstdint>
#include <vector>

namespace qv::app {

// Merges `batch` (sorted or not) into `series`. True when a stored bar that
// was neither the first nor the last was replaced by one with other values
// or another synthetic flag; replacing an end bar, inserting and appending
// never count.
bool merge_klines(std::vector<market::Kline>& series, std::vector<market::Kline> batch);

// Merges `batch` (sorted by open time) into `series`; of equal open times in
// the batch the last wins. Returns the open times of the bars that changed,
// ascending.
std::vector<std::uint64_t> merge_footprint_bars(std::vector<FootprintBar>& series, std::vector<FootprintBar> batch);

}  // namespace qv::app
