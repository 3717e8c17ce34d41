#include "base/clock.hpp"

#include <thread>

namespace qv {
namespace {

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }

  std::int64_t unix_millis() const override {
    return signed_whole_ms(std::chrono::system_clock::now().time_since_epoch());
  }

  void sleep_until(Instant deadline) override { std::this_thread::sleep_until(deadline); }

  std::cv_status wait_until(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                            Instant deadline) override {
    return cv.wait_until(lock, deadline);
  }
};

}  // namespace

Clock& system_clock() {
  static SystemClock* clock = new SystemClock;  // never destroyed: usable during shutdown
  return *clock;
}

}  // namespace qv
