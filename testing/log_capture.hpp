// Captures log records in tests: while a LogCapture lives, every record from
// the chosen level up reaches it, whatever the console filter says. It takes
// the facade's single hook slot and gives it back to the previous hook when it
// goes away.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace qv::testing {

struct CapturedRecord {
  std::string target;
  log::Level level;
  std::string text;
};

class LogCapture {
 public:
  // Captures records of level `least_severe` and every more severe level.
  explicit LogCapture(log::Level least_severe = log::Level::Trace);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A copy of the records so far, in the order they were written.
  std::vector<CapturedRecord> records() const;
  // Whether any record's text contains `needle`.
  bool contains(std::string_view needle) const;
  // Waits (in real time, at most `timeout`) until `predicate` holds for the
  // records so far, re-checking on every new record; returns whether it held.
  bool wait_for(const std::function<bool(const std::vector<CapturedRecord>&)>& predicate,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Shortcut: waits until a record's text contains `needle`.
  bool wait_for_text(std::string_view needle,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void clear();

 private:
  class Hook;
  std::shared_ptr<Hook> hook_;
  std::shared_ptr<log::RecordHook> previous_;
};

}  // namespace qv::testing
