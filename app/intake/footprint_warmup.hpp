// Fills the local footprint data of prepared charts further into the past,
// one background job at a time: from the start of a chart's three-day
// window back towards the tick-retention horizon (at most 30 days) in chunks
// of 12 hours (one bar when bars are longer). A failed key waits 30 s,
// doubling up to 480 s, before it is tried again.
#pragma once

#include "app/intake/footprint_pipeline_state.hpp"
#include "app/intake/intake_outcome.hpp"
#include "base/channel.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::app {

inline constexpr std::string_view kWarmTicksUnavailable = "历史 Tick 档案暂不可用";
inline constexpr std::string_view kWarmNotReady = "历史存储或 K 线数据源尚未就绪";

struct FootprintWarmState {
  std::optional<std::string> error;
  std::optional<Clock::Instant> retry_at;
  std::uint64_t end_ms = 0;
  std::uint64_t cursor_ms = 0;
  std::uint64_t start_ms = 0;
  std::uint32_t ticks_per_row = 0;
  std::uint8_t attempts = 0;  // saturating

  // How much of [start_ms, end_ms] the cursor has covered, [0, 100].
  std::uint8_t cached_pct() const;
};

struct WarmCandidate {
  std::uint32_t ticks_per_row = 0;
  TickerTimeframe key;
  std::uint64_t end_ms = 0;
};

struct FootprintWarmResult {
  std::optional<std::string> error;  // none: success
  std::uint64_t job_id = 0;
  std::uint64_t cursor_ms = 0;
  std::uint32_t ticks_per_row = 0;
  TickerTimeframe key;
};

struct ActiveWarmJob {
  CancelFlag cancel;
  std::uint64_t job_id = 0;
  std::uint32_t ticks_per_row = 0;
  TickerTimeframe key;
};

// What a warm job is started with; the pipeline adds the server, the
// instrument and the store handles.
struct WarmJobStart {
  TickerTimeframe key;
  std::uint32_t ticks_per_row = 0;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t job_id = 0;
  CancelFlag cancel;
};

struct FootprintWarmup {
  std::unordered_map<TickerTimeframe, FootprintWarmState> warm_states;
  std::optional<ActiveWarmJob> active_warm_job;
  std::uint64_t warm_job_seq = 0;
  std::optional<TickerTimeframe> warm_cursor;
  Receiver<FootprintWarmResult> warm_results;
};

// A chart pane's key and ticks-per-row multiplier.
struct WarmPane {
  TickerTimeframe key;
  std::uint32_t ticks_per_row = 0;
};

// The candidates in pane order: panes whose three-day preparation is done,
// leaving out the replayed ticker; end_ms is the prepared window's start.
std::vector<WarmCandidate> warm_candidates(const std::vector<WarmPane>& panes,
                                           const std::unordered_map<TickerTimeframe, ThreeDayPrepState>& prepared,
                                           const std::optional<market::Ticker>& replay_ticker);

// The delay before a key that failed `attempts` times in a row is retried.
Clock::Duration warm_retry_delay(std::uint8_t attempts);

IntakeOutcome drain_warm_results(FootprintWarmup& warmup, Clock& clock);

class WarmEnv {
 public:
  virtual ~WarmEnv() = default;
  // A history or footprint request, a collector fetch or tick work is
  // running for the key or its ticker.
  virtual bool key_busy(const TickerTimeframe& key) = 0;
  virtual std::uint32_t tick_retention_days() = 0;
  virtual bool ticks_available(const market::Ticker& ticker) = 0;
  // Starts the job; false when the history server or a store is not ready.
  virtual bool start_warm_job(const WarmJobStart& start) = 0;
};

// `gate_open`: fixture mode off, the footprint cache enabled, local-data-only
// mode off, and not a window joined to the shared Core.
IntakeOutcome schedule_footprint_warm(FootprintWarmup& warmup, bool gate_open,
                                      const std::vector<WarmCandidate>& candidates, WarmEnv& env, Clock& clock);

}  // namespace qv::app
