// Per-venue rate limiters of the REST road. Both kinds rest on one fixed-window
// bucket that is full again at every wall-clock multiple of its window and one
// window after its last refill. All times come from the injected clock.
//
// Two behaviours look odd but are the venues' contract as we use it: a
// bucket request that passed without waiting is charged twice (at acquire and
// again at record_response), and every acquire during the first wall-clock
// second of a window starts from a full bucket.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/clock.hpp"
#include "market/exchange.hpp"

namespace qv::net::http {
struct ResponseHead;
}

namespace qv::market::http {

using net::http::ResponseHead;

using Wait = Clock::Duration;

class WindowBucket {
 public:
  WindowBucket(Clock& clock, std::uint64_t capacity, std::chrono::seconds window);

  void refill();
  // Absent: go ahead (the weight is taken); otherwise the wait, nothing taken.
  std::optional<Wait> acquire(std::uint64_t weight);
  // Takes the weight, down to 0 at most (after a refill).
  void charge(std::uint64_t weight);

  std::uint64_t capacity() const noexcept { return capacity_; }
  std::uint64_t available() const noexcept { return available_; }
  std::chrono::seconds window() const noexcept { return window_; }

 private:
  Clock* clock_;
  std::uint64_t capacity_;
  std::uint64_t available_;
  Clock::Instant last_refill_;
  std::chrono::seconds window_;
};

class BucketLimiter {
 public:
  BucketLimiter(Clock& clock, std::uint64_t capacity, std::chrono::seconds window, std::uint16_t exit_status);

  std::optional<Wait> acquire(std::uint64_t weight) { return bucket_.acquire(weight); }
  void record_response(const ResponseHead& response, std::uint64_t weight);
  bool is_exit_status(std::uint16_t status) const noexcept { return status == exit_status_; }

  const WindowBucket& bucket() const noexcept { return bucket_; }

 private:
  WindowBucket bucket_;
  std::uint16_t exit_status_;
};

class UsedWeightLimiter {
 public:
  UsedWeightLimiter(Clock& clock, std::string_view header_name, std::uint64_t limit, std::chrono::seconds window,
                    std::array<std::uint16_t, 2> exit_statuses);

  std::optional<Wait> acquire(std::uint64_t weight);
  void record_response(const ResponseHead& response, std::uint64_t weight);
  bool is_exit_status(std::uint16_t status) const noexcept {
    return status == exit_statuses_[0] || status == exit_statuses_[1];
  }

  std::uint64_t used() const noexcept { return used_; }
  const WindowBucket& fallback() const noexcept { return fallback_; }

 private:
  Clock* clock_;
  std::string_view header_name_;
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  Clock::Instant used_at_;
  std::chrono::seconds window_;
  WindowBucket fallback_;
  std::array<std::uint16_t, 2> exit_statuses_;
};

// The limiter of one venue worker.
class Limiter {
 public:
  Limiter(BucketLimiter l) : kind_(std::move(l)) {}      // NOLINT: implicit on purpose
  Limiter(UsedWeightLimiter l) : kind_(std::move(l)) {}  // NOLINT

  std::optional<Wait> acquire(std::uint64_t weight) {
    return std::visit([&](auto& l) { return l.acquire(weight); }, kind_);
  }
  void record_response(const ResponseHead& response, std::uint64_t weight) {
    std::visit([&](auto& l) { l.record_response(response, weight); }, kind_);
  }
  bool is_exit_status(std::uint16_t status) const {
    return std::visit([&](const auto& l) { return l.is_exit_status(status); }, kind_);
  }
  template <class L>
  const L* as() const noexcept {
    return std::get_if<L>(&kind_);
  }

 private:
  std::variant<BucketLimiter, UsedWeightLimiter> kind_;
};

inline constexpr std::string_view kBinanceUsedWeightHeader = "x-mbx-used-weight-1m";

// The fixed configuration of each venue (Binance per market kind).
Limiter binance_limiter(Clock& clock, MarketKind market);
Limiter okx_limiter(Clock& clock);
Limiter bybit_limiter(Clock& clock);
Limiter hyperliquid_limiter(Clock& clock);
Limiter lighter_limiter(Clock& clock);

}  // namespace qv::market::http
