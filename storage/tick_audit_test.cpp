#include "storage/tick_audit.hpp"

#include "testing/fake_clock.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace qv::storage {
namespace {

using namespace std::chrono;

constexpr UtcDate kJune1 = UtcDate(year(2024) / June / 1);
constexpr std::uint64_t kJune5Ms = 1717545600000ULL;  // 2024-06-05 00:00 UTC

TickShardMeta entry(std::string id, std::uint32_t ticks) { return {std::move(id), 0, 0, ticks, "f", 0}; }

std::vector<TickShardMeta> hours_of(const std::string& day, int skip = -1) {
  std::vector<TickShardMeta> out;
  for (int h = 0; h < 24; ++h)
    if (h != skip) out.push_back(entry(fmt::format("{}-{:02}", day, h), h % 2));
  return out;
}

TEST(TickAudit, PastDaysNeedEveryHourOrAWholeDayWithTicks) {
  testing::FakeClock clock(static_cast<std::int64_t>(kJune5Ms + 1000));
  struct Case {
    std::vector<TickShardMeta> shards;
    bool covered;
  } cases[] = {
      {{entry("2024-06-01", 5)}, true},
      {{entry("2024-06-01", 0)}, false},
      {hours_of("2024-06-01"), true},  // some hours hold no ticks
      {hours_of("2024-06-01", 13), false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_day_covered(c.shards, kJune1, clock), c.covered);

  UtcDate today = UtcDate(year(2024) / June / 5);
  EXPECT_TRUE(tick_day_covered({entry("2024-06-05-02", 3)}, today, clock));
  EXPECT_FALSE(tick_day_covered({entry("2024-06-05-02", 0)}, today, clock));
  EXPECT_FALSE(tick_day_covered({}, today, clock));
}

TEST(TickAudit, DayTextsAndRangeCoverage) {
  EXPECT_EQ(utc_day_texts(kJune5Ms + 5, kJune5Ms - 3 * kDayMs, 10), std::vector<std::string>{"2024-06-05"});
  EXPECT_EQ(utc_day_texts(kJune5Ms, kJune5Ms + 2 * kDayMs, 0), std::vector<std::string>{"2024-06-05"});
  EXPECT_EQ(utc_day_texts(kJune5Ms - kDayMs, kJune5Ms + 5 * kDayMs, 3),
            (std::vector<std::string>{"2024-06-04", "2024-06-05", "2024-06-06"}));
  EXPECT_TRUE(utc_day_texts(UINT64_MAX, UINT64_MAX, 3).empty());
  EXPECT_FALSE(tick_days_have_ticks({entry("x", 1)}, UINT64_MAX, UINT64_MAX, 1));

  testing::FakeClock clock(static_cast<std::int64_t>(kJune5Ms + 1000));
  std::vector<TickShardMeta> shards = {entry("2024-06-03", 1), entry("2024-06-05-01", 1)};
  auto h = hours_of("2024-06-04");
  shards.insert(shards.end(), h.begin(), h.end());
  UtcDate cutoff = UtcDate(year(2024) / June / 5);
  EXPECT_TRUE(tick_range_covered(shards, kJune5Ms - 2 * kDayMs, kJune5Ms + 5, cutoff, clock));
  // Today is checked by the hour rule once it lies before the cutoff.
  EXPECT_FALSE(tick_range_covered(shards, kJune5Ms, kJune5Ms, cutoff + days(1), clock));
  // Only the first 400 days of a longer range are looked at.
  std::vector<TickShardMeta> long_run;
  UtcDate start = UtcDate(year(2020) / January / 1);
  for (int i = 0; i < 400; ++i) {
    year_month_day d(start + days(i));
    long_run.push_back(entry(fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()),
                                         static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())), 1));
  }
  std::uint64_t from = static_cast<std::uint64_t>(start.time_since_epoch().count()) * kDayMs;
  EXPECT_TRUE(tick_range_covered(long_run, from, from + 499 * kDayMs, cutoff, clock));
}

TEST(TickAudit, RowsAndTheArchiveNote) {
  std::vector<TickShardMeta> shards = {entry("2024-06-03", 4), entry("2024-06-04-07", 2), entry("2024-06-04-08", 3),
                                       entry("2024-06-05-00", 1)};
  auto rows = tick_day_rows(shards, 3, 7, kJune5Ms + 6 * kHourMs + 59 * 60000);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (TickDayRow{"2024-06-03", std::nullopt, 4, true, TickDayState::Past}));
  EXPECT_EQ(rows[1], (TickDayRow{"2024-06-04", std::string(kArchivePendingNote), 5, false, TickDayState::Past}));
  EXPECT_EQ(rows[2], (TickDayRow{"2024-06-05", std::nullopt, 1, true, TickDayState::Today}));
  EXPECT_FALSE(tick_day_rows(shards, 3, 7, kJune5Ms + 7 * kHourMs)[1].note);
  EXPECT_TRUE(tick_day_rows(shards, 3, 30, kJune5Ms + 22 * kHourMs)[1].note);  // 30 acts as 23
  EXPECT_FALSE(tick_day_rows(shards, 3, 30, kJune5Ms + 23 * kHourMs)[1].note);
  EXPECT_EQ(tick_day_rows({}, 0, 7, kJune5Ms).size(), 1u);
  EXPECT_EQ(tick_day_rows({}, 1000, 7, kJune5Ms).size(), 365u);

  constexpr std::uint64_t kJan1 = 1704067200000ULL;  // 2024-01-01 00:00 UTC
  auto jan = tick_day_rows({}, 2, 7, kJan1);
  EXPECT_EQ(jan[0].day, "2023-12-31");
  EXPECT_TRUE(jan[0].note);
}

}  // namespace
}  // namespace qv::storage
