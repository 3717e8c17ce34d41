// The state that builds a no-time series (bars cut by trades rather than by
// time) and the lookback pass that fills it from the local tick store.
//
// A rebuild job creates the builder with tick_lookback_scan, runs
// run_lookback on the blocking pool with its CancelFlag and hands the builder
// to the update step, which then keeps feeding it live trades. Ticks are read
// from disk in batches of 8192 and the number of bars is bounded, so a long
// lookback on a busy instrument cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/jobs/no_time_registry.hpp"
#include "base/cancel.hpp"
#include "domain/tick_aggregator.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"
#include "storage/error.hpp"
#include "storage/records.hpp"
#include "storage/tick_identity.hpp"
#include "storage/tick_store.hpp"

namespace qv::app {

inline constexpr std::uint64_t kDayMs = 86'400'000;
inline constexpr std::uint32_t kMaxLookbackDays = 182;
inline constexpr std::size_t kBarsPerLookbackDay = 2000;
inline constexpr std::size_t kMaxNoTimeBars = 50'000;
inline constexpr std::size_t kScanBatchTrades = 8192;

// Whether the basis has a usable size: a non-zero count, range, box or pair
// of trend and reversal sizes, or a volume of at least one unit.
bool bar_spec_valid(const BarSpec& spec);
// The basis for logs: the tag name and its parameter, e.g. "Range(8)".
std::string bar_spec_text(const BarSpec& spec);

enum class ScanOutcome : std::uint8_t { Failed, Empty, Built };

// Hands the stored ticks of one range to the visitor, slice by slice in time
// order (the tick store's load_tick_shards with the range bound in).
using TickRangeReader = std::function<storage::Result<void>(const storage::TickVisitor& visitor)>;

class NoTimeBuilder {
 public:
  // Set of the trades of one millisecond (storage's trade identity), with
  // hash keys drawn fresh for each builder.
  struct KeyHash {
    std::uint64_t seed = 0;
    std::size_t operator()(const storage::TickIdentity& key) const noexcept;
  };
  using KeySet = std::unordered_set<storage::TickIdentity, KeyHash>;

  domain::TickAggregator aggregator;
  BarSpec spec;
  std::optional<storage::StoredTick> last_trade;
  KeySet same_ms_keys;
  std::int64_t row_height = 0;
  std::int64_t price_step = 0;
  std::uint64_t newest_trade_time = 0;
  std::uint64_t gaps = 0;  // saturating
  std::uint64_t scan_start = 0;
  std::uint32_t lookback_days = 0;
  std::uint32_t row_multiplier = 0;
  market::Ticker ticker;
  bool with_footprint = false;
  bool ok = false;

  // 50,000 without footprints; with them 2,000 per lookback day (the days
  // capped at 182, 2,000 for a lookback of 0 days), at most 50,000.
  std::size_t no_time_bar_limit() const;

  // Empties the builder for a new scan with this row height: the bars, the
  // newest trade time, the gap count, the last trade and the keys.
  void reset(std::int64_t new_row_height);

  // Feeds the stored ticks of [from, to] (inclusive) into the bars. With a
  // seed, ticks before the first one equal to it are skipped, and a seed
  // never met fails the scan. A set `cancel` fails it too.
  ScanOutcome scan_stored_ticks(const storage::TickStore& store, std::uint64_t from, std::uint64_t to,
                                const std::optional<storage::StoredTick>& seed, const CancelFlag& cancel);
  // The same over any reader of one range.
  ScanOutcome scan_ticks(const TickRangeReader& read, const std::optional<storage::StoredTick>& seed,
                         const CancelFlag& cancel);

  // The lookback pass ending at `end` (Unix ms; 0 counts as 1): builds the
  // bars of the last lookback_days days (1 when 0, at most 182) and writes
  // one NO_TIME line to the kline history log. False when the scan failed or
  // was cancelled; `ok` tells the same.
  bool run_lookback(const storage::TickStore& store, std::uint64_t end, std::int64_t new_row_height,
                    const CancelFlag& cancel);

  // Folds live trades that arrived during the rebuild into the bars, in
  // time order, skipping trades older than the newest one seen and repeats
  // within one millisecond, and counting id gaps (not on Lighter markets).
  // False when nothing was taken (no trades, or the basis has no size).
  bool merge_live_trades(std::vector<market::Trade> trades);

  // Use tick_lookback_scan.
  NoTimeBuilder(domain::TickAggregator aggregator, BarSpec spec, KeyHash hash);
};

// An empty builder for the pane's basis and settings.
NoTimeBuilder tick_lookback_scan(const market::Ticker& ticker, const BarSpec& spec, std::uint32_t lookback_days,
                                 std::uint32_t row_multiplier, std::int64_t row_height, std::int64_t price_step,
                                 bool with_footprint);

// The program's trade form of a stored tick: id 0 is none, the quantity is
// clamped to the largest signed 64-bit value.
market::Trade trade_of(const storage::StoredTick& tick);

// "%Y-%m-%d %H:%M:%S UTC" of a Unix ms time.
std::string utc_time_text(std::uint64_t unix_ms);

}  // namespace qv::app
