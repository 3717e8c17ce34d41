#include "storage/tick_audit.hpp"

#include "storage/keys.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qv::storage {
namespace {

using std::chrono::days;

// The UTC date of a time; none beyond the calendar's years.
std::optional<UtcDate> date_of(std::uint64_t ms) {
  constexpr std::uint64_t kLastDay =
      static_cast<std::uint64_t>(UtcDate(std::chrono::year::max() / std::chrono::December / 31).time_since_epoch().count());
  std::uint64_t d = ms / kDayMs;
  if (d > kLastDay) return std::nullopt;
  return UtcDate(days(static_cast<days::rep>(d)));
}

std::string day_text(UtcDate day) {
  std::chrono::year_month_day ymd(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

std::optional<UtcDate> parse_day_text(std::string_view text) {
  auto ms = parse_day(text);
  if (!ms) return std::nullopt;
  return date_of(*ms);
}

UtcDate today(const Clock& clock) {
  std::int64_t now = clock.unix_millis();
  return date_of(now < 0 ? 0 : static_cast<std::uint64_t>(now)).value_or(UtcDate{});
}

bool day_covered(const std::vector<TickShardMeta>& shards, UtcDate day, UtcDate today) {
  if (day < today) return tick_day_hours_complete(shards, day);
  if (day < UtcDate{}) return false;
  std::uint64_t start = static_cast<std::uint64_t>(day.time_since_epoch().count()) * kDayMs;
  return tick_days_have_ticks(shards, start, start + kDayMs - 1, 1);
}

}  // namespace

std::vector<std::string> utc_day_texts(std::uint64_t from_ms, std::uint64_t to_ms, std::size_t limit) {
  auto first = date_of(from_ms);
  auto last = date_of(std::max(from_ms, to_ms));
  std::vector<std::string> out;
  if (!first || !last) return out;
  for (UtcDate d = *first; d <= *last; d += days(1)) {
    out.push_back(day_text(d));
    if (out.size() >= limit) break;
  }
  return out;
}

bool tick_day_hours_complete(const std::vector<TickShardMeta>& shards, UtcDate day) {
  if (shards.empty()) return false;
  auto d = day_text(day);
  auto has = [&](const std::string& id) {
    return std::any_of(shards.begin(), shards.end(), [&](const auto& m) { return m.day_id == id; });
  };
  if (std::any_of(shards.begin(), shards.end(), [&](const auto& m) { return m.day_id == d && m.tick_count != 0; }))
    return true;
  for (int h = 0; h < 24; ++h)
    if (!has(fmt::format("{}-{:02}", d, h))) return false;
  return true;
}

bool tick_days_have_ticks(const std::vector<TickShardMeta>& shards, std::uint64_t from_ms, std::uint64_t to_ms,
                          std::size_t limit) {
  auto texts = utc_day_texts(from_ms, to_ms, limit);
  if (texts.empty() || shards.empty()) return false;
  return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) {
    return std::any_of(shards.begin(), shards.end(),
                       [&](const auto& m) { return m.tick_count != 0 && stem_day_prefix(m.day_id) == t; });
  });
}

bool tick_day_covered(const std::vector<TickShardMeta>& shards, UtcDate day, const Clock& clock) {
  return day_covered(shards, day, today(clock));
}

bool tick_range_covered(const std::vector<TickShardMeta>& shards, std::uint64_t from_ms, std::uint64_t to_ms,
                        UtcDate cutoff, const Clock& clock) {
  UtcDate now = today(clock);
  for (const auto& text : utc_day_texts(from_ms, to_ms, 400)) {
    auto day = parse_day_text(text);
    if (!day) return false;
    bool ok = *day < cutoff ? tick_day_hours_complete(shards, *day) : day_covered(shards, *day, now);
    if (!ok) return false;
  }
  return true;
}

std::vector<TickDayRow> tick_day_rows(const std::vector<TickShardMeta>& shards, std::uint32_t days_wanted,
                                      std::uint32_t publish_hour, std::uint64_t now_ms) {
  std::uint32_t n = std::clamp<std::uint32_t>(days_wanted, 1, 365);
  auto now = date_of(now_ms);
  if (!now) return {};
  std::uint64_t hour = now_ms % kDayMs / kHourMs;
  std::uint32_t p = std::min<std::uint32_t>(publish_hour, 23);
  UtcDate yesterday = *now - days(1);
  std::vector<TickDayRow> rows;
  for (UtcDate d = *now - days(n - 1); d <= *now; d += days(1)) {
    TickDayRow row;
    row.day = day_text(d);
    row.covered = day_covered(shards, d, *now);
    for (const auto& m : shards)
      if (m.day_id.starts_with(row.day)) row.tick_count = saturating_add(row.tick_count, m.tick_count);
    row.state = d == *now ? TickDayState::Today : TickDayState::Past;
    if (d == yesterday && hour < p) row.note = std::string(kArchivePendingNote);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qv::storage
