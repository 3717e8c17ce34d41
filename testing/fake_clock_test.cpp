#include "testing/fake_clock.hpp"

#include "base/panic.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;

TEST(FakeClock, MovesOnlyByHand) {
  FakeClock clock(1'000);
  auto start = clock.now();
  EXPECT_EQ(start, FakeClock::kStart);
  EXPECT_EQ(clock.unix_millis(), 1'000);

  clock.advance(1500us);
  EXPECT_EQ(clock.now() - start, 1500us);
  EXPECT_EQ(clock.unix_millis(), 1'001);
  clock.advance(500us);  // sub-millisecond steps add up on the wall clock too
  EXPECT_EQ(clock.unix_millis(), 1'002);

  clock.set_unix_millis(-5);  // the wall clock may jump either way; the monotonic one stays
  EXPECT_EQ(clock.unix_millis(), -5);
  EXPECT_EQ(clock.now() - start, 2ms);

  clock.advance_to(start + 10s);
  EXPECT_EQ(clock.now(), start + 10s);
  EXPECT_THROW(clock.advance(-1ns), qv::Panic);
  EXPECT_THROW(clock.advance_to(start), qv::Panic);
}

TEST(FakeClock, AdvancingWakesSleepersWhoseDeadlinePassed) {
  FakeClock clock;
  auto start = clock.now();
  std::atomic<int> woke{0};
  std::thread early([&] {
    clock.sleep_until(start + 1s);
    woke |= 1;
  });
  std::thread late([&] {
    clock.sleep_for(5s);
    woke |= 2;
  });
  ASSERT_TRUE(clock.wait_for_waiters(2));
  EXPECT_EQ(clock.next_deadline(), start + 1s);

  clock.advance(999ms);
  EXPECT_EQ(clock.waiters(), 2u);
  clock.advance(1ms);
  early.join();
  EXPECT_EQ(woke.load(), 1);
  EXPECT_EQ(clock.next_deadline(), start + 5s);

  clock.advance(10s);
  late.join();
  EXPECT_EQ(woke.load(), 3);
  EXPECT_EQ(clock.waiters(), 0u);
  clock.sleep_until(start);  // a deadline in the past returns at once
}

TEST(FakeClock, TimedConditionWaits) {
  FakeClock clock;
  std::mutex mutex;
  std::condition_variable_any cv;
  bool ready = false;

  // Notified before the deadline.
  auto notified = std::async(std::launch::async, [&] {
    std::unique_lock lock(mutex);
    return clock.wait_for(cv, lock, 5s, [&] { return ready; });
  });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  {
    std::lock_guard lock(mutex);
    ready = true;
  }
  cv.notify_all();
  EXPECT_TRUE(notified.get());

  // The deadline passes first.
  ready = false;
  auto timed_out = std::async(std::launch::async, [&] {
    std::unique_lock lock(mutex);
    return clock.wait_for(cv, lock, 5s, [&] { return ready; });
  });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(5s);
  EXPECT_FALSE(timed_out.get());
}

// An advance that races with a thread going to sleep is never lost: either the
// sleeper sees the new time or it is already registered to be woken.
TEST(FakeClock, NoLostWakeUps) {
  FakeClock clock;
  for (int i = 0; i < 300; ++i) {
    auto deadline = clock.now() + 1s;
    auto sleeper = std::async(std::launch::async, [&] { clock.sleep_until(deadline); });
    clock.advance(1s);
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready) << "round " << i;
  }
}

}  // namespace
