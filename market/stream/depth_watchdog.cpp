#include "market/stream/depth_watchdog.hpp"

#include <fmt/format.h>

namespace qv::market {
namespace {

std::int64_t whole_secs(Clock::Instant from, Clock::Instant to) {
  if (to <= from) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

std::uint64_t age_ms(std::int64_t now_ms, std::uint64_t source_ms) {
  std::uint64_t now = now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms);
  return now > source_ms ? now - source_ms : 0;
}

}  // namespace

DepthWatchdog::DepthWatchdog(const std::vector<StreamKind>& streams, Clock::Instant since) : since_(since) {
  for (const auto& s : streams) {
    if (std::holds_alternative<StreamKind::Depth>(s.value)) entries_.push_back({std::nullopt, std::nullopt, s, 0});
  }
}

void DepthWatchdog::observe(const std::vector<StreamEvent>& events, Clock::Instant now, std::int64_t now_ms) {
  for (const auto& event : events) {
    const auto* depth = std::get_if<DepthReceived>(&event);
    if (!depth) continue;
    for (auto& entry : entries_) {
      if (!(entry.stream == depth->stream)) continue;
      if (depth->book && depth->book->is_complete()) {
        entry.last_complete = now;
        entry.source_ms = depth->source_ms;
        if (age_ms(now_ms, entry.source_ms) < kStaleAgeMs) {
          entry.stale_since.reset();
        } else if (!entry.stale_since) {
          entry.stale_since = now;
        }
      }
      break;
    }
  }
  bool healthy = !entries_.empty();
  for (const auto& entry : entries_) {
    if (!entry.last_complete || age_ms(now_ms, entry.source_ms) >= kStaleAgeMs) healthy = false;
  }
  if (!healthy) {
    healthy_since_.reset();
  } else if (!healthy_since_) {
    healthy_since_ = now;
  }
}

std::optional<StreamStop> DepthWatchdog::check(Clock::Instant now) const {
  for (const auto& entry : entries_) {
    const char* reason = nullptr;
    if (!entry.last_complete) {
      if (whole_secs(since_, now) >= kInitialTimeoutSecs) reason = "initial complete depth timeout";
    } else if (whole_secs(*entry.last_complete, now) >= kGapSecs) {
      reason = "no complete depth update for 8s";
    }
    if (!reason && entry.stale_since && whole_secs(*entry.stale_since, now) >= kStaleSecs) {
      reason = "depth source age exceeds 3.5s for 3s";
    }
    if (reason) {
      return StreamStop{StreamStop::Kind::DepthRecovery,
                        fmt::format("depth recovery: {}; stream={}; source_ms={}", reason,
                                    entry.stream.debug_string(), entry.source_ms)};
    }
  }
  return std::nullopt;
}

bool DepthWatchdog::healthy_for_backoff_reset(Clock::Instant now, std::int64_t now_ms) const {
  if (!healthy_since_ || whole_secs(*healthy_since_, now) < 30) return false;
  for (const auto& entry : entries_) {
    if (!entry.last_complete || entry.stale_since || age_ms(now_ms, entry.source_ms) >= kStaleAgeMs) return false;
  }
  return true;
}

bool DepthWatchdog::has_long_stale_entry(Clock::Instant now) const {
  for (const auto& entry : entries_) {
    if (entry.stale_since && whole_secs(*entry.stale_since, now) >= kStaleSecs) return true;
  }
  return false;
}

}  // namespace qv::market
