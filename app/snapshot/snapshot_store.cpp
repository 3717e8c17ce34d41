#include "app/snapshot/snapshot_store.hpp"

#include "app/snapshot/bar_merge.hpp"
#include "base/numbers.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

namespace qv::app {
namespace {

using market::Kline;
using market::Trade;

// Time, then id (none first), then side, price and quantity.
bool trade_before(const Trade& a, const Trade& b) {
  auto key = [](const Trade& t) {
    return std::make_tuple(t.time, t.agg_trade_id.has_value(), t.agg_trade_id.value_or(0), t.is_sell, t.price.units,
                           t.qty.units);
  };
  return key(a) < key(b);
}

bool same_trade(const Trade& a, const Trade& b) {
  if (a.agg_trade_id && b.agg_trade_id) return *a.agg_trade_id == *b.agg_trade_id;
  return a.time == b.time && a.is_sell == b.is_sell && a.price == b.price && a.qty == b.qty;
}

// Joins the last bar to the one before it when they are adjacent bars of
// the timeframe: the earlier bar closes where the later one opens.
void stitch_last_bar(std::vector<Kline>& series, market::Timeframe timeframe) {
  if (series.size() < 2) return;
  Kline& prev = series[series.size() - 2];
  const Kline& last = series.back();
  const std::uint64_t gap = last.time > prev.time ? last.time - prev.time : 0;
  const std::uint64_t length = std::max<std::uint64_t>(market::to_milliseconds(timeframe), 1);
  if (gap != length || last.open == prev.close) return;
  prev.close = last.open;
  if (prev.close > prev.high) prev.high = prev.close;
  if (prev.close < prev.low) prev.low = prev.close;
}

// Keeps the newest `keep` elements, moving them down in place.
template <class T>
void keep_newest(std::vector<T>& list, std::size_t keep) {
  if (list.size() > keep) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - keep));
}

void merge_delta_points(std::vector<BarDeltaPoint>& series, std::vector<BarDeltaPoint> points) {
  if (series.empty()) {
    series = std::move(points);
    return;
  }
  for (auto& p : points) {
    auto it = std::lower_bound(series.begin(), series.end(), p.time,
                               [](const BarDeltaPoint& s, std::uint64_t t) { return s.time < t; });
    if (it != series.end() && it->time == p.time) {
      *it = p;
    } else {
      series.insert(it, p);
    }
  }
}

}  // namespace

void SnapshotStore::merge_kline_batch(const market::Ticker& ticker, market::Timeframe timeframe,
                                      std::vector<Kline> batch) {
  if (batch.empty()) return;
  std::stable_sort(batch.begin(), batch.end(), [](const Kline& a, const Kline& b) { return a.time < b.time; });
  const BarKey key{ticker, timeframe};
  auto& series = klines[key];
  if (merge_klines(series, std::move(batch))) ++kline_revisions[key];
  if (ticker.exchange() != market::Exchange::BitgetTradFi) stitch_last_bar(series, timeframe);
  if (!series.empty()) last_prices[ticker] = series.back().close.to_f64();
}

