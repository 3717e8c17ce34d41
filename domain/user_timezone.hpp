// The user's time zone for showing instants: UTC, the system's local zone, or
// a constant offset. Saved as text; read tolerantly from zone names, city
// names and UTC offsets.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"

namespace qv::domain {

// Offsets further from UTC than this are refused.
inline constexpr std::int32_t kMaxUtcOffsetSeconds = 24 * 3600;

struct UserTimezone {
  enum class Kind : std::uint8_t { Utc, Local, FixedOffset };
  Kind kind = Kind::Utc;
  std::int32_t offset_seconds = 0;  // east of UTC; FixedOffset only

  static UserTimezone utc() { return {}; }
  static UserTimezone local() { return {Kind::Local, 0}; }
  static UserTimezone fixed(std::int32_t seconds) { return {Kind::FixedOffset, seconds}; }

  // "UTC", "Local", "Asia/Shanghai" (+8 h) or "UTC+05:30".
  std::string to_text() const;
  // The tolerant reader; "Invalid UserTimezone" when nothing matches.
  static std::expected<UserTimezone, std::string> from_text(std::string_view text);

  // Seconds east of UTC at the instant (Unix milliseconds); Local follows the
  // system's zone rules, including daylight saving.
  std::int64_t offset_at(std::int64_t unix_ms) const;

  bool operator==(const UserTimezone&) const = default;
};

// "UTC+8", "GMT-03:30", "+0530", "Z", ... -> seconds east of UTC. None for any
// other text and for offsets beyond +-24 h.
std::optional<std::int32_t> parse_utc_offset(std::string_view text);

}  // namespace qv::domain

template <>
struct qv::json::Codec<qv::domain::UserTimezone> {
  template <class Src>
  static bool read(Src& s, qv::domain::UserTimezone& out) {
    std::string text;
    if (!s.read_string(text)) return false;
    auto tz = qv::domain::UserTimezone::from_text(text);
    if (!tz) return s.fail(tz.error());
    out = *tz;
    return true;
  }
  template <class W>
  static void write(W& w, const qv::domain::UserTimezone& v) {
    w.string(v.to_text());
  }
};
