#include "domain/obc.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "market/exchange.hpp"

namespace qv::domain {
namespace {

constexpr double kTwo53 = 9007199254740992.0;
constexpr double kEps4 = 4 * 0x1p-52;

bool near_integer(double v, double rounded) { return std::fabs(v - rounded) <= std::max(kEps4 * std::fabs(v), 1e-6); }

bool publishes(market::Exchange e) {
  return e == market::Exchange::BinanceLinear || e == market::Exchange::BinanceSpot;
}

}  // namespace

std::uint64_t next_obc_id(const Clock& clock) {
  static std::atomic<std::uint64_t> counter{[&] {
    const std::int64_t ms = clock.unix_millis();
    constexpr std::int64_t kMicrosPerMilli = 1000;
    if (ms <= 0) return std::uint64_t{1};
    if (ms > std::numeric_limits<std::int64_t>::max() / kMicrosPerMilli) {
      return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    return static_cast<std::uint64_t>(ms * kMicrosPerMilli);
  }()};
  return counter.fetch_add(1);
}

// ---- subscribers ----

void ObcSubscriber::publish(const market::Ticker& ticker, std::uint64_t stream_id, std::uint64_t time_ms,
                            const std::vector<ObcChange>& changes, const Clock& clock) {
  std::lock_guard lock(mutex_);
  if (closed_ || (bound_stream_ && *bound_stream_ != stream_id)) return;
  max_ts_ms_ = std::max(max_ts_ms_, time_ms);
  if (pending_gap_) {
    if (!send({ObcMessage::Kind::Gap, epoch_, seq_ + 1, *pending_gap_, ticker, {}})) return;
    ++seq_;
    pending_gap_.reset();
    needs_start_ = true;
  }
  if (!bound_stream_ || needs_start_) {
    bound_stream_ = stream_id;
    epoch_ = next_obc_id(clock);
    seq_ = 0;
    needs_start_ = !send({ObcMessage::Kind::Start, epoch_, 0, time_ms, ticker, {}});
    return;
  }
  if (send({ObcMessage::Kind::Changes, epoch_, seq_ + 1, time_ms, ticker, changes})) {
    ++seq_;
  } else {
    pending_gap_ = time_ms;
    needs_start_ = true;
  }
}

void ObcSubscriber::end_stream(const market::Ticker& ticker, std::uint64_t stream_id, std::uint64_t time_ms) {
  std::lock_guard lock(mutex_);
  if (closed_ || bound_stream_ != stream_id) return;
  max_ts_ms_ = std::max(max_ts_ms_, time_ms);
  const std::uint64_t t = pending_gap_.value_or(time_ms);
  if (send({ObcMessage::Kind::Gap, epoch_, seq_ + 1, t, ticker, {}})) {
    ++seq_;
    pending_gap_.reset();
  } else {
    pending_gap_ = t;
  }
  bound_stream_.reset();
  needs_start_ = true;
}

void ObcSubscriber::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

// ---- registry ----

ObcRegistry& ObcRegistry::instance() {
  static ObcRegistry registry;
  return registry;
}

std::vector<std::shared_ptr<ObcSubscriber>> ObcRegistry::subscribers(const market::Ticker& ticker) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(ticker);
  if (it == map_.end()) return {};
  return it->second;
}

std::shared_ptr<ObcSubscriber> ObcRegistry::subscribe(const market::Ticker& ticker, ObcSubscriber::Deliver deliver) {
  auto sub = std::make_shared<ObcSubscriber>(std::move(deliver));
  std::lock_guard lock(mutex_);
  map_[ticker].push_back(sub);
  return sub;
}

void ObcRegistry::unsubscribe(const market::Ticker& ticker, const std::shared_ptr<ObcSubscriber>& subscriber) {
  subscriber->close();
  std::lock_guard lock(mutex_);
  auto it = map_.find(ticker);
  if (it == map_.end()) return;
  std::erase(it->second, subscriber);
  if (it->second.empty()) map_.erase(it);
}

// ---- levels ----

std::optional<ObcLevels> convert_levels(int pe, int qe, const RawLevels& levels) {
  if (pe < -11 || qe < -8) return std::nullopt;
  const int step_exp = pe + 11;
  if (step_exp >= 19) return std::nullopt;
  std::int64_t step = 1;
  for (int i = 0; i < step_exp; ++i) step *= 10;
  const double tick = std::pow(10.0, pe);
  ObcLevels out;
  out.reserve(levels.size());
  for (const auto& [price, size] : levels) {
    const double b = price / tick;
    const double c = size * 1e8;
    if (!std::isfinite(b) || !std::isfinite(c) || !(price > 0) || size < 0 || b > kTwo53 || c > kTwo53) {
      return std::nullopt;
    }
    const double rb = std::round(b), rc = std::round(c);
    if (!near_integer(b, rb) || !near_integer(c, rc)) return std::nullopt;
    std::int64_t units = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(rb), step, &units)) return std::nullopt;
    out.emplace_back(market::Price{units}, static_cast<ObcQty>(static_cast<std::int64_t>(rc)));
  }
  return out;
}

