#include "app/jobs/no_time_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>
#include <span>
#include <tuple>

#include "base/numbers.hpp"  // float_text
#include "market/exchange.hpp"
#include "platform/pipeline_log.hpp"

namespace qv::app {

namespace {

using storage::StoredTick;
using Kind = BarSpec::Kind;

constexpr std::uint64_t kNoTradeId = std::numeric_limits<std::uint64_t>::max();

std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The thread's source of hash keys: seeded once per thread, each builder
// takes the next key.
std::uint64_t next_hash_seed() {
  thread_local std::uint64_t state = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  state = mix64(state);
  return state;
}

bool skips_gap_check(market::Exchange ex) {
  return ex == market::Exchange::LighterLinear || ex == market::Exchange::LighterSpot;
}

// Takes one trade through the builder's order, repeat and gap bookkeeping:
// false for a trade older than the newest one seen or one already taken at
// that time (the same trade by storage's tick identity). A trade that does
// not continue the id sequence counts a gap (saturating) and runs `on_gap`
// before it is taken.
template <class OnGap>
bool admit_trade(NoTimeBuilder& b, const StoredTick& t, bool check_gaps, OnGap&& on_gap) {
  if (t.time_ms < b.newest_trade_time) return false;
  if (t.time_ms > b.newest_trade_time) {
    b.newest_trade_time = t.time_ms;
    b.same_ms_keys.clear();
  }
  if (!b.same_ms_keys.insert(storage::tick_identity(t)).second) return false;
  if (check_gaps && t.agg_trade_id != 0 && b.last_trade && b.last_trade->agg_trade_id != 0 &&
      (b.last_trade->agg_trade_id == kNoTradeId || t.agg_trade_id != b.last_trade->agg_trade_id + 1)) {
    if (b.gaps != kNoTradeId) ++b.gaps;
    on_gap();
  }
  b.last_trade = t;
  return true;
}

StoredTick stored_of(const market::Trade& t) {
  return {t.time, t.agg_trade_id.value_or(0), t.price.units, static_cast<std::uint64_t>(std::max<std::int64_t>(t.qty.units, 0)),
          t.is_sell};
}

}  // namespace

bool bar_spec_valid(const BarSpec& spec) {
  switch (spec.kind) {
    case Kind::Tick:
      return spec.count != 0;
    case Kind::Volume:
      return spec.volume.units >= 1;
    case Kind::Range:
    case Kind::Renko:
      return spec.ticks != 0;
    case Kind::TrendReversal:
      return spec.trend_ticks != 0 && spec.reversal_ticks != 0;
  }
  return false;
}

std::string bar_spec_text(const BarSpec& spec) {
  switch (spec.kind) {
    case Kind::Tick:
      return fmt::format("Tick({})", spec.count);
    case Kind::Volume:
      return fmt::format("Volume({})", float_text(spec.volume.to_f64()));
    case Kind::Range:
      return fmt::format("Range({})", spec.ticks);
    case Kind::Renko:
      return fmt::format("Renko({})", spec.ticks);
    case Kind::TrendReversal:
      return fmt::format("TrendReversal({}, {})", spec.trend_ticks, spec.reversal_ticks);
  }
  return "?";
}

market::Trade trade_of(const StoredTick& t) {
  market::Trade out;
  if (t.agg_trade_id != 0) out.agg_trade_id = t.agg_trade_id;
  out.time = t.time_ms;
  out.price = market::Price{t.price_units};
  out.qty = market::Qty{static_cast<std::int64_t>(
      std::min<std::uint64_t>(t.qty_units, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))};
  out.is_sell = t.is_sell;
  return out;
}

std::string utc_time_text(std::uint64_t unix_ms) {
  const std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  char text[40] = {};
  if (::gmtime_r(&secs, &tm) == nullptr) return "-";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

std::size_t NoTimeBuilder::KeyHash::operator()(const storage::TickIdentity& key) const noexcept {
  std::uint64_t h = mix64(key.order_key ^ seed);
  if (key.id != 0) return static_cast<std::size_t>(h);  // the id alone tells the trade
  h = mix64(h ^ key.time_ms);
  h = mix64(h ^ static_cast<std::uint64_t>(key.price_units));
  h = mix64(h ^ key.qty_units);
  return static_cast<std::size_t>(mix64(h ^ (key.is_sell ? 1u : 0u)));
}

NoTimeBuilder::NoTimeBuilder(domain::TickAggregator agg, BarSpec s, KeyHash hash)
    : aggregator(std::move(agg)), spec(s), same_ms_keys(0, hash) {}

NoTimeBuilder tick_lookback_scan(const market::Ticker& ticker, const BarSpec& spec, std::uint32_t lookback_days,
                                 std::uint32_t row_multiplier, std::int64_t row_height, std::int64_t price_step,
                                 bool with_footprint) {
  NoTimeBuilder b(domain::TickAggregator(spec, row_height, price_step, {}, with_footprint), spec,
                  NoTimeBuilder::KeyHash{next_hash_seed()});
  b.row_height = row_height;
  b.price_step = price_step;
  b.lookback_days = lookback_days;
  b.row_multiplier = row_multiplier;
  b.ticker = ticker;
  b.with_footprint = with_footprint;
  return b;
}

std::size_t NoTimeBuilder::no_time_bar_limit() const {
  if (!with_footprint) return kMaxNoTimeBars;
  if (lookback_days == 0) return kBarsPerLookbackDay;
  const std::size_t days = std::min(lookback_days, kMaxLookbackDays);
  return std::min(days * kBarsPerLookbackDay, kMaxNoTimeBars);
}

void NoTimeBuilder::reset(std::int64_t new_row_height) {
  row_height = new_row_height;
  aggregator = domain::TickAggregator(spec, row_height, price_step, {}, with_footprint);
  newest_trade_time = 0;
  gaps = 0;
  last_trade.reset();
  same_ms_keys.clear();
}

ScanOutcome NoTimeBuilder::scan_stored_ticks(const storage::TickStore& store, std::uint64_t from, std::uint64_t to,
                                             const std::optional<StoredTick>& seed, const CancelFlag& cancel) {
  if (!bar_spec_valid(spec)) return ScanOutcome::Failed;
  const storage::InstrumentKey key{ticker.exchange(), std::string(ticker.as_str())};
  return scan_ticks(
      [&](const storage::TickVisitor& visitor) -> storage::Result<void> {
        auto read = store.load_tick_shards(key, from, to, &cancel, visitor);
        if (!read) return std::unexpected(read.error());
        return {};
      },
      seed, cancel);
}

ScanOutcome NoTimeBuilder::scan_ticks(const TickRangeReader& read, const std::optional<StoredTick>& seed,
                                      const CancelFlag& cancel) {
  if (!bar_spec_valid(spec)) return ScanOutcome::Failed;
  const std::size_t limit = no_time_bar_limit();
  const bool check_gaps = !skips_gap_check(ticker.exchange());
  std::vector<market::Trade> collected;
  collected.reserve(kScanBatchTrades);
  std::uint64_t fed = 0;
  bool seed_met = !seed.has_value();

  auto push_collected = [&] {
    aggregator.push_trades(collected, limit, false);
    collected.clear();
  };

  const storage::TickVisitor visitor = [&](std::span<const StoredTick> batch) {
    if (cancel.is_cancelled()) return storage::TickVisit::Stop;
    for (const StoredTick& t : batch) {
      if (!seed_met) {
        if (t != *seed) continue;
        seed_met = true;
      }
      if (!admit_trade(*this, t, check_gaps, [&] {
            push_collected();
            if (!aggregator.bars().empty()) aggregator.request_break();
          }))
        continue;
      collected.push_back(trade_of(t));
      ++fed;
      if (collected.size() == kScanBatchTrades) push_collected();
    }
    push_collected();
    return storage::TickVisit::Continue;
  };

  const storage::Result<void> result = read(visitor);
  if (!result || cancel.is_cancelled() || !seed_met) return ScanOutcome::Failed;
  // Footprint values that depend on neighbouring bars, once for the scan.
  if (with_footprint) aggregator.push_trades({}, limit, true);
  return fed > 0 ? ScanOutcome::Built : ScanOutcome::Empty;
}

bool NoTimeBuilder::run_lookback(const storage::TickStore& store, std::uint64_t end_ms, std::int64_t new_row_height,
                                 const CancelFlag& cancel) {
  const std::uint64_t end = end_ms == 0 ? 1 : end_ms;
  row_height = new_row_height;
  const std::uint64_t days = lookback_days == 0 ? 1 : std::min(lookback_days, kMaxLookbackDays);
  const std::uint64_t span = days * kDayMs;
  const std::uint64_t requested = end > span ? end - span : 0;
  scan_start = requested;
  std::uint64_t from = requested;
  std::optional<StoredTick> seed;
  const std::size_t limit = no_time_bar_limit();

  // Range footprints: a cheap pass without cells finds the bar boundary,
  // at most 50,000 bars back, where the expensive pass can start.
  if (with_footprint && spec.kind == Kind::Range) {
    NoTimeBuilder cheap = tick_lookback_scan(ticker, BarSpec::range(spec.ticks), lookback_days, row_multiplier,
                                             row_height, price_step, false);
    if (cheap.scan_stored_ticks(store, requested, end, std::nullopt, cancel) == ScanOutcome::Failed) {
      ok = false;
      return false;
    }
    const auto& bars = cheap.aggregator.bars();
    const bool window_fits = !cheap.aggregator.trimmed() && bars.size() < limit;
    if (!window_fits && !bars.empty()) {
      seed = stored_of(bars.front().first_trade);
      from = seed->time_ms;
    }
  }

  reset(row_height);
  ok = scan_stored_ticks(store, from, end, seed, cancel) != ScanOutcome::Failed;
  if (!ok) return false;

  const auto& bars = aggregator.bars();
  const std::size_t kept = std::min(bars.size(), limit);
  const std::string first = kept == 0 ? "-" : utc_time_text(bars[bars.size() - kept].kline.time);
  const std::string last = kept == 0 ? "-" : utc_time_text(bars.back().kline.time);
  platform::kline_history_log("NO_TIME",
                    fmt::format("{} {} lookback={}D requested={} scan={}..{} bars={} first={} last={} gaps={} "
                                "capped={} max={}",
                                ticker, bar_spec_text(spec), lookback_days, utc_time_text(requested),
                                utc_time_text(from), utc_time_text(end), kept, first, last, gaps, kept >= limit,
                                limit));
  return true;
}

bool NoTimeBuilder::merge_live_trades(std::vector<market::Trade> trades) {
  if (trades.empty() || !bar_spec_valid(spec)) return false;
  std::vector<StoredTick> ticks;
  ticks.reserve(trades.size());
  for (const market::Trade& t : trades) ticks.push_back(stored_of(t));
  std::sort(ticks.begin(), ticks.end(), [](const StoredTick& a, const StoredTick& b) {
    return std::tie(a.time_ms, a.agg_trade_id, a.price_units, a.qty_units, a.is_sell) <
           std::tie(b.time_ms, b.agg_trade_id, b.price_units, b.qty_units, b.is_sell);
  });
  const std::size_t limit = no_time_bar_limit();
  const bool check_gaps = !skips_gap_check(ticker.exchange());
  std::vector<market::Trade> collected;
  bool merged = false;
  for (const StoredTick& t : ticks) {
    if (!admit_trade(*this, t, check_gaps, [&] {
          aggregator.push_trades(collected, limit, false);
          collected.clear();
        }))
      continue;
    collected.push_back(trade_of(t));
    merged = true;
  }
  aggregator.push_trades(collected, limit, with_footprint);
  return merged;
}

}  // namespace qv::app
