#include "base/panic.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace qv {
namespace {

std::string capture_backtrace() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 1; i < n; ++i) {  // frame 0 is this function
    out += fmt::format("  {:>2}: {}\n", i - 1, names ? names.get()[i] : "?");
  }
  return out;
}

std::mutex g_hook_mutex;
std::function<void(const PanicReport&)> g_hook;

void default_hook(const PanicReport& r) {
  QV_LOG_ERROR(log_target::kPanic, "[PANIC] {}: {}", r.context, r.panic.text());
}

}  // namespace

Panic::Panic(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where), backtrace_(capture_backtrace()) {}

std::string Panic::location() const {
  return fmt::format("{}:{}:{}", where_.file_name(), where_.line(), where_.column());
}

std::string Panic::text() const { return fmt::format("{} at {}\n{}", message_, location(), backtrace_); }

void panic(std::string message, std::source_location where) { throw Panic(std::move(message), where); }

void set_panic_hook(std::function<void(const PanicReport&)> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

void report_panic(const Panic& p, std::string_view context) noexcept {
  try {
    std::function<void(const PanicReport&)> hook;
    {
      std::lock_guard lock(g_hook_mutex);
      hook = g_hook;
    }
    PanicReport report{p, context};
    if (hook) {
      hook(report);
    } else {
      default_hook(report);
    }
  } catch (...) {
    std::fputs("[PANIC] (the panic report itself failed)\n", stderr);
  }
}

void panic_exit() noexcept {
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace qv
