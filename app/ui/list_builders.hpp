// Small list builders of the tape, the order-book venue selector and the
// indicator subplots.
//
//   auto rows = tape_visible_rows(std::span(all_rows), filter, matches_algorithm);
//   fmt::join(book_venue_names(mask), " · ");
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::app {

// The tape settings a row filter reads. Thresholds are in the unit shown:
// quote currency (size × price) when quote_values is set, else base units.
struct TapeFilter {
  double min_qty = 0;
  double whale_qty = 0;
  bool quote_values = false;
  bool whale_only = false;
  bool algorithm_only = false;
  std::uint8_t side = 0;  // 0 all, 1 buys only, 2 or more sells only
};

// Whether a row of `size` at `price`, a sell when `is_sell`, passes.
// `algorithm` is asked only when algorithm_only is set.
template <class AlgorithmMatch>
bool tape_row_visible(double price, double size, bool is_sell, const TapeFilter& f, AlgorithmMatch&& algorithm) {
  const double v = f.quote_values ? size * price : size;
  if (f.min_qty > v) return false;
  if (f.whale_only && f.whale_qty > v) return false;
  if (f.algorithm_only && !algorithm()) return false;
  if (f.side == 1 && is_sell) return false;
  if (f.side >= 2 && !is_sell) return false;
  return true;
}

// Copies of the rows that pass, in input order. Row has price, size and
// is_sell; `algorithm(row)` tells whether a row looks like algorithmic flow.
template <class Row, class AlgorithmMatch>
std::vector<Row> tape_visible_rows(std::span<const Row> rows, const TapeFilter& f, AlgorithmMatch&& algorithm) {
  std::vector<Row> out;
  for (const Row& row : rows) {
    if (tape_row_visible(row.price, row.size, row.is_sell, f, [&] { return algorithm(row); })) out.push_back(row);
  }
  return out;
}

// The venue names of the set bits of `mask`, lowest bit first ("Bybit",
// "Binance", "Hyperliquid", "OKX", "Lighter / MEXC", "Bitget", bits 6 and 7
// "未知交易所").
std::vector<std::string_view> book_venue_names(std::uint8_t mask);

// (bar open time, value) for i below the shorter list; a negative or NaN
// time gives 0, one beyond the u64 range the maximum.
std::vector<std::pair<std::uint64_t, double>> subplot_time_value_pairs(std::span<const double> bar_open_times,
                                                                       std::span<const double> values);

}  // namespace qv::app
