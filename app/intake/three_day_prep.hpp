// Prepares the last three days of every chart stream on screen, one small
// step per frame: first the klines of the window, then the ticks of its
// hours, then the footprint bars computed from them. A chart is shown once
// its state is done; until then its percentage is kept here.
#pragma once

#include "app/state/data_admin_settings.hpp"  // page_bar_budget, span_ms_for_bars
#include "app/intake/footprint_cache_intake.hpp"  // FootprintRequestOptions
#include "app/intake/footprint_pipeline_state.hpp"
#include "app/intake/intake_outcome.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv::app {

inline constexpr std::uint64_t kHourMs = 3'600'000;
inline constexpr std::uint64_t kThreeDaysMs = 72 * kHourMs;

inline constexpr std::string_view kThreeDayKlineError = "近 3 天 K 线仍有缺口，请检查数据源后重试";
inline constexpr std::string_view kThreeDayTickError = "近 3 天数据仍有缺口，请检查数据源后重试";
inline constexpr std::string_view kThreeDayFootprintError = "近 3 天仍有足迹 K 线未生成，请检查 Tick 数据后重试";

// A chart stream to prepare.
struct ThreeDayCandidate {
  TickerTimeframe key;
  std::uint32_t row_multiplier = 0;
};

// A chart stream on screen with what decides whether it is prepared.
struct ChartStreamItem {
  TickerTimeframe key;
  std::uint32_t row_multiplier = 0;  // of the pane's row settings
  bool tick_data_eligible = false;
};

// The items on timeframes of at least one minute whose ticks may be used.
std::vector<ThreeDayCandidate> chart_history_candidates(const std::vector<ChartStreamItem>& items);

// The last 72 complete UTC hours before `now_ms`: [H − 72 h (0 when
// negative), H − 1] with H the start of the current hour.
std::pair<std::uint64_t, std::uint64_t> three_day_window(std::uint64_t now_ms);

// Every bar open time of the timeframe (length `tf_ms`, 0 counting as 1)
// whose whole bar lies inside [start, end].
std::vector<std::uint64_t> expected_bar_times(std::uint64_t tf_ms, std::uint64_t start, std::uint64_t end);

// Records an attempt of `stage`; false while an identical attempt is less
// than 2 s old, and false (with the stage's error text set) once the stage's
// limit of identical attempts is reached.
bool try_stage(ThreeDayPrepState& state, std::uint8_t stage, std::uint64_t count, std::uint64_t key, Clock& clock);

template <class T>
std::vector<T> newest_n(const std::vector<T>& list, std::size_t n) {
  if (n == 0) n = 1;
  if (list.size() <= n) return list;
  return std::vector<T>(list.end() - static_cast<std::ptrdiff_t>(n), list.end());
}

std::unordered_set<std::uint64_t> hour_set(const std::vector<std::uint64_t>& hours);

// Bars with at least one cell whose open time lies in [start, end].
std::uint64_t count_complete_bars(const std::vector<FootprintBar>& bars, std::uint64_t start, std::uint64_t end);

// The recorded missing tick hours inside [start, end] and the incomplete
// bar times, as one set.
std::unordered_set<std::uint64_t> repair_hours(const std::optional<std::vector<std::uint64_t>>& recorded,
                                               const std::vector<std::uint64_t>& incomplete_bars, std::uint64_t start,
                                               std::uint64_t end);

struct BarWindow {
  std::uint64_t start = 0;      // first open time
  std::uint64_t last_open = 0;  // last open time
  std::uint64_t end = 0;        // last open time + length − 1
  friend bool operator==(const BarWindow&, const BarWindow&) = default;
};

// Consecutive bars in windows of at most `k` bars spanning at most
// `max_span` ms from the first open time to the last bar's end.
std::vector<BarWindow> split_bar_windows(const std::vector<std::uint64_t>& open_times, std::uint64_t tf_ms,
                                         std::uint64_t k, std::uint64_t max_span);

// The footprint windows of the three-day window under the configured page
// limits.
std::vector<BarWindow> three_day_footprint_windows(market::Timeframe timeframe,
                                                   const std::vector<std::uint64_t>& expected,
                                                   std::uint64_t agg_max_bars, std::uint64_t agg_max_hours);

// Percent of the first two stages.
std::uint8_t kline_stage_percent(std::uint64_t expected, std::uint64_t missing);
std::uint8_t tick_stage_percent(std::uint64_t missing_hours);

// What the preparation asks of the history pipeline and the stores.
class ThreeDayEnv {
 public:
  virtual ~ThreeDayEnv() = default;
  virtual std::vector<std::uint64_t> kline_open_times(const TickerTimeframe& key) = 0;
  virtual bool kline_page_in_flight(const TickerTimeframe& key) = 0;
  // Marks the page in flight and schedules it; false (marks undone) when no
  // page could be scheduled.
  virtual bool schedule_kline_page(const TickerTimeframe& key, std::uint64_t cursor, std::uint64_t first,
                                   std::uint64_t last) = 0;
  // Hour starts in [start, end] without local ticks, ascending.
  virtual std::vector<std::uint64_t> local_tick_coverage(const TickerTimeframe& key, std::uint64_t start,
                                                         std::uint64_t end) = 0;
  virtual bool tick_fetch_in_flight(const market::Ticker& ticker) = 0;
  virtual bool ticker_busy(const market::Ticker& ticker) = 0;
  virtual bool tick_source_available(const TickerTimeframe& key) = 0;
  virtual void request_footprint_window_data(const TickerTimeframe& key, std::uint64_t from, std::uint64_t to,
                                             std::uint32_t row, bool forced,
                                             std::unordered_set<std::uint64_t> hours) = 0;
  virtual void spawn_footprint_tick_fetch(const TickerTimeframe& key, std::uint64_t from, std::uint64_t to) = 0;
  virtual std::uint64_t footprint_agg_max_bars() = 0;
  virtual std::uint64_t footprint_agg_max_hours() = 0;
  virtual bool plan_footprint_load(const TickerTimeframe& key, std::uint64_t start, std::uint64_t last_open,
                                   std::uint32_t row) = 0;
  virtual bool footprint_key_pending(const TickerTimeframe& key) = 0;
  virtual std::optional<std::vector<std::uint64_t>> partial_tick_hours_for(const TickerTimeframe& key,
                                                                           std::uint32_t row) = 0;
  virtual std::vector<std::uint64_t> incomplete_held_bars(const TickerTimeframe& key) = 0;
  virtual bool footprint_cache_enabled() = 0;
  // True when a lookup was started.
  virtual bool footprint_cache_lookup(const TickerTimeframe& key, std::uint64_t start, std::uint64_t end,
                                      std::uint32_t row) = 0;
  virtual const std::vector<FootprintBar>& footprint_bars_for(const TickerTimeframe& key) = 0;
  virtual void enqueue_footprint_request(const TickerTimeframe& key, std::uint64_t from, std::uint64_t to,
                                         FootprintRequestOptions options, bool priority) = 0;
};

// The phase. `items` are the chart streams of the pane tree in tree order;
// streams of the replayed ticker are left out.
IntakeOutcome prepare_chart_history(FootprintPipelineState& state, const std::vector<ChartStreamItem>& items,
                                    const std::optional<market::Ticker>& replay_ticker, ThreeDayEnv& env,
                                    Clock& clock);

}  // namespace qv::app
