#include "domain/y_ticks.hpp"

#include <algorithm>
#include <limits>

#include "base/numbers.hpp"

namespace qv::domain {
namespace {

YTick stepped(std::int64_t v, std::int64_t range_low, std::int64_t span) {
  return YTick{0, v, 0, static_cast<double>(saturating_sub(v, range_low)) / static_cast<double>(span)};
}

}  // namespace

std::vector<YTick> stepped_ticks(std::optional<std::int64_t> start, std::int64_t step, std::int64_t low,
                                 std::size_t limit, std::int64_t range_low, std::int64_t span) {
  std::vector<YTick> out;
  if (!start || limit == 0) return out;
  out.reserve(4);
  out.push_back(stepped(*start, range_low, span));
  std::int64_t v = *start;
  while (out.size() < limit) {
    std::int64_t next = 0;
    if (__builtin_sub_overflow(v, step, &next) || next <= low) break;
    v = next;
    out.push_back(stepped(v, range_low, span));
  }
  return out;
}

YTicks y_axis_ticks(YTickSource source) {
  YTicks out;
  if (auto* s = std::get_if<YTickSource::Stepped>(&source.source)) {
    // A step below 1 cannot make a grid: treat it as one unit.
    const std::int64_t step = std::max<std::int64_t>(s->step, 1);
    std::int64_t rem = s->high % step;
    if (rem < 0) rem += step;
    const std::int64_t start = saturating_sub(s->high, rem);
    out.ticks = stepped_ticks(start, step, s->low, kMaxSteppedTicks, s->low, s->span);
    std::reverse(out.ticks.begin(), out.ticks.end());
    return out;
  }
  auto& listed = std::get<YTickSource::Listed>(source.source);
  out.listed = true;
  out.float_step = listed.step;
  out.ticks.reserve(listed.ticks.size());
  for (auto [value, position] : listed.ticks) out.ticks.push_back(YTick{1, 0, value, position});
  return out;
}

}  // namespace qv::domain
