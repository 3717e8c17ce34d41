#include "domain/order_split.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>

#include "base/numbers.hpp"

namespace qv::domain {
namespace {

constexpr double kEpsilon = 0x1p-52;
constexpr std::uint64_t kMinRunGapMs = 500;
constexpr std::size_t kMaxDetections = 80;
constexpr std::array<std::uint64_t, 7> kBaseSizes{6, 8, 10, 12, 16, 24, 32};

struct MeanCv {
  double mean = 0;
  double cv = 1.0;
};

// Mean and population coefficient of variation; cv 1.0 for a mean near 0.
template <class Values>
MeanCv mean_cv(const Values& v) {
  MeanCv out;
  if (v.empty()) return out;
  double sum = 0;
  for (double x : v) sum += x;
  out.mean = sum / static_cast<double>(v.size());
  if (out.mean <= kEpsilon) return out;
  double sq = 0;
  for (double x : v) sq += (x - out.mean) * (x - out.mean);
  out.cv = std::sqrt(sq / static_cast<double>(v.size())) / out.mean;
  return out;
}

std::uint64_t detection_id(OrderSplitAlgorithm algorithm, std::uint8_t side, std::int32_t size_class,
                           std::uint64_t start_ms) {
  std::uint8_t bytes[12];
  bytes[0] = static_cast<std::uint8_t>(algorithm);
  bytes[1] = side;
  const auto cls = static_cast<std::uint32_t>(size_class);
  bytes[2] = static_cast<std::uint8_t>(cls & 0xFF);
  bytes[3] = static_cast<std::uint8_t>((cls >> 8) & 0xFF);
  for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<std::uint8_t>(start_ms >> (8 * i));
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

SplitTrade to_split(const market::Trade& t) {
  return SplitTrade{t.agg_trade_id, t.time, t.price.to_f64(), t.qty.to_f64(), t.is_sell};
}

struct Window {
  const std::vector<SplitTrade>* buffer;
  std::span<const std::size_t> positions;  // into the buffer, in time order
};

// How well the window's quantities follow the market's volume over time.
double volume_curve_fit(const std::vector<SplitTrade>& buffer, std::span<const std::size_t> window) {
  const std::uint64_t first = buffer[window.front()].time_ms;
  const std::uint64_t last = buffer[window.back()].time_ms;
  const std::uint64_t span = last - first;
  if (span < 12'000) return 0;
  const std::uint64_t bins = std::clamp<std::uint64_t>(span / 5000, 4, 12);
  const std::uint64_t width = (span + bins - 1) / bins;
  auto bin_of = [&](std::uint64_t t) { return std::min<std::uint64_t>((t - first) / width, bins - 1); };
  std::array<double, 12> market{}, candidate{};
  auto lo = std::lower_bound(buffer.begin(), buffer.end(), first,
                             [](const SplitTrade& s, std::uint64_t t) { return s.time_ms < t; });
  auto hi = std::upper_bound(buffer.begin(), buffer.end(), last,
                             [](std::uint64_t t, const SplitTrade& s) { return t < s.time_ms; });
  double market_sum = 0, candidate_sum = 0;
  for (auto it = lo; it != hi; ++it) {
    market[bin_of(it->time_ms)] += it->qty;
    market_sum += it->qty;
  }
  for (std::size_t p : window) {
    candidate[bin_of(buffer[p].time_ms)] += buffer[p].qty;
    candidate_sum += buffer[p].qty;
  }
  if (!(market_sum > 0) || !(candidate_sum > 0)) return 0;
  double diff = 0;
  std::vector<double> ratios;
  for (std::uint64_t i = 0; i < bins; ++i) {
    diff += std::fabs(market[i] / market_sum - candidate[i] / candidate_sum);
    if (market[i] > 0) ratios.push_back(candidate[i] / market[i]);
  }
  const double similarity = std::clamp(1.0 - 0.5 * diff, 0.0, 1.0);
  const MeanCv r = mean_cv(ratios);
  const double ratio_term = ratios.empty() || r.mean <= kEpsilon ? 0.35 * std::exp(-1.6) : 0.35 * std::exp(-1.6 * r.cv);
  return std::min(1.0, 0.65 * similarity + ratio_term);
}

}  // namespace

bool split_trade_less(const SplitTrade& a, const SplitTrade& b) {
  if (a.time_ms != b.time_ms) return a.time_ms < b.time_ms;
  if (a.agg_trade_id != b.agg_trade_id) return a.agg_trade_id < b.agg_trade_id;  // none sorts first
  if (a.is_sell != b.is_sell) return !a.is_sell;
  const auto pa = std::bit_cast<std::uint64_t>(a.price), pb = std::bit_cast<std::uint64_t>(b.price);
  if (pa != pb) return pa < pb;
  return std::bit_cast<std::uint64_t>(a.qty) < std::bit_cast<std::uint64_t>(b.qty);
}

bool split_trade_same(const SplitTrade& a, const SplitTrade& b) {
  if (a.agg_trade_id && b.agg_trade_id) return *a.agg_trade_id == *b.agg_trade_id;
  return a.time_ms == b.time_ms && a.is_sell == b.is_sell && a.price == b.price && a.qty == b.qty;
}

void OrderSplitDetector::update(std::span<const market::Trade> new_trades) {
  std::vector<SplitTrade> incoming;
  incoming.reserve(new_trades.size());
  for (const auto& t : new_trades) {
    SplitTrade s = to_split(t);
    if (s.time_ms == 0 || !(s.price > 0) || !(s.qty > 0)) continue;
    incoming.push_back(s);
  }
  const bool ordered = std::is_sorted(incoming.begin(), incoming.end(), split_trade_less);
  const bool after = trades.empty() || incoming.empty() || trades.back().time_ms < incoming.front().time_ms;
  trades.insert(trades.end(), incoming.begin(), incoming.end());
  if (!ordered || !after) {
    std::stable_sort(trades.begin(), trades.end(), split_trade_less);
    trades.erase(std::unique(trades.begin(), trades.end(), split_trade_same), trades.end());
  }
  if (trades.empty()) return;

  const std::uint64_t now = trades.back().time_ms;
  const std::uint64_t cutoff = saturating_sub(now, window_ms);
  auto keep_from = std::lower_bound(trades.begin(), trades.end(), cutoff,
                                    [](const SplitTrade& s, std::uint64_t t) { return s.time_ms < t; });
  trades.erase(trades.begin(), keep_from);
  if (trades.size() > max_trades) trades.erase(trades.begin(), trades.end() - static_cast<std::ptrdiff_t>(max_trades));

  if (last_run_ms != 0 && saturating_sub(now, last_run_ms) < kMinRunGapMs) return;
  run(now);
}

void OrderSplitDetector::run(std::uint64_t now) {
  const double width = std::log(1.0 + std::clamp(size_tolerance, 0.05, 1.0));
  std::map<std::pair<bool, std::int32_t>, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const auto cls = saturating_cast<std::int32_t>(round_half_away(std::log(trades[i].qty) / width));
    groups[{trades[i].is_sell, cls}].push_back(i);
  }

  std::vector<OrderSplitDetection> candidates;
  std::vector<double> intervals, quantities;
  for (const auto& [key, positions] : groups) {
    if (positions.size() < min_trades) continue;
    const auto [is_sell, size_class] = key;
    std::size_t run_start = 0;
    for (std::size_t i = 1; i <= positions.size(); ++i) {
      const bool run_ends =
          i == positions.size() || saturating_sub(trades[positions[i]].time_ms, trades[positions[i - 1]].time_ms) > max_gap_ms;
      if (!run_ends) continue;
      const std::span<const std::size_t> run(positions.data() + run_start, i - run_start);
      run_start = i;
      if (run.size() < min_trades) continue;
      for (std::uint64_t base : kBaseSizes) {
        const std::uint64_t w = std::max(base, min_trades);
        if (run.size() < w) continue;
        const auto window = run.subspan(run.size() - w);
        const SplitTrade& first = trades[window.front()];
        const SplitTrade& last = trades[window.back()];
        if (last.time_ms - first.time_ms < min_duration_ms) continue;

        const std::size_t n = window.size();
        intervals.clear();
        quantities.clear();
        for (std::size_t k = 0; k < n; ++k) {
          quantities.push_back(trades[window[k]].qty);
          if (k > 0) {
            intervals.push_back(static_cast<double>(trades[window[k]].time_ms - trades[window[k - 1]].time_ms));
          }
        }
        const MeanCv iv = mean_cv(intervals);
        if (iv.mean < 150) continue;
        const MeanCv qv = mean_cv(quantities);
        const double fit = volume_curve_fit(trades, window);
        const double count_factor =
            std::clamp((static_cast<double>(n) - static_cast<double>(min_trades) + 1) * 0.125, 0.2, 1.0);
        double regular = 0;
        if (iv.mean > kEpsilon) {
          std::size_t hits = 0;
          for (double x : intervals) hits += std::fabs(x - iv.mean) <= 0.45 * iv.mean ? 1 : 0;
          regular = static_cast<double>(hits) / static_cast<double>(n - 1);
        }
        const double twap = 100 * (0.42 * std::exp(-2.8 * iv.cv) + 0.27 * std::exp(-3.5 * qv.cv) +
                                   0.21 * count_factor + 0.10 * regular);
        const double vwap = 100 * (0.58 * fit + 0.20 * std::exp(-3.5 * qv.cv) + 0.14 * count_factor +
                                   0.08 * std::clamp(iv.cv / 0.55, 0.0, 1.0));
        const double best = std::clamp(round_half_away(std::max(twap, vwap)), 0.0, 100.0);
        if (best < 58) continue;

        OrderSplitDetection d;
        d.score = static_cast<std::uint8_t>(best);
        d.algorithm = twap < vwap ? OrderSplitAlgorithm::Vwap : OrderSplitAlgorithm::Twap;
        for (std::size_t p : window) {
          const SplitTrade& s = trades[p];
          d.total_quantity += s.qty;
          d.total_notional += s.price * s.qty;
          d.children.push_back({s.time_ms, s.price, s.qty});
        }
        d.average_price = d.total_quantity > 0 ? d.total_notional / d.total_quantity : 0;
        d.average_child_quantity = qv.mean;
        d.average_interval_ms = iv.mean;
        d.interval_cv = iv.cv;
        d.size_cv = qv.cv;
        d.volume_curve_fit = fit;
        d.start_ms = first.time_ms;
        d.end_ms = last.time_ms;
        d.child_count = static_cast<std::uint32_t>(n);
        d.aggressor_side = is_sell ? 1 : 0;
        d.id = detection_id(d.algorithm, d.aggressor_side, size_class, d.start_ms);
        const auto quiet_limit = static_cast<std::uint64_t>(std::max(5000.0, 3.0 * iv.mean));
        d.completed = saturating_sub(now, d.end_ms) > quiet_limit;
        candidates.push_back(std::move(d));
      }
    }
  }

  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    if (a.child_count != b.child_count) return a.child_count > b.child_count;
    return a.score > b.score;
  });
  std::vector<OrderSplitDetection> kept;
  for (auto& c : candidates) {
    if (kept.size() >= kMaxDetections) break;
    const bool clash = std::any_of(kept.begin(), kept.end(), [&](const OrderSplitDetection& k) {
      if (k.aggressor_side != c.aggressor_side) return false;
      const std::uint64_t lo = std::max(k.start_ms, c.start_ms);
      const std::uint64_t hi = std::min(k.end_ms, c.end_ms);
      if (hi <= lo) return false;
      const std::uint64_t shorter = std::min(k.end_ms - k.start_ms, c.end_ms - c.start_ms);
      return static_cast<double>(hi - lo) / static_cast<double>(std::max<std::uint64_t>(1, shorter)) >= 0.6;
    });
    if (!clash) kept.push_back(std::move(c));
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return a.end_ms != b.end_ms ? a.end_ms < b.end_ms : a.id < b.id;
  });
  detections = std::move(kept);
  last_run_ms = now;
}

}  // namespace qv::domain
