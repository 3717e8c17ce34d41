#include "domain/tick_aggregator.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "base/numbers.hpp"
#include "base/panic.hpp"

namespace qv::domain {
namespace {

constexpr std::uint64_t kDayMs = 86'400'000;

std::uint64_t abs_diff(std::int64_t a, std::int64_t b) {
  return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

// A size in ticks as Price units, at least 1.
std::int64_t ticks_to_units(std::uint32_t ticks, std::int64_t tick_size) {
  return std::max<std::int64_t>(1, saturating_mul(ticks, std::max<std::int64_t>(1, tick_size)));
}

std::int64_t row_of(std::int64_t price, std::int64_t row_step) {
  if (row_step < 2) return price;
  return Price::round_to_step(price, row_step);
}

bool is_up(const Kline& k) { return k.close >= k.open; }

struct Brick {
  std::int64_t open, close;
};

std::uint64_t mix(std::int64_t price) {
  auto x = static_cast<std::uint64_t>(price);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return x;
}

}  // namespace

std::size_t LevelMap::slot_of(std::int64_t price) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = mix(price) & mask;
  while (slots_[i] != 0 && rows_[slots_[i] - 1].first != price) i = (i + 1) & mask;
  return i;
}

void LevelMap::grow() {
  slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
  for (std::size_t r = 0; r < rows_.size(); ++r) slots_[slot_of(rows_[r].first)] = static_cast<std::uint32_t>(r + 1);
}

std::pair<TickLevel*, bool> LevelMap::try_emplace(std::int64_t price) {
  if ((rows_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t i = slot_of(price);
  if (slots_[i] != 0) return {&rows_[slots_[i] - 1].second, false};
  rows_.emplace_back(price, TickLevel{});
  rows_.back().second.price = Price{price};
  slots_[i] = static_cast<std::uint32_t>(rows_.size());
  return {&rows_.back().second, true};
}

const TickLevel* LevelMap::find(std::int64_t price) const {
  if (slots_.empty()) return nullptr;
  const std::size_t i = slot_of(price);
  return slots_[i] == 0 ? nullptr : &rows_[slots_[i] - 1].second;
}

const TickLevel& LevelMap::at(std::int64_t price) const {
  const TickLevel* level = find(price);
  if (level == nullptr) panic("no footprint row at this price");
  return *level;
}

TickBarSummary TickBar::summary(std::int64_t tick_size) const {
  const auto d = static_cast<std::uint64_t>(std::max<std::int64_t>(1, tick_size));
  TickBarSummary s;
  s.open_time = kline.time;
  s.first_trade_time = first_trade.time;
  s.last_trade_time = last_trade_time;
  s.duration_ms = last_trade_time > first_trade.time ? last_trade_time - first_trade.time : 0;
  s.path_ticks = path_length / d;
  s.body_ticks = abs_diff(kline.close.units, kline.open.units) / d;
  s.total_volume = kline.volume.total();
  s.buy_volume = kline.volume.buy();
  s.sell_volume = kline.volume.sell();
  s.delta = kline.volume.delta();
  s.trade_count = trade_count;
  if (trend_reversal) {
    s.threshold_ticks = trend_reversal->threshold_ticks;
    s.direction = trend_reversal->direction;
    s.cause = trend_reversal->cause;
    s.complete = trend_reversal->complete;
  } else {
    s.direction = kline.close > kline.open ? 0 : kline.close < kline.open ? 1 : 2;
  }
  return s;
}

void TickBar::compute_poc() {
  if (levels.empty()) return;
  const TickLevel* best = nullptr;
  Qty best_sum;
  for (const auto& [row, level] : levels) {
    const Qty sum = level.buy_qty.saturating_add(level.sell_qty);
    if (best == nullptr || sum > best_sum || (sum == best_sum && level.price < best->price)) {
      best = &level;
      best_sum = sum;
    }
  }
  poc_state = PocState{PocState::Kind::Computed, 0};
  poc_price = best->price;
  poc_volume = best_sum;
}

TickAggregator::TickAggregator(TickBarKind kind, std::int64_t row_step, std::int64_t tick_size,
                               std::span<const Trade> initial_trades, bool build_levels)
    : kind_(kind),
      row_step_(row_step),
      tick_size_(tick_size),
      build_levels_(build_levels),
      split_by_day_(kind.kind == TickBarKind::Kind::Tick || kind.kind == TickBarKind::Kind::Volume) {
  if (!initial_trades.empty()) push_trades(initial_trades, std::numeric_limits<std::size_t>::max(), true);
}

void TickAggregator::push_trades(std::span<const Trade> trades, std::size_t max_bars, bool mark_naked) {
  for (const Trade& t : trades) feed(t);
  end_batch(max_bars, mark_naked);
}

void TickAggregator::feed(const Trade& t) {
  if (break_pending_) {
    break_pending_ = false;
    start_bar(t);
    if (kind_.kind == TickBarKind::Kind::TrendReversal) bars_.back().trend_reversal = TrendReversalMeta{};
    segment_start_ = bars_.size() - 1;
    return;
  }
  switch (kind_.kind) {
    case TickBarKind::Kind::Tick:
    case TickBarKind::Kind::Volume:
      return feed_tick_or_volume(t);
    case TickBarKind::Kind::Range:
      return feed_range(t);
    case TickBarKind::Kind::Renko:
      return feed_renko(t);
    case TickBarKind::Kind::TrendReversal:
      return feed_trend_reversal(t);
  }
}

std::uint64_t TickAggregator::next_open_time(std::uint64_t trade_time) const {
  if (bars_.empty()) return trade_time;
  const std::uint64_t prev = bars_.back().kline.time;
  if (prev >= trade_time) return prev == std::numeric_limits<std::uint64_t>::max() ? prev : prev + 1;
  return trade_time;
}

void TickAggregator::add_level(TickBar& bar, const Trade& t) {
  const std::int64_t row = row_of(t.price.units, row_step_);
  auto [slot, inserted] = bar.levels.try_emplace(row);
  TickLevel& level = *slot;
  if (inserted) level.first_trade_time = t.time;
  if (t.is_sell) {
    level.sell_qty = level.sell_qty.saturating_add(t.qty);
    ++level.sell_count;
  } else {
    level.buy_qty = level.buy_qty.saturating_add(t.qty);
    ++level.buy_count;
  }
  level.last_trade_time = t.time;
}

void TickAggregator::start_bar(const Trade& t) { start_bar_from(t.price, t); }

void TickAggregator::start_bar_from(Price open, const Trade& t) {
  if (!bars_.empty()) bars_.back().compute_poc();
  TickBar bar;
  bar.kline.time = next_open_time(t.time);
  bar.kline.open = open;
  bar.kline.close = t.price;
  bar.kline.high = std::max(open, t.price);
  bar.kline.low = std::min(open, t.price);
  bar.kline.volume = market::KlineVolume::split(Qty{}, Qty{}).add_trade(t.qty, t.is_sell);
  bar.first_trade = t;
  bar.trade_count = 1;
  bar.last_trade_time = t.time;
  bar.path_length = abs_diff(t.price.units, open.units);
  if (build_levels_) add_level(bar, t);
  bars_.push_back(std::move(bar));
}

void TickAggregator::update_bar(TickBar& bar, const Trade& t) {
  bar.path_length = saturating_add(bar.path_length, abs_diff(t.price.units, bar.kline.close.units));
  ++bar.trade_count;
  bar.kline.high = std::max(bar.kline.high, t.price);
  bar.kline.low = std::min(bar.kline.low, t.price);
  bar.kline.close = t.price;
  bar.last_trade_time = t.time;
  bar.kline.volume = bar.kline.volume.add_trade(t.qty, t.is_sell);
  if (build_levels_) add_level(bar, t);
}

void TickAggregator::feed_tick_or_volume(const Trade& t) {
  if (bars_.empty()) return start_bar(t);
  TickBar& last = bars_.back();
  bool new_bar = split_by_day_ && t.time / kDayMs != last.kline.time / kDayMs;
  if (kind_.kind == TickBarKind::Kind::Tick) {
    new_bar = new_bar || last.trade_count >= kind_.count;
  } else {
    new_bar = new_bar || last.kline.volume.total() >= kind_.volume;
  }
  if (new_bar) return start_bar(t);
  update_bar(last, t);
}

void TickAggregator::feed_range(const Trade& t) {
  if (bars_.empty()) return start_bar(t);
  const std::int64_t r = ticks_to_units(kind_.ticks, tick_size_);
  Kline& k = bars_.back().kline;
  const std::int64_t p = t.price.units;
  if (saturating_sub(k.high.units, k.low.units) >= r) return start_bar(t);
  const std::int64_t top = saturating_add(k.low.units, r);
  const std::int64_t bottom = saturating_sub(k.high.units, r);
  if (p > top) {
    k.high = Price{std::max(k.high.units, top)};
    k.close = Price{top};
    return start_bar(t);
  }
  if (p < bottom) {
    k.low = Price{std::min(k.low.units, bottom)};
    k.close = Price{bottom};
    return start_bar(t);
  }
  update_bar(bars_.back(), t);
}

void TickAggregator::feed_renko(const Trade& t) {
  if (bars_.empty()) return start_bar(t);
  const std::int64_t b = ticks_to_units(kind_.ticks, tick_size_);
  const std::size_t n = bars_.size();
  const TickBar* prev = n >= 2 && n - 2 >= segment_start_ ? &bars_[n - 2] : nullptr;
  TickBar& last = bars_.back();
  const Kline& lk = last.kline;
  bool complete = false;
  if (prev != nullptr) {
    const std::int64_t c = prev->kline.close.units;
    complete = is_up(prev->kline)
                   ? lk.high.units >= saturating_add(c, b) || lk.low.units <= saturating_sub(c, saturating_mul(2, b))
                   : lk.low.units <= saturating_sub(c, b) || lk.high.units >= saturating_add(c, saturating_mul(2, b));
  } else {
    complete = lk.high.units >= saturating_add(lk.open.units, b) || lk.low.units <= saturating_sub(lk.open.units, b);
  }
  if (complete) last.compute_poc();

  const std::int64_t p = t.price.units;
  std::vector<Brick> bricks;
  auto push_run = [&](std::int64_t from, std::int64_t count, std::int64_t dir, std::int64_t skip) {
    for (std::int64_t k = 1; k <= count; ++k) {
      const std::int64_t o = saturating_add(from, saturating_mul(dir, saturating_mul(k - 1 + skip, b)));
      bricks.push_back({o, saturating_add(o, saturating_mul(dir, b))});
    }
  };
  const Kline* ref = complete ? &lk : prev != nullptr ? &prev->kline : nullptr;
  if (ref != nullptr) {
    const std::int64_t c = ref->close.units;
    const auto up_by = static_cast<std::int64_t>(p > c ? abs_diff(p, c) / static_cast<std::uint64_t>(b) : 0);
    const auto down_by = static_cast<std::int64_t>(p < c ? abs_diff(c, p) / static_cast<std::uint64_t>(b) : 0);
    if (is_up(*ref)) {
      if (p >= saturating_add(c, b)) {
        push_run(c, up_by, 1, 0);
      } else if (p <= saturating_sub(c, saturating_mul(2, b))) {
        push_run(c, down_by - 1, -1, 1);
      }
    } else {
      if (p <= saturating_sub(c, b)) {
        push_run(c, down_by, -1, 0);
      } else if (p >= saturating_add(c, saturating_mul(2, b))) {
        push_run(c, up_by - 1, 1, 1);
      }
    }
  } else {
    const std::int64_t o = lk.open.units;
    if (p >= saturating_add(o, b)) {
      push_run(o, static_cast<std::int64_t>(abs_diff(p, o) / static_cast<std::uint64_t>(b)), 1, 0);
    } else if (p <= saturating_sub(o, b)) {
      push_run(o, static_cast<std::int64_t>(abs_diff(o, p) / static_cast<std::uint64_t>(b)), -1, 0);
    }
  }

  if (bricks.empty()) {
    if (!complete) return update_bar(last, t);
    return start_bar_from(lk.close, t);
  }
  std::size_t first_appended = 0;
  if (!complete) {
    if (bricks.size() == 1) update_bar(last, t);
    Kline& k = last.kline;
    k.open = Price{bricks[0].open};
    k.close = Price{bricks[0].close};
    k.high = Price{std::max(bricks[0].open, bricks[0].close)};
    k.low = Price{std::min(bricks[0].open, bricks[0].close)};
    last.compute_poc();
    first_appended = 1;
  }
  for (std::size_t i = first_appended; i < bricks.size(); ++i) {
    const bool carries = i + 1 == bricks.size();
    if (!bars_.empty()) bars_.back().compute_poc();
    TickBar bar;
    bar.kline.time = next_open_time(t.time);
    bar.kline.open = Price{bricks[i].open};
    bar.kline.close = Price{bricks[i].close};
    bar.kline.high = Price{std::max(bricks[i].open, bricks[i].close)};
    bar.kline.low = Price{std::min(bricks[i].open, bricks[i].close)};
    bar.kline.volume = market::KlineVolume::split(Qty{}, Qty{});
    bar.first_trade = t;
    bar.last_trade_time = t.time;
    bar.path_length = static_cast<std::uint64_t>(b);
    if (carries) {
      bar.kline.volume = bar.kline.volume.add_trade(t.qty, t.is_sell);
      bar.trade_count = 1;
      if (build_levels_) add_level(bar, t);
    }
    bars_.push_back(std::move(bar));
  }
}

void TickAggregator::feed_trend_reversal(const Trade& t) {
  if (bars_.empty()) {
    start_bar(t);
    bars_.back().trend_reversal = TrendReversalMeta{};
    return;
  }
  TickBar& last = bars_.back();
  if (!last.trend_reversal) panic("TRev interval must only contain TRev bars");
  if (last.trend_reversal->complete) {
    const std::uint8_t direction = last.trend_reversal->direction;
    start_bar_from(last.kline.close, t);  // computes the POC of the completed bar
    bars_.back().trend_reversal =
        TrendReversalMeta{0, direction, static_cast<std::uint8_t>(direction < 2 ? 1 : 0), false};
  } else {
    update_bar(last, t);
  }
  complete_trend_reversal(bars_.back());
}

void TickAggregator::complete_trend_reversal(TickBar& bar) {
  if (!bar.trend_reversal) panic("new TRev bar must carry metadata");
  TrendReversalMeta& m = *bar.trend_reversal;
  const std::int64_t trend = ticks_to_units(kind_.trend_ticks, tick_size_);
  const std::int64_t reversal = ticks_to_units(kind_.reversal_ticks, tick_size_);
  const std::int64_t o = bar.kline.open.units, h = bar.kline.high.units, l = bar.kline.low.units,
                     c = bar.kline.close.units;
  auto done = [&](std::uint8_t direction, std::uint8_t cause, std::uint32_t threshold) {
    m = TrendReversalMeta{threshold, direction, cause, true};
  };
  switch (m.direction) {
    case 0:
      if (h >= saturating_add(o, trend)) {
        done(0, 1, kind_.trend_ticks);
      } else if (c <= saturating_sub(h, reversal)) {
        done(1, 2, kind_.reversal_ticks);
      }
      break;
    case 1:
      if (l <= saturating_sub(o, trend)) {
        done(1, 1, kind_.trend_ticks);
      } else if (c >= saturating_add(l, reversal)) {
        done(0, 2, kind_.reversal_ticks);
      }
      break;
    default:
      if (h >= saturating_add(o, trend)) {
        done(0, 0, kind_.trend_ticks);
      } else if (l <= saturating_sub(o, trend)) {
        done(1, 0, kind_.trend_ticks);
      }
      break;
  }
}

void TickAggregator::end_batch(std::size_t max_bars, bool mark_naked) {
  if (!bars_.empty()) bars_.back().compute_poc();
  const std::size_t keep = std::max<std::size_t>(max_bars, 1);
  if (bars_.size() > keep) {
    const std::size_t drop = bars_.size() - keep;
    bars_.erase(bars_.begin(), bars_.begin() + static_cast<std::ptrdiff_t>(drop));
    segment_start_ = segment_start_ > drop ? segment_start_ - drop : 0;
    trimmed_ = true;
  }
  if (mark_naked && build_levels_) mark_naked_pocs();
}

void TickAggregator::mark_naked_pocs() {
  const std::size_t n = bars_.size();
  std::vector<PocState> state(n, PocState{PocState::Kind::Computed, 0});
  std::map<std::int64_t, std::vector<std::size_t>> open_pocs;
  for (std::size_t t = 0; t < n; ++t) {
    const TickBar& bar = bars_[t];
    const std::int64_t lo = market::align_to_multiple(bar.kline.low.units, true, row_step_);
    const std::int64_t hi = market::align_to_multiple(bar.kline.high.units, false, row_step_);
    auto first = open_pocs.lower_bound(lo);
    auto last = open_pocs.upper_bound(hi);
    for (auto it = first; it != last; ++it) {
      for (std::size_t idx : it->second) state[idx] = PocState{PocState::Kind::Revisited, n - 1 - t};
    }
    open_pocs.erase(first, last);
    if (bar.poc_state.kind != PocState::Kind::None) open_pocs[bar.poc_price.units].push_back(t);
  }
  for (const auto& [price, indices] : open_pocs) {
    for (std::size_t idx : indices) {
      if (idx + 1 != n) state[idx] = PocState{PocState::Kind::Naked, 0};
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (bars_[i].poc_state.kind != PocState::Kind::None) bars_[i].poc_state = state[i];
  }
}

}  // namespace qv::domain
