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

}  // namespace
