// Price-axis ticks: a stepped range in exact Price units or a ready list of
// float ticks, turned into one ascending list with axis positions.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qv::domain {

struct YTickSource {
  struct Stepped {
    std::int64_t step = 1;  // at least 1
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::int64_t span = 0;  // high - low
  };
  struct Listed {
    std::vector<std::pair<double, double>> ticks;  // value, position; ascending
    double step = 0;
  };
  std::variant<Stepped, Listed> source;
};

struct YTick {
  std::uint8_t kind = 0;      // 0 stepped (units), 1 listed (float)
  std::int64_t units = 0;     // kind 0
  double value = 0;           // kind 1
  double position = 0;
  bool operator==(const YTick&) const = default;
};

struct YTicks {
  bool listed = false;
  double float_step = 0;
  std::vector<YTick> ticks;
};

inline constexpr std::size_t kMaxSteppedTicks = 1000;

YTicks y_axis_ticks(YTickSource source);
// Descending ticks from `start` down to (not including) `low`; the start is
// always included.
std::vector<YTick> stepped_ticks(std::optional<std::int64_t> start, std::int64_t step, std::int64_t low,
                                 std::size_t limit, std::int64_t range_low, std::int64_t span);

}  // namespace qv::domain