void apply_side(std::map<market::Price, ObcQty>& map, std::optional<market::Price> bound, bool is_ask,
                const ObcLevels& levels, std::vector<ObcChange>& changes) {
  for (const auto& [p, q] : levels) {
    const bool in_range = bound && (is_ask ? p <= *bound : p >= *bound);
    std::optional<ObcQty> old;
    if (auto it = map.find(p); it != map.end()) {
      old = it->second;
      it->second = q;
    } else {
      map.emplace(p, q);
    }
    if (!in_range && !old) continue;
    const ObcQty old_q = old.value_or(0);
    if (q != old_q) changes.push_back({q > old_q ? q - old_q : 0, old_q > q ? old_q - q : 0, p, is_ask});
    if (q == 0 && in_range) map.erase(p);
  }
}

// ---- state ----

ObcState::ObcState(market::Ticker ticker, Clock& clock)
    : clock_(clock), stream_id_(next_obc_id(clock)), ticker_(std::move(ticker)) {}

ObcState::~ObcState() { disable(); }

void ObcState::touch_time() {
  const std::int64_t now = clock_.unix_millis();
  last_ms_ = std::max<std::uint64_t>(last_ms_, now > 0 ? static_cast<std::uint64_t>(now) : 0);
}

void ObcState::disable() {
  book_.reset();
  touch_time();
  for (const auto& sub : ObcRegistry::instance().subscribers(ticker_)) sub->end_stream(ticker_, stream_id_, last_ms_);
}

void ObcState::apply_snapshot(const market::TickerInfo& info, const RawLevels& bids, const RawLevels& asks) {
  disable();
  const auto subs = ObcRegistry::instance().subscribers(ticker_);
  if (subs.empty() || !publishes(info.ticker.exchange())) return;
  const int pe = info.min_ticksize.power, qe = info.min_qty.power;
  auto b = convert_levels(pe, qe, bids);
  if (!b) {
    QV_LOG_WARN(log_target::kMarketObc, "OBC disabled until next snapshot: unsupported bid precision for {}",
                ticker_.serialize());
    return;
  }
  auto a = convert_levels(pe, qe, asks);
  if (!a) {
    QV_LOG_WARN(log_target::kMarketObc, "OBC disabled until next snapshot: unsupported ask precision for {}",
                ticker_.serialize());
    return;
  }
  ObcBook book;
  for (const auto& [p, q] : *b) book.bids[p] = q;
  for (const auto& [p, q] : *a) book.asks[p] = q;
  if (!book.bids.empty()) book.bid_floor = book.bids.begin()->first;
  if (!book.asks.empty()) book.ask_ceiling = book.asks.rbegin()->first;
  book_ = std::move(book);
  touch_time();
  for (const auto& sub : subs) sub->publish(ticker_, stream_id_, last_ms_, {}, clock_);
}

void ObcState::apply_update(const market::TickerInfo& info, const RawLevels& bids, const RawLevels& asks) {
  if (!book_) return;
  const auto subs = ObcRegistry::instance().subscribers(ticker_);
  if (subs.empty()) {
    book_.reset();
    return;
  }
  const int pe = info.min_ticksize.power, qe = info.min_qty.power;
  auto b = convert_levels(pe, qe, bids);
  auto a = convert_levels(pe, qe, asks);
  if (!b || !a) {
    QV_LOG_WARN(log_target::kMarketObc, "OBC continuity lost: unsupported quantity/price precision for {}",
                ticker_.serialize());
    disable();
    return;
  }
  std::vector<ObcChange> changes;
  changes.reserve(b->size() + a->size());
  apply_side(book_->bids, book_->bid_floor, false, *b, changes);
  apply_side(book_->asks, book_->ask_ceiling, true, *a, changes);
  touch_time();
  for (const auto& sub : subs) sub->publish(ticker_, stream_id_, last_ms_, changes, clock_);
}

}  // namespace qv::domain
