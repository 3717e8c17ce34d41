// The application's in-memory market store: the series that chart panes draw
// from, written and read on the UI thread only (no locks).
//
// Bar series (klines, footprint bars) are kept per instrument and timeframe,
// trades and depth books per instrument, and the bars of no-time panes per
// series id. Every list is ascending by its time key; revision counters only
// grow, so a reader redraws when the revision it saw last has moved.
#pragma once

#include "app/snapshot/records.hpp"
#include "domain/order_split.hpp"
#include "domain/ticker_timeframe.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv::app {

using BarKey = domain::TickerTimeframe;

// The open times of the bars that changed in one write, and the change
// revision it was recorded under.
struct ChangeSet {
  std::vector<std::uint64_t> times;  // ascending, no repeats
  std::uint64_t revision = 0;
  friend bool operator==(const ChangeSet&, const ChangeSet&) = default;
};

inline constexpr std::size_t kTradeSeriesMax = 20'000;
inline constexpr std::size_t kChangeLogMax = 64;
// The metric point kind that goes to the metric records.
inline constexpr std::uint8_t kMetricRecordKind = 3;

class SnapshotStore {
 public:
  // Every map empty, every count 0, no newest depth time.
  SnapshotStore() = default;

  // Sorts the batch by open time (stable) and merges it into the series of
  // (ticker, timeframe); a revised interior bar raises the kline revision.
  // Outside BitgetTradFi the close of the second-last bar is then stitched to
  // the last bar's open when the two are adjacent, and the ticker's last
  // price becomes the last close.
  void merge_kline_batch(const market::Ticker& ticker, market::Timeframe timeframe, std::vector<market::Kline> batch);

  // Adds a trade batch to the ticker's trades and counts it in
  // trades_received (saturating). A batch that continues the series in time
  // order is appended; any other is sorted in with exact repeats removed. The
  // newest kTradeSeriesMax trades are kept.
  void merge_trade_batch(const market::Ticker& ticker, std::vector<market::Trade> batch);

  // The ticker's trade list for appending without counting, created empty
  // when missing.
  std::vector<market::Trade>& trades_of(const market::Ticker& ticker) { return trades[ticker]; }

  // Replaces the ticker's book, counts the update (saturating) and notes its
  // time as the newest depth time.
  void apply_depth_snapshot(const market::Ticker& ticker, DepthBook book);

  // Sorts the bars by open time (stable), merges them into the footprint
  // series of (ticker, timeframe) and records the changed open times.
  void apply_footprint_bars(const market::Ticker& ticker, market::Timeframe timeframe, std::vector<FootprintBar> bars);

  // Records one change set (sorted, repeats removed) under the next change
  // revision; the log keeps the newest kChangeLogMax sets. An empty list
  // records nothing.
  void record_changes(const market::Ticker& ticker, market::Timeframe timeframe, std::vector<std::uint64_t> times);

  // Drops the no-time series' lists; when one existed its revision moves on.
  void clear_no_time_series(std::uint64_t series_id);
  // Merges newly built bars (each list in time order) into the no-time
  // series, keeps the newest max(cap, 1) of each list and moves the revision
  // on. Three empty lists change nothing.
  void merge_no_time_series(std::uint64_t series_id, std::vector<market::Kline> new_klines,
                            std::vector<FootprintBar> new_footprints, std::vector<BarDeltaPoint> new_deltas,
                            std::size_t cap);
  // 0 for a series that never changed.
  std::uint64_t no_time_revision(std::uint64_t series_id) const;

  // Merges time-ordered points into the ticker's series of `kind`: the
  // stored points within the batch's time span are replaced by the batch.
  // Kind 3 is the ticker's metric records (merge_into_snapshot).
  void apply_metric_points(const market::Ticker& ticker, std::uint8_t kind, std::vector<MetricPoint> points);
  // The same merge into the ticker's metric records.
  void merge_into_snapshot(const market::Ticker& ticker, std::vector<MetricPoint> records);

  // Replaces the ticker's order-split detections and moves its order-split
  // revision on.
  void install_order_splits(const market::Ticker& ticker, std::vector<domain::OrderSplitDetection> detections);

  // Time-based series.
  std::unordered_map<BarKey, std::vector<market::Kline>> klines;
  std::unordered_map<BarKey, std::uint64_t> kline_revisions;
  std::unordered_map<BarKey, std::vector<FootprintBar>> footprints;
  std::unordered_map<BarKey, std::uint64_t> change_revisions;
  std::unordered_map<BarKey, std::deque<ChangeSet>> change_logs;
  std::unordered_map<BarKey, FixtureFeedState> fixture_feed_states;

  // Per instrument.
  std::unordered_map<market::Ticker, std::vector<market::Trade>> trades;
  std::unordered_map<market::Ticker, std::uint64_t> trade_revisions;
  std::unordered_map<market::Ticker, double> last_prices;
  std::unordered_map<market::Ticker, DepthBook> depth_books;
  std::unordered_map<market::Ticker, std::vector<domain::OrderSplitDetection>> order_splits;
  std::unordered_map<market::Ticker, std::map<std::uint8_t, std::vector<MetricPoint>>> metric_points;
  std::unordered_map<market::Ticker, std::vector<MetricPoint>> metric_records;
  std::unordered_map<market::Ticker, std::uint64_t> order_split_revisions;

  std::uint64_t trades_received = 0;
  std::uint64_t depth_update_total = 0;
  std::optional<std::uint64_t> newest_depth_ts;

  // No-time series by series id.
  std::unordered_map<std::uint64_t, std::vector<market::Kline>> no_time_klines;
  std::unordered_map<std::uint64_t, std::vector<FootprintBar>> no_time_footprints;
  std::unordered_map<std::uint64_t, std::vector<BarDeltaPoint>> no_time_deltas;
  std::unordered_map<std::uint64_t, std::uint64_t> no_time_revisions;
};

}  // namespace qv::app