void SnapshotStore::merge_trade_batch(const market::Ticker& ticker, std::vector<Trade> batch) {
  if (batch.empty()) return;
  trades_received = saturating_add(trades_received, batch.size());
  auto& series = trades[ticker];
  const bool in_order =
      std::is_sorted(batch.begin(), batch.end(), [](const Trade& a, const Trade& b) { return a.time < b.time; });
  const bool continues = series.empty() || series.back().time < batch.front().time;
  series.insert(series.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  if (!(in_order && continues)) {
    std::stable_sort(series.begin(), series.end(), trade_before);
    series.erase(std::unique(series.begin(), series.end(), same_trade), series.end());
  }
  keep_newest(series, kTradeSeriesMax);
  if (!series.empty()) last_prices[ticker] = series.back().price.to_f64();
  auto& revision = trade_revisions[ticker];
  if (++revision == 0) revision = 1;
}

void SnapshotStore::apply_depth_snapshot(const market::Ticker& ticker, DepthBook book) {
  depth_update_total = saturating_add(depth_update_total, 1);
  newest_depth_ts = book.time_ms;
  depth_books[ticker] = std::move(book);
}

void SnapshotStore::apply_footprint_bars(const market::Ticker& ticker, market::Timeframe timeframe,
                                         std::vector<FootprintBar> bars) {
  std::stable_sort(bars.begin(), bars.end(), [](const FootprintBar& a, const FootprintBar& b) { return a.time < b.time; });
  auto changed = merge_footprint_bars(footprints[BarKey{ticker, timeframe}], std::move(bars));
  if (!changed.empty()) record_changes(ticker, timeframe, std::move(changed));
}

void SnapshotStore::record_changes(const market::Ticker& ticker, market::Timeframe timeframe,
                                   std::vector<std::uint64_t> times) {
  if (times.empty()) return;
  const BarKey key{ticker, timeframe};
  const std::uint64_t revision = ++change_revisions[key];
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  auto& log = change_logs[key];
  const bool full = log.size() >= kChangeLogMax;
  log.push_back(ChangeSet{std::move(times), revision});
  if (full) log.pop_front();
}

void SnapshotStore::clear_no_time_series(std::uint64_t series_id) {
  const bool existed = (no_time_klines.erase(series_id) + no_time_footprints.erase(series_id) +
                        no_time_deltas.erase(series_id)) > 0;
  if (existed) ++no_time_revisions[series_id];
}

void SnapshotStore::merge_no_time_series(std::uint64_t series_id, std::vector<Kline> new_klines,
                                         std::vector<FootprintBar> new_footprints,
                                         std::vector<BarDeltaPoint> new_deltas, std::size_t cap) {
  if (new_klines.empty() && new_footprints.empty() && new_deltas.empty()) return;
  auto& kl = no_time_klines[series_id];
  merge_klines(kl, std::move(new_klines));
  auto& fp = no_time_footprints[series_id];
  merge_footprint_bars(fp, std::move(new_footprints));
  auto& deltas = no_time_deltas[series_id];
  merge_delta_points(deltas, std::move(new_deltas));
  const std::size_t keep = std::max<std::size_t>(cap, 1);
  keep_newest(kl, keep);
  keep_newest(fp, keep);
  keep_newest(deltas, keep);
  ++no_time_revisions[series_id];
}

std::uint64_t SnapshotStore::no_time_revision(std::uint64_t series_id) const {
  auto it = no_time_revisions.find(series_id);
  return it == no_time_revisions.end() ? 0 : it->second;
}

namespace {

void merge_points_by_time(std::vector<MetricPoint>& series, std::vector<MetricPoint> batch) {
  if (batch.empty()) return;
  const auto by_time = [](const MetricPoint& a, const MetricPoint& b) { return a.time < b.time; };
  std::stable_sort(batch.begin(), batch.end(), by_time);
  const auto from = std::lower_bound(series.begin(), series.end(), batch.front(), by_time);
  const auto to = std::upper_bound(from, series.end(), batch.back(), by_time);
  const auto at = series.erase(from, to);
  series.insert(at, std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
}

}  // namespace

void SnapshotStore::apply_metric_points(const market::Ticker& ticker, std::uint8_t kind,
                                        std::vector<MetricPoint> points) {
  if (kind == kMetricRecordKind) {
    merge_into_snapshot(ticker, std::move(points));
    return;
  }
  merge_points_by_time(metric_points[ticker][kind], std::move(points));
}

void SnapshotStore::merge_into_snapshot(const market::Ticker& ticker, std::vector<MetricPoint> records) {
  merge_points_by_time(metric_records[ticker], std::move(records));
}

void SnapshotStore::install_order_splits(const market::Ticker& ticker,
                                         std::vector<domain::OrderSplitDetection> detections) {
  order_splits[ticker] = std::move(detections);
  ++order_split_revisions[ticker];
}

}  // namespace qv::app
