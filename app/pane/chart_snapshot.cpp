#include "app/pane/chart_snapshot.hpp"

#include <algorithm>
#include <limits>

namespace qv::app {
namespace {

template <class Map, class Key>
auto list_view_of(const Map& map, const Key& key) {
  using Elem = typename Map::mapped_type::value_type;
  auto it = map.find(key);
  return it == map.end() ? std::span<const Elem>{} : std::span<const Elem>(it->second);
}

template <class Map, class Key>
std::uint64_t counter_of(const Map& map, const Key& key) {
  auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

std::uint64_t ms_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Keeps the leading elements whose last millisecond is at or before the cut;
// lists are sorted by time, so a binary search finds the end.
template <class T, class LastMs>
std::span<const T> cut_by_end(std::span<const T> list, std::uint64_t cut, LastMs&& last_ms) {
  auto end = std::partition_point(list.begin(), list.end(), [&](const T& x) { return last_ms(x) <= cut; });
  return list.first(static_cast<std::size_t>(end - list.begin()));
}

void cut_trades(ChartSnapshot& s, std::uint64_t cut) {
  s.trades = cut_by_end(s.trades, cut, [](const market::Trade& t) { return t.time; });
  s.depth_book = nullptr;
  s.live_state = 3;
}

// The parts of a snapshot that follow the instrument: its trades and book.
ChartSnapshot instrument_snapshot(const SnapshotStore& store, const market::Ticker& ticker) {
  ChartSnapshot s;
  s.trades = list_view_of(store.trades, ticker);
  s.trades_revision = counter_of(store.trade_revisions, ticker);
  if (auto it = store.depth_books.find(ticker); it != store.depth_books.end()) s.depth_book = &it->second;
  return s;
}

}  // namespace

ChartSnapshot pane_chart_snapshot(const SnapshotStore& store, const market::Ticker& ticker, market::Timeframe timeframe,
                                  std::optional<std::uint64_t> cut_ms) {
  const BarKey key{ticker, timeframe};
  ChartSnapshot s = instrument_snapshot(store, ticker);
  s.klines = list_view_of(store.klines, key);
  s.footprint_bars = list_view_of(store.footprints, key);
  s.kline_revision = counter_of(store.kline_revisions, key);
  s.footprint_revision = counter_of(store.change_revisions, key);
  if (cut_ms) {
    const std::uint64_t len = std::max<std::uint64_t>(market::to_milliseconds(timeframe), 1);
    auto last_ms = [len](const auto& bar) { return ms_add(bar.time, len - 1); };
    s.klines = cut_by_end(s.klines, *cut_ms, last_ms);
    s.footprint_bars = cut_by_end(s.footprint_bars, *cut_ms, last_ms);
    cut_trades(s, *cut_ms);
  }
  return s;
}

ChartSnapshot pane_bars_snapshot(const SnapshotStore& store, std::uint64_t series_id, const market::Ticker& ticker,
                                 std::optional<std::uint64_t> cut_ms) {
  ChartSnapshot s = instrument_snapshot(store, ticker);
  s.klines = list_view_of(store.no_time_klines, series_id);
  s.footprint_bars = list_view_of(store.no_time_footprints, series_id);
  s.kline_revision = counter_of(store.no_time_revisions, series_id);
  if (cut_ms) {
    // A no-time bar has ended once the next bar opened at or before the cut.
    auto ended = [&](auto list) {
      auto end = std::partition_point(list.begin(), list.end(), [&](const auto& bar) { return bar.time <= *cut_ms; });
      std::size_t n = static_cast<std::size_t>(end - list.begin());
      return list.first(n == 0 ? 0 : n - 1);
    };
    s.klines = ended(s.klines);
    s.footprint_bars = ended(s.footprint_bars);
    cut_trades(s, *cut_ms);
  }
  return s;
}

}  // namespace qv::app
