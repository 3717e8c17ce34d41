#include "market/http/limiter.hpp"

#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "testing/fake_clock.hpp"

namespace qv::market::http {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;

// A wall-clock minute boundary (also a multiple of 2 and 5 seconds).
constexpr std::int64_t kMinute = 1'700'000'040'000;

ResponseHead head_with_weight(std::optional<std::string> value) {
  ResponseHead h{.status = 200};
  if (value) h.headers.emplace_back("X-MBX-USED-WEIGHT-1M", *value);
  return h;
}

TEST(BucketLimiter, OkxChargesPassedRequestsTwice) {
  FakeClock clock(kMinute + 1'500);  // an odd second: no refill by phase
  Limiter okx = okx_limiter(clock);
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(okx.acquire(1)) << "request " << i;
    okx.record_response(ResponseHead{.status = 200}, 1);
  }
  EXPECT_EQ(okx.as<BucketLimiter>()->bucket().available(), 0u);
  auto wait = okx.acquire(1);
  ASSERT_TRUE(wait);
  EXPECT_EQ(*wait, 2s);
}

TEST(BucketLimiter, RefillsInTheFirstSecondOfEveryWindowAndAfterOneWindow) {
  FakeClock clock(kMinute + 10'000);
  BucketLimiter l(clock, 100, 60s, 429);
  ASSERT_FALSE(l.acquire(100));
  clock.advance(38s);  // wall second 48
  EXPECT_EQ(l.acquire(1), Wait(22s));
  clock.set_unix_millis(kMinute + 60'000 + 999);  // second :00 of the next minute
  EXPECT_FALSE(l.acquire(60));
  EXPECT_FALSE(l.acquire(40));  // still second :00: full again
  EXPECT_EQ(l.bucket().available(), 60u);
  clock.set_unix_millis(kMinute + 61'000);
  EXPECT_TRUE(l.acquire(61));
  clock.advance(60s);  // one window after the last refill, whatever the phase
  EXPECT_FALSE(l.acquire(61));
}

TEST(BucketLimiter, ShortAtSecond58WaitsForTheWindowNotTheBoundary) {
  FakeClock clock(kMinute + 48'000);
  BucketLimiter l(clock, 10, 60s, 429);
  ASSERT_FALSE(l.acquire(10));
  clock.advance(10s);  // wall second 58, 10 s after the last refill
  EXPECT_EQ(l.acquire(1), Wait(50s));
}

TEST(BucketLimiter, WeightAboveCapacityWaitsOneWindowThenEmptiesTheBucket) {
  FakeClock clock(kMinute + 5'000);
  BucketLimiter l(clock, 108, 60s, 429);
  clock.advance(20s);
  EXPECT_EQ(l.acquire(500), Wait(40s));
  l.record_response(ResponseHead{.status = 200}, 500);
  EXPECT_EQ(l.bucket().available(), 0u);
  EXPECT_TRUE(l.is_exit_status(429));
  EXPECT_FALSE(l.is_exit_status(418));
}

TEST(UsedWeightLimiter, FreshReportWaitsForTheNextWindowPlusHalfASecond) {
  struct Case {
    std::int64_t wall_second;
    std::uint64_t reported;
    std::uint64_t weight;
    std::optional<Wait> wait;
  } cases[] = {
      {47, 2400, 1, Wait(13'500ms)},
      {0, 2400, 1, Wait(60'500ms)},
      {30, 2000, 400, Wait(30'500ms)},
      {30, 2000, 300, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeClock clock(kMinute + 10'000);
    Limiter l = binance_limiter(clock, MarketKind::LinearPerps);
    l.record_response(head_with_weight(std::to_string(c.reported)), 1);
    clock.set_unix_millis(kMinute + 60'000 + c.wall_second * 1000 + 250);
    EXPECT_EQ(l.acquire(c.weight), c.wait) << c.wall_second << " " << c.reported << " " << c.weight;
    EXPECT_EQ(l.as<UsedWeightLimiter>()->used(), c.reported);
  }
}

TEST(UsedWeightLimiter, OnlyUsableHeaderValuesCount) {
  struct Case {
    std::optional<std::string> value;
    std::uint64_t used;
  } cases[] = {
      {"0", 7}, {"-5", 7}, {"12a", 7}, {"", 7}, {"123456789012345678901", 7}, {" 15", 7},
      {"+", 7}, {"1\x7f", 7}, {std::nullopt, 7}, {"+15", 15}, {"2400", 2400},
  };
  for (const auto& c : cases) {
    FakeClock clock(kMinute + 10'000);
    UsedWeightLimiter l(clock, kBinanceUsedWeightHeader, 2328, 60s, {418, 429});
    l.record_response(head_with_weight("7"), 1);
    l.record_response(head_with_weight(c.value), 1);
    EXPECT_EQ(l.used(), c.used) << (c.value ? *c.value : "<none>");
    EXPECT_EQ(l.fallback().available(), 2328u);  // never touched by a response
  }
}

TEST(UsedWeightLimiter, FallsBackToItsBucketWithoutAFreshReport) {
  FakeClock clock(kMinute + 10'000);
  Limiter l = binance_limiter(clock, MarketKind::Spot);
  EXPECT_FALSE(l.acquire(5000));  // no report yet: the fallback bucket decides
  EXPECT_EQ(l.as<UsedWeightLimiter>()->fallback().available(), 820u);
  l.record_response(head_with_weight("5800"), 1);
  EXPECT_TRUE(l.acquire(100));
  clock.advance(61s);
  EXPECT_FALSE(l.acquire(100));  // the report is stale; the bucket has refilled
  EXPECT_TRUE(l.is_exit_status(418));
  EXPECT_TRUE(l.is_exit_status(429));
}

}  // namespace
}  // namespace qv::market::http
