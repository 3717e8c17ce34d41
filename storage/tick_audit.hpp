// Day coverage of a tick series from its shard list alone: whether the
// stored hours cover given UTC days, and the per-day rows of the
// downloaded-days table. Nothing here touches the disk.
#pragma once

#include "base/clock.hpp"
#include "storage/index.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::storage {

using UtcDate = std::chrono::sys_days;

enum class TickDayState : std::uint8_t { Past, Today, Future };

struct TickDayRow {
  std::string day;
  std::optional<std::string> note;
  std::uint64_t tick_count = 0;
  bool covered = false;
  TickDayState state = TickDayState::Past;
  friend bool operator==(const TickDayRow&, const TickDayRow&) = default;
};

// The note of yesterday's row while the exchange's daily archive is not yet out.
inline constexpr std::string_view kArchivePendingNote = "Vision 待发布（约北京 15:00 / UTC 07:00 后）";

// "%Y-%m-%d" of each UTC day from `from_ms` to the later of the two, at
// least one and at most `limit` (beyond one); empty beyond the calendar.
std::vector<std::string> utc_day_texts(std::uint64_t from_ms, std::uint64_t to_ms, std::size_t limit);
// A whole-day entry with ticks, or an entry for each of the 24 hours.
bool tick_day_hours_complete(const std::vector<TickShardMeta>& shards, UtcDate day);
// Every day of the range has an entry with ticks.
bool tick_days_have_ticks(const std::vector<TickShardMeta>& shards, std::uint64_t from_ms, std::uint64_t to_ms,
                          std::size_t limit);
// Days before today need all 24 hours; today needs any ticks.
bool tick_day_covered(const std::vector<TickShardMeta>& shards, UtcDate day, const Clock& clock = system_clock());
// Every day of the range (at most 400) is covered; days before `cutoff` need all their hours.
bool tick_range_covered(const std::vector<TickShardMeta>& shards, std::uint64_t from_ms, std::uint64_t to_ms,
                        UtcDate cutoff, const Clock& clock = system_clock());
// The rows of the last `days` days (1 to 365), oldest first, ending today.
std::vector<TickDayRow> tick_day_rows(const std::vector<TickShardMeta>& shards, std::uint32_t days,
                                      std::uint32_t publish_hour, std::uint64_t now_ms);

}  // namespace qv::storage
