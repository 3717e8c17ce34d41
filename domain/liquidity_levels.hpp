// Tracks the order-book price buckets that hold large resting size near the
// price and keep it for a while, and records the periods during which each
// such level stood unchanged (open and closed segments). Also the layer's
// stored options, `liquidity::Settings` (kept under "liquidity_v1" of the
// order-book heatmap study's configuration).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json/json.hpp"

namespace qv::domain {

namespace liquidity {

// How the liquidity is shown.
enum class DisplayMode : std::uint8_t { Heatmap, Levels, Combined };

// The stored options of the liquidity-levels layer ("struct Settings" in
// read errors, like the pane settings; the namespace keeps them apart).
// Every field has a default; values are kept as read (a top_n of 0 or a
// negative min_notional included).
struct Settings {
  DisplayMode mode = DisplayMode::Levels;
  std::uint64_t top_n = 5;
  double min_notional = 0.0;
  double range_percent = 2.0;  // of the price
  std::uint64_t persistence_ms = 10000;
  std::uint32_t history_samples = 2;
  // Floats compare with NaN equal to NaN.
  friend bool operator==(const Settings&, const Settings&);
};

}  // namespace liquidity

struct BookBucket {
  double price = 0;
  double notional = 0;
  double qty = 0;
  std::int64_t bucket = 0;
  std::uint8_t side = 0;  // 0 bid, 1 ask
};

struct TrackedLevel {
  std::uint64_t first_seen_ms = 0;
  double max_notional = 0;
  double price = 0;
  double notional = 0;
  double qty = 0;
  std::int64_t bucket = 0;
  std::uint8_t side = 0;
  std::uint32_t samples = 0;
};

struct LiquiditySegment {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint64_t first_seen_ms = 0;
  double max_notional = 0;
  double price = 0;
  double notional = 0;
  double qty = 0;
  std::int64_t bucket = 0;
  std::uint8_t side = 0;
  std::uint32_t samples = 0;
};

// The normalised settings the tracker uses.
struct LiquidityLevelSettings {
  std::uint64_t top_n = 3;
  double min_notional = 0;
  double range_percent = 1;
  std::uint64_t persistence_ms = 0;
  std::uint32_t history_samples = 1;
};

inline constexpr std::size_t kMaxLiquidityHistory = 120'000;
inline constexpr std::uint64_t kLiquidityHistoryMs = 604'800'000;

class LiquidityLevels {
 public:
  using Key = std::pair<std::uint8_t, std::int64_t>;  // side, bucket

  std::optional<std::uint64_t> last_update_ms;
  std::deque<LiquiditySegment> history;
  std::map<Key, TrackedLevel> active;
  std::map<Key, LiquiditySegment> open;
  bool same_time_blocked = false;

  void update(std::uint64_t now_ms, double mid, std::vector<BookBucket> buckets,
              const LiquidityLevelSettings& settings, bool from_history);
  // Closes every open segment, forgets tracked levels and blocks a repeat of
  // the last time stamp.
  void reset();

 private:
  void prune(std::uint64_t now_ms);
};

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::liquidity::DisplayMode> {
  static constexpr std::string_view name = "DisplayMode";
  static constexpr auto names = std::to_array<std::string_view>({"Heatmap", "Levels", "Combined"});
};

template <>
struct qv::json::Record<qv::domain::liquidity::Settings> {
  using T = qv::domain::liquidity::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      defaulted("mode", &T::mode), defaulted<Usize>("top_n", &T::top_n), defaulted("min_notional", &T::min_notional),
      defaulted("range_percent", &T::range_percent), defaulted("persistence_ms", &T::persistence_ms),
      defaulted("history_samples", &T::history_samples));
};
