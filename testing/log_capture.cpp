#include "testing/log_capture.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace qv::testing {

class LogCapture::Hook final : public log::RecordHook {
 public:
  explicit Hook(log::Level least_severe) : least_severe_(least_severe) {}

  bool wants(log::Level level, std::string_view) const override {
    return level != log::Level::Off && level <= least_severe_;
  }

  void on_record(const log::Record& record) override {
    {
      std::lock_guard lock(mutex_);
      records_.push_back({std::string(record.target), record.level, std::string(record.text)});
    }
    changed_.notify_all();
  }

  const log::Level least_severe_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<CapturedRecord> records_;
};

namespace {
bool any_contains(const std::vector<CapturedRecord>& records, std::string_view needle) {
  return std::any_of(records.begin(), records.end(),
                     [&](const CapturedRecord& r) { return r.text.find(needle) != std::string::npos; });
}
}  // namespace

LogCapture::LogCapture(log::Level least_severe)
    : hook_(std::make_shared<Hook>(least_severe)), previous_(log::exchange_hook(hook_)) {}

LogCapture::~LogCapture() { log::set_hook(std::move(previous_)); }

std::vector<CapturedRecord> LogCapture::records() const {
  std::lock_guard lock(hook_->mutex_);
  return hook_->records_;
}

bool LogCapture::contains(std::string_view needle) const {
  std::lock_guard lock(hook_->mutex_);
  return any_contains(hook_->records_, needle);
}

bool LogCapture::wait_for(const std::function<bool(const std::vector<CapturedRecord>&)>& predicate,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(hook_->mutex_);
  return hook_->changed_.wait_for(lock, timeout, [&] { return predicate(hook_->records_); });
}

bool LogCapture::wait_for_text(std::string_view needle, std::chrono::milliseconds timeout) const {
  return wait_for([&](const auto& records) { return any_contains(records, needle); }, timeout);
}

void LogCapture::clear() {
  std::lock_guard lock(hook_->mutex_);
  hook_->records_.clear();
}

}  // namespace qv::testing
