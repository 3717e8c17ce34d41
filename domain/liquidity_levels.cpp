#include "domain/liquidity_levels.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/numbers.hpp"
#include "base/panic.hpp"

namespace qv::domain {
namespace {

constexpr double kRangeTolerance = 4 * 0x1p-52;
constexpr std::uint64_t kLiveGapMs = 3500;
constexpr std::uint64_t kHistoryGapMs = 90'000;

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

bool same_value(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

void LiquidityLevels::reset() {
  for (auto& [key, segment] : open) history.push_back(segment);
  open.clear();
  active.clear();
  same_time_blocked = true;
  prune(last_update_ms.value_or(0));
}

void LiquidityLevels::prune(std::uint64_t now_ms) {
  const std::uint64_t cutoff = now_ms > kLiquidityHistoryMs ? now_ms - kLiquidityHistoryMs : 0;
  while (!history.empty() && history.front().end_ms < cutoff) history.pop_front();
  while (history.size() > kMaxLiquidityHistory) history.pop_front();
}

void LiquidityLevels::update(std::uint64_t now_ms, double mid, std::vector<BookBucket> buckets,
                             const LiquidityLevelSettings& settings, bool from_history) {
  if (now_ms == 0) return;
  const std::optional<std::uint64_t> previous = last_update_ms;
  if (previous) {
    if (now_ms < *previous) return;
    if (now_ms == *previous && (same_time_blocked || from_history)) return;
    if (now_ms - *previous > (from_history ? kHistoryGapMs : kLiveGapMs)) reset();
  }
  const bool counts = !previous || now_ms != *previous;
  last_update_ms = now_ms;
  same_time_blocked = false;
  if (!(std::isfinite(mid) && mid > 0)) {
    reset();
    return;
  }

  // Filter and track.
  std::set<Key> seen;
  const double max_distance = mid * (kRangeTolerance + settings.range_percent / 100.0);
  for (const BookBucket& b : buckets) {
    if (!positive_finite(b.price) || !positive_finite(b.notional) || !positive_finite(b.qty)) continue;
    if (b.notional < settings.min_notional || std::fabs(b.price - mid) > max_distance) continue;
    const Key key{b.side, b.bucket};
    seen.insert(key);
    auto it = active.find(key);
    if (it != active.end()) {
      TrackedLevel& l = it->second;
      if (counts && l.samples != UINT32_MAX) ++l.samples;
      l.max_notional = std::isnan(l.max_notional) ? b.notional : std::max(l.max_notional, b.notional);
      l.price = b.price;
      l.notional = b.notional;
      l.qty = b.qty;
    } else {
      active.emplace(key, TrackedLevel{now_ms, b.notional, b.price, b.notional, b.qty, b.bucket, b.side, 1});
    }
  }
  buckets.clear();
  std::erase_if(active, [&](const auto& entry) { return !seen.contains(entry.first); });

  // Select the best established levels per side.
  std::set<Key> selection;
  std::vector<const TrackedLevel*> candidates;
  for (std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
    candidates.clear();
    for (auto it = active.lower_bound({side, INT64_MIN}); it != active.end() && it->first.first == side; ++it) {
      const TrackedLevel& l = it->second;
      const bool established = from_history ? l.samples >= settings.history_samples
                                            : now_ms - std::min(now_ms, l.first_seen_ms) >= settings.persistence_ms;
      if (established) candidates.push_back(&l);
    }
    auto better = [mid](const TrackedLevel* a, const TrackedLevel* b) {
      if (total_less(b->notional, a->notional)) return true;
      if (total_less(a->notional, b->notional)) return false;
      const double da = std::fabs(a->price - mid), db = std::fabs(b->price - mid);
      if (total_less(da, db)) return true;
      if (total_less(db, da)) return false;
      if (a->side != b->side) return a->side < b->side;
      return a->bucket < b->bucket;
    };
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(settings.top_n, candidates.size()));
    if (keep < candidates.size()) {
      std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep), candidates.end(),
                       better);
    }
    for (std::size_t i = 0; i < keep; ++i) selection.insert({candidates[i]->side, candidates[i]->bucket});
  }

  // Close segments of buckets no longer selected.
  for (auto it = open.begin(); it != open.end();) {
    if (selection.contains(it->first)) {
      ++it;
    } else {
      history.push_back(it->second);
      it = open.erase(it);
    }
  }

  // Extend (or start) the segments of the selection.
  for (const Key& key : selection) {
    auto level_it = active.find(key);
    if (level_it == active.end()) panic("no entry found for key");
    const TrackedLevel& l = level_it->second;
    auto [seg_it, created] = open.try_emplace(key);
    LiquiditySegment& s = seg_it->second;
    if (created) {
      s.start_ms = now_ms;
      s.first_seen_ms = l.first_seen_ms;
    } else if (!same_value(s.notional, l.notional) || !same_value(s.qty, l.qty)) {
      LiquiditySegment closed = s;
      closed.end_ms = now_ms;
      history.push_back(closed);
      s.start_ms = now_ms;
    }
    s.price = l.price;
    s.notional = l.notional;
    s.qty = l.qty;
    s.bucket = l.bucket;
    s.side = l.side;
    s.samples = l.samples;
    s.max_notional = l.max_notional;
    s.end_ms = now_ms;
  }
  prune(now_ms);
}

}  // namespace qv::domain

namespace qv::domain::liquidity {

bool operator==(const Settings& a, const Settings& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::domain::liquidity

QV_JSON_RECORD(::qv::domain::liquidity::Settings);
