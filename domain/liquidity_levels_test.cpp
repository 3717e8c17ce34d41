#include "domain/liquidity_levels.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

BookBucket bid(std::int64_t bucket, double qty, double price = 0) {
  const double p = price > 0 ? price : static_cast<double>(bucket);
  return BookBucket{p, p * qty, qty, bucket, 0};
}
BookBucket ask(std::int64_t bucket, double qty) { return BookBucket{double(bucket), bucket * qty, qty, bucket, 1}; }

LiquidityLevelSettings settings(std::uint64_t persistence_ms = 0, std::uint64_t top_n = 3) {
  LiquidityLevelSettings s;
  s.top_n = top_n;
  s.persistence_ms = persistence_ms;
  s.range_percent = 10;
  return s;
}

TEST(LiquidityLevels, PersistenceAndTheLiveGapReset) {
  LiquidityLevels l;
  const auto s = settings(1000);
  l.update(10'000, 100, {bid(99, 5)}, s, false);
  EXPECT_TRUE(l.open.empty());  // not yet established
  l.update(11'000, 100, {bid(99, 5)}, s, false);
  ASSERT_EQ(l.open.size(), 1u);
  l.update(14'500, 100, {bid(99, 5)}, s, false);  // 3.5 s: applied normally
  EXPECT_EQ(l.open.begin()->second.end_ms, 14'500u);
  EXPECT_EQ(l.open.begin()->second.start_ms, 11'000u);
  l.update(18'001, 100, {bid(99, 5)}, s, false);  // 3.501 s: reset first
  EXPECT_TRUE(l.open.empty());
  ASSERT_EQ(l.history.size(), 1u);
  EXPECT_EQ(l.history[0].end_ms, 14'500u);
  EXPECT_EQ(l.active.at({0, 99}).first_seen_ms, 18'001u);
  l.update(19'001, 100, {bid(99, 5)}, s, false);
  EXPECT_EQ(l.open.size(), 1u);
}

TEST(LiquidityLevels, SameTimeSnapshotsAndHistoryFeed) {
  LiquidityLevels live;
  live.update(1000, 100, {bid(99, 5)}, settings(), false);
  live.update(1000, 100, {bid(99, 6)}, settings(), false);
  EXPECT_EQ(live.active.at({0, 99}).samples, 1u);
  EXPECT_EQ(live.active.at({0, 99}).qty, 6);

  LiquidityLevels hist;
  auto s = settings();
  s.history_samples = 2;
  hist.update(1000, 100, {bid(99, 5)}, s, true);
  hist.update(1000, 100, {bid(99, 6)}, s, true);  // ignored
  EXPECT_EQ(hist.active.at({0, 99}).qty, 5);
  EXPECT_TRUE(hist.open.empty());
  hist.update(60'000, 100, {bid(99, 5)}, s, true);  // within 90 s
  EXPECT_EQ(hist.active.at({0, 99}).samples, 2u);
  EXPECT_EQ(hist.open.size(), 1u);
  hist.update(200'000, 100, {bid(99, 5)}, s, true);  // beyond 90 s: reset
  EXPECT_TRUE(hist.open.empty());
}

TEST(LiquidityLevels, FiltersAndSelection) {
  LiquidityLevels l;
  auto s = settings(0, 1);
  s.min_notional = 100;
  std::vector<BookBucket> buckets{bid(95, 2),            // nearer than 97 at the same notional? no: 190
                                  bid(90, 2.1),          // notional 189, exactly 10 % away
                                  bid(80, 100),          // out of range
                                  bid(99, 1),            // below min_notional
                                  BookBucket{98, NAN, 1, 98, 0}, ask(105, 2), ask(110, 10)};
  l.update(1000, 100, buckets, s, false);
  EXPECT_TRUE(l.active.contains({0, 90}));  // at exactly range_percent
  EXPECT_FALSE(l.active.contains({0, 80}));
  EXPECT_FALSE(l.active.contains({0, 99}));
  EXPECT_FALSE(l.active.contains({0, 98}));
  ASSERT_EQ(l.open.size(), 2u);
  EXPECT_TRUE(l.open.contains({0, 95}));
  EXPECT_TRUE(l.open.contains({1, 110}));

  // Equal notional: the one nearer the mid wins.
  LiquidityLevels tie;
  tie.update(1000, 100, {BookBucket{96, 500, 5, 96, 0}, BookBucket{98, 500, 5, 98, 0}}, settings(0, 1), false);
  ASSERT_EQ(tie.open.size(), 1u);
  EXPECT_TRUE(tie.open.contains({0, 98}));
}

TEST(LiquidityLevels, SegmentsCloseOnChangesAndDrops) {
  LiquidityLevels l;
  const auto s = settings(0, 1);
  l.update(1000, 100, {bid(99, 5)}, s, false);
  l.update(2000, 100, {bid(99, 7)}, s, false);  // quantity change
  ASSERT_EQ(l.history.size(), 1u);
  EXPECT_EQ(l.history[0].start_ms, 1000u);
  EXPECT_EQ(l.history[0].end_ms, 2000u);
  EXPECT_EQ(l.history[0].qty, 5);
  EXPECT_EQ(l.open.at({0, 99}).start_ms, 2000u);
  EXPECT_EQ(l.open.at({0, 99}).first_seen_ms, 1000u);
  EXPECT_EQ(l.open.at({0, 99}).max_notional, 99 * 7);

  l.update(3000, 100, {bid(99, 7), bid(98, 50)}, s, false);  // pushed out of the top 1
  ASSERT_EQ(l.history.size(), 2u);
  EXPECT_EQ(l.history[1].end_ms, 2000u);
  EXPECT_TRUE(l.open.contains({0, 98}));
  l.update(4000, 100, {bid(99, 70)}, s, false);
  EXPECT_EQ(l.open.at({0, 99}).start_ms, 4000u);
}

TEST(LiquidityLevels, InvalidMidResetsAndBlocksTheSameTime) {
  LiquidityLevels l;
  l.update(1000, 100, {bid(99, 5)}, settings(), false);
  l.update(0, 100, {bid(99, 5)}, settings(), false);  // ignored
  EXPECT_EQ(l.last_update_ms, 1000u);
  l.update(2000, NAN, {bid(99, 5)}, settings(), false);
  EXPECT_TRUE(l.open.empty());
  EXPECT_TRUE(l.same_time_blocked);
  l.update(2000, 100, {bid(99, 5)}, settings(), false);  // blocked
  EXPECT_TRUE(l.active.empty());
  l.update(1500, 100, {bid(99, 5)}, settings(), false);  // older: ignored
  EXPECT_TRUE(l.active.empty());
  l.update(2500, 100, {bid(99, 5)}, settings(), false);
  EXPECT_EQ(l.open.size(), 1u);
}

TEST(LiquidityLevels, HistoryIsBounded) {
  LiquidityLevels l;
  const auto s = settings(0, 1);
  for (std::uint64_t i = 0; i <= kMaxLiquidityHistory + 1; ++i) {
    l.update(1000 + i, 100, {bid(99, 1.0 + static_cast<double>(i % 2))}, s, false);
  }
  EXPECT_EQ(l.history.size(), kMaxLiquidityHistory);
  EXPECT_EQ(l.history.back().end_ms, 1000 + kMaxLiquidityHistory + 1);

  // Segments older than 7 days leave.
  LiquidityLevels old;
  old.update(1000, 100, {bid(99, 1)}, s, true);
  old.update(2000, 100, {bid(99, 2)}, s, true);
  old.update(2000 + 50'000, 100, {bid(99, 2)}, s, true);
  ASSERT_EQ(old.history.size(), 1u);
  for (std::uint64_t t = 2000 + 50'000; t <= kLiquidityHistoryMs + 3000; t += 80'000) {
    old.update(t, 100, {bid(99, 2)}, s, true);
  }
  old.update(kLiquidityHistoryMs + 3000, 100, {bid(99, 2)}, s, true);
  EXPECT_TRUE(old.history.empty());
}

}  // namespace
}  // namespace qv::domain
