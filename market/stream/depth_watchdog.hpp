// Depth health of one connection: it decides when the books a connection
// delivers can no longer be trusted (no complete book after connecting,
// complete books stopped, or books stamped too far in the past), and when the
// depth has been healthy long enough to reset the reconnect delay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "market/stream/stream_event.hpp"
#include "market/stream/stream_stop.hpp"

namespace qv::market {

struct DepthHealth {
  std::optional<Clock::Instant> last_complete;
  std::optional<Clock::Instant> stale_since;
  StreamKind stream;
  std::uint64_t source_ms = 0;
};

class DepthWatchdog {
 public:
  static constexpr std::int64_t kInitialTimeoutSecs = 30;
  static constexpr std::int64_t kGapSecs = 8;
  static constexpr std::uint64_t kStaleAgeMs = 3501;  // 3500 ms old is still fresh
  static constexpr std::int64_t kStaleSecs = 3;

  // One entry per Depth stream of `streams`, in order.
  DepthWatchdog(const std::vector<StreamKind>& streams, Clock::Instant since);

  void observe(const std::vector<StreamEvent>& events, Clock::Instant now, std::int64_t now_ms);
  // A DepthRecovery stop, "depth recovery: {reason}; stream={debug};
  // source_ms={n}", for the first unhealthy entry.
  std::optional<StreamStop> check(Clock::Instant now) const;

  const std::optional<Clock::Instant>& healthy_since() const { return healthy_since_; }
  const std::vector<DepthHealth>& entries() const { return entries_; }
  // 30 s of health, and every entry complete, unmarked and fresh now: the
  // moment to reset the reconnect delay.
  bool healthy_for_backoff_reset(Clock::Instant now, std::int64_t now_ms) const;
  // Some entry has been stale for 3 s or more.
  bool has_long_stale_entry(Clock::Instant now) const;

 private:
  std::vector<DepthHealth> entries_;
  Clock::Instant since_;
  std::optional<Clock::Instant> healthy_since_;
};

}  // namespace qv::market
