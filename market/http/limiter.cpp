#include "market/http/limiter.hpp"

#include "base/numbers.hpp"
#include "net/http/http_client.hpp"

namespace qv::market::http {
namespace {

std::uint64_t wall_seconds(const Clock& clock) {
  return static_cast<std::uint64_t>(floor_div<std::int64_t>(clock.unix_millis(), 1000));
}

bool visible_ascii_or_tab(std::string_view v) {
  for (char c : v) {
    auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return false;
  }
  return true;
}

}  // namespace

WindowBucket::WindowBucket(Clock& clock, std::uint64_t capacity, std::chrono::seconds window)
    : clock_(&clock), capacity_(capacity), available_(capacity), last_refill_(clock.now()), window_(window) {}

void WindowBucket::refill() {
  auto window_s = static_cast<std::uint64_t>(window_.count());
  std::uint64_t phase = wall_seconds(*clock_) % window_s;
  Clock::Instant now = clock_->now();
  if (phase == 0 || now - last_refill_ >= window_) {
    available_ = capacity_;
    last_refill_ = now;
  }
}

std::optional<Wait> WindowBucket::acquire(std::uint64_t weight) {
  refill();
  if (available_ >= weight) {
    available_ -= weight;
    return std::nullopt;
  }
  Wait left = Wait(window_) - (clock_->now() - last_refill_);
  return left < Wait::zero() ? Wait::zero() : left;
}

void WindowBucket::charge(std::uint64_t weight) {
  refill();
  available_ = available_ > weight ? available_ - weight : 0;
}

BucketLimiter::BucketLimiter(Clock& clock, std::uint64_t capacity, std::chrono::seconds window,
                             std::uint16_t exit_status)
    : bucket_(clock, capacity, window), exit_status_(exit_status) {}

void BucketLimiter::record_response(const ResponseHead&, std::uint64_t weight) { bucket_.charge(weight); }

UsedWeightLimiter::UsedWeightLimiter(Clock& clock, std::string_view header_name, std::uint64_t limit,
                                     std::chrono::seconds window, std::array<std::uint16_t, 2> exit_statuses)
    : clock_(&clock),
      header_name_(header_name),
      limit_(limit),
      used_at_(clock.now()),
      window_(window),
      fallback_(clock, limit, window),
      exit_statuses_(exit_statuses) {}

std::optional<Wait> UsedWeightLimiter::acquire(std::uint64_t weight) {
  bool fresh = used_ != 0 && clock_->now() - used_at_ <= window_;
  if (!fresh) return fallback_.acquire(weight);
  std::uint64_t remaining = limit_ > used_ ? limit_ - used_ : 0;
  if (remaining >= weight) return std::nullopt;
  auto window_s = static_cast<std::uint64_t>(window_.count());
  std::uint64_t to_boundary = window_s - wall_seconds(*clock_) % window_s;
  return Wait(std::chrono::seconds(to_boundary) + std::chrono::milliseconds(500));
}

void UsedWeightLimiter::record_response(const ResponseHead& response, std::uint64_t) {
  auto value = response.header(header_name_);
  if (!value || value->empty() || !visible_ascii_or_tab(*value)) return;
  auto parsed = read_u64_text(*value);
  if (!parsed || *parsed == 0) return;
  used_ = *parsed;
  used_at_ = clock_->now();
}

Limiter binance_limiter(Clock& clock, MarketKind market) {
  std::uint64_t limit = market == MarketKind::Spot ? 5820 : 2328;
  return UsedWeightLimiter(clock, kBinanceUsedWeightHeader, limit, std::chrono::seconds(60), {418, 429});
}
Limiter okx_limiter(Clock& clock) { return BucketLimiter(clock, 19, std::chrono::seconds(2), 429); }
Limiter bybit_limiter(Clock& clock) { return BucketLimiter(clock, 570, std::chrono::seconds(5), 403); }
Limiter hyperliquid_limiter(Clock& clock) { return BucketLimiter(clock, 1140, std::chrono::seconds(60), 429); }
Limiter lighter_limiter(Clock& clock) { return BucketLimiter(clock, 108, std::chrono::seconds(60), 429); }

}  // namespace qv::market::http
