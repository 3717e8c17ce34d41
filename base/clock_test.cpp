#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SystemClock, ReadsTheProcessClocks) {
  qv::Clock& clock = qv::system_clock();
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  EXPECT_NEAR(static_cast<double>(clock.unix_millis()), static_cast<double>(wall), 5000.0);
  auto before = clock.now();
  clock.sleep_for(1ms);
  EXPECT_GE(clock.now() - before, 1ms);
}

TEST(SystemClock, TimedWaitEndsOnNotifyOrDeadline) {
  qv::Clock& clock = qv::system_clock();
  std::mutex mutex;
  std::condition_variable_any cv;
  bool ready = false;

  std::unique_lock lock(mutex);
  EXPECT_FALSE(clock.wait_until(cv, lock, clock.now() - 1s, [&] { return ready; }));

  std::thread notifier([&] {
    std::lock_guard l(mutex);
    ready = true;
    cv.notify_all();
  });
  EXPECT_TRUE(clock.wait_for(cv, lock, 60s, [&] { return ready; }));
  lock.unlock();
  notifier.join();
}

TEST(Milliseconds, WholeFormsTruncateAndDifferOnlyBelowZero) {
  struct Case {
    qv::Clock::Duration d;
    std::int64_t signed_ms;
    std::uint64_t whole;
  };
  const Case cases[] = {
      {0ns, 0, 0},
      {999us, 0, 0},
      {1ms, 1, 1},
      {1'999'999ns, 1, 1},
      {24h * 365 * 100, 3'153'600'000'000, 3'153'600'000'000},
      {qv::Clock::Duration::max(), 9'223'372'036'854, 9'223'372'036'854},
      {-1ns, 0, 0},
      {-999us, 0, 0},
      {-1500us, -1, 0},
      {-1h, -3'600'000, 0},
      {qv::Clock::Duration::min(), -9'223'372'036'854, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.count() << "ns");
    EXPECT_EQ(qv::signed_whole_ms(c.d), c.signed_ms);
    EXPECT_EQ(qv::whole_ms(c.d), c.whole);
  }

  // Between two instants: the same rule on to - from; a clock that reads an
  // earlier time later gives 0.
  const qv::Clock::Instant t0(1h);
  EXPECT_EQ(qv::whole_ms(t0, t0 + 1'234'567us), 1234u);
  EXPECT_EQ(qv::whole_ms(t0, t0 + 999us), 0u);
  EXPECT_EQ(qv::whole_ms(t0 + 5ms, t0), 0u);
  EXPECT_DOUBLE_EQ(qv::fractional_ms(t0, t0 + 1500us), 1.5);
  EXPECT_DOUBLE_EQ(qv::fractional_ms(t0 + 250us, t0), -0.25);
}

}  // namespace
