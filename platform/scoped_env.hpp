// Sets or removes one environment variable for a scope and restores the
// earlier state afterwards. For tests and tools that run single-threaded, and
// only for variables that libraries read (TZ, DISPLAY, http_proxy): the
// program's own switches are set on the Switches record instead, and naming
// one here panics.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "base/switches.hpp"

namespace qv::platform {

class ScopedEnv {
 public:
  // value none: the variable is removed for the scope.
  ScopedEnv(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), old_(environment_value(name_)) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sets TZ for a scope (so that local-time texts are fixed) and makes the C
// library re-read it on entry and exit.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(std::string zone) {
    env_.emplace("TZ", std::move(zone));
    ::tzset();
  }
  ~ScopedTimeZone() {
    env_.reset();
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> env_;
};

}  // namespace qv::platform
