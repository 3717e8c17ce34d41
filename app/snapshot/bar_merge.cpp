#include "app/snapshot/bar_merge.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace qv::app {
namespace {

using market::Kline;

// A replaced bar counts as revised when any value or the synthetic flag
// differs; the open times are equal here.
bool is_revision(const Kline& stored, const Kline& incoming) { return !(stored == incoming); }

bool is_interior(std::size_t index, std::size_t size) { return index > 0 && index + 1 < size; }

bool kline_before(const Kline& a, const Kline& b) { return a.time < b.time; }

bool merge_unsorted(std::vector<Kline>& series, std::vector<Kline>& batch) {
  bool revised = false;
  for (auto& k : batch) {
    auto it = std::lower_bound(series.begin(), series.end(), k, kline_before);
    if (it != series.end() && it->time == k.time) {
      const auto index = static_cast<std::size_t>(it - series.begin());
      if (is_interior(index, series.size()) && is_revision(*it, k)) revised = true;
      *it = std::move(k);
    } else {
      series.insert(it, std::move(k));
    }
  }
  return revised;
}

bool merge_sorted_overlap(std::vector<Kline>& series, std::vector<Kline>& batch) {
  std::vector<Kline> out;
  out.reserve(series.size() + batch.size());
  bool revised = false;
  const std::size_t n = series.size();
  std::size_t i = 0;
  std::size_t j = 0;
  // Index of the last kline of the run of equal open times starting at j.
  auto run_end = [&](std::size_t at) {
    while (at + 1 < batch.size() && batch[at + 1].time == batch[at].time) ++at;
    return at;
  };
  while (i < n && j < batch.size()) {
    const std::size_t c = run_end(j);
    if (series[i].time < batch[c].time) {
      out.push_back(std::move(series[i++]));
    } else if (series[i].time > batch[c].time) {
      out.push_back(std::move(batch[c]));
      j = c + 1;
    } else {
      if (is_interior(i, n) && is_revision(series[i], batch[c])) revised = true;
      out.push_back(std::move(batch[c]));
      ++i;
      j = c + 1;
    }
  }
  for (; i < n; ++i) out.push_back(std::move(series[i]));
  while (j < batch.size()) {
    const std::size_t c = run_end(j);
    out.push_back(std::move(batch[c]));
    j = c + 1;
  }
  series = std::move(out);
  return revised;
}

// Of consecutive bars with the same open time, keeps the last.
void collapse_repeats(std::vector<FootprintBar>& batch) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < batch.size(); ++r) {
    if (w > 0 && batch[w - 1].time == batch[r].time) {
      batch[w - 1] = std::move(batch[r]);
    } else {
      if (w != r) batch[w] = std::move(batch[r]);
      ++w;
    }
  }
  batch.resize(w);
}

std::vector<std::uint64_t> times_of(const std::vector<FootprintBar>& bars) {
  std::vector<std::uint64_t> out;
  out.reserve(bars.size());
  for (const auto& b : bars) out.push_back(b.time);
  return out;
}

bool bar_before(const FootprintBar& a, const FootprintBar& b) { return a.time < b.time; }

}  // namespace

bool merge_klines(std::vector<Kline>& series, std::vector<Kline> batch) {
  if (batch.empty()) return false;
  if (series.empty()) {
    series = std::move(batch);
    return false;
  }
  if (!std::is_sorted(batch.begin(), batch.end(), kline_before)) return merge_unsorted(series, batch);
  if (batch.back().time < series.front().time) {
    batch.insert(batch.end(), std::make_move_iterator(series.begin()), std::make_move_iterator(series.end()));
    series = std::move(batch);
    return false;
  }
  if (batch.front().time > series.back().time) {
    series.insert(series.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return false;
  }
  return merge_sorted_overlap(series, batch);
}

std::vector<std::uint64_t> merge_footprint_bars(std::vector<FootprintBar>& series, std::vector<FootprintBar> batch) {
  if (batch.empty()) return {};
  collapse_repeats(batch);
  if (series.empty()) {
    series = std::move(batch);
    return times_of(series);
  }
  auto find = [&](std::uint64_t t) {
    auto it = std::lower_bound(series.begin(), series.end(), FootprintBar{t, {}}, bar_before);
    return (it != series.end() && it->time == t) ? it : series.end();
  };
  const bool all_present =
      std::all_of(batch.begin(), batch.end(), [&](const FootprintBar& b) { return find(b.time) != series.end(); });
  std::vector<std::uint64_t> changed;
  if (all_present) {
    for (auto& b : batch) {
      auto it = find(b.time);
      if (it->levels != b.levels) {
        changed.push_back(b.time);
        *it = std::move(b);
      }
    }
    return changed;
  }
  if (series.back().time < batch.front().time) {
    changed = times_of(batch);
    series.insert(series.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return changed;
  }
  if (batch.back().time < series.front().time) {
    changed = times_of(batch);
    batch.insert(batch.end(), std::make_move_iterator(series.begin()), std::make_move_iterator(series.end()));
    series = std::move(batch);
    return changed;
  }
  std::vector<FootprintBar> out;
  out.reserve(series.size() + batch.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < series.size() && j < batch.size()) {
    if (series[i].time < batch[j].time) {
      out.push_back(std::move(series[i++]));
    } else if (series[i].time > batch[j].time) {
      changed.push_back(batch[j].time);
      out.push_back(std::move(batch[j++]));
    } else {
      if (series[i].levels != batch[j].levels) changed.push_back(batch[j].time);
      out.push_back(std::move(batch[j++]));
      ++i;
    }
  }
  for (; i < series.size(); ++i) out.push_back(std::move(series[i]));
  for (; j < batch.size(); ++j) {
    changed.push_back(batch[j].time);
    out.push_back(std::move(batch[j]));
  }
  series = std::move(out);
  return changed;
}

}  // namespace qv::app
