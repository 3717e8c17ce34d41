// Broken invariants: qv::panic throws qv::Panic, which is deliberately not a
// std::exception so that no `catch (const std::exception&)` can swallow it.
// Thread entries and spawned tasks run their bodies through the guards below:
// a panic ends only that thread or task and is reported once through the
// panic hook (by default one "[PANIC] ..." log record).
#pragma once

#include <fmt/format.h>

#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

class Panic {
 public:
  explicit Panic(std::string message,
                 std::source_location where = std::source_location::current());

  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept { return message_.c_str(); }
  const std::source_location& where() const noexcept { return where_; }
  // "{file}:{line}:{column}"
  std::string location() const;
  // Multi-line backtrace captured where the panic was raised.
  const std::string& backtrace() const noexcept { return backtrace_; }
  // "{message} at {location}\n{backtrace}", the panic text of the error log.
  std::string text() const;

 private:
  std::string message_;
  std::source_location where_;
  std::string backtrace_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// panicf("bad {}", x): formats, then panics at the caller's location.
struct PanicFormat {
  fmt::string_view format;
  std::source_location where;
  template <class S>
  consteval PanicFormat(const S& s, std::source_location w = std::source_location::current())
      : format(s), where(w) {}
};
template <class... Args>
[[noreturn]] void panicf(PanicFormat f, Args&&... args) {
  panic(fmt::vformat(f.format, fmt::make_format_args(args...)), f.where);
}

// What the panic hook receives: the panic and the name of the thread or task
// that it ended.
struct PanicReport {
  const Panic& panic;
  std::string_view context;
};

// Replaces the process's panic hook (the error log installs its own). The
// default hook writes one error record "[PANIC] {context}: {text}" under
// target "panic". Passing an empty function restores the default.
void set_panic_hook(std::function<void(const PanicReport&)> hook);

// Reports a panic through the hook. Never throws.
void report_panic(const Panic& p, std::string_view context) noexcept;

// Runs `body` and reports a panic (or an escaping exception, reported as a
// panic "uncaught exception: {what}") instead of letting it unwind further.
// Returns false when the body panicked.
template <class F>
bool run_guarded(std::string_view context, F&& body) noexcept {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const Panic& p) {
    report_panic(p, context);
  } catch (const std::exception& e) {
    report_panic(Panic(std::string("uncaught exception: ") + e.what()), context);
  } catch (...) {
    report_panic(Panic("uncaught exception of unknown type"), context);
  }
  return false;
}

// Ends the process after a reported panic on the UI thread (exit code 101).
[[noreturn]] void panic_exit() noexcept;

// The UI thread's variant: reports, then ends the process.
template <class F>
void run_guarded_or_exit(std::string_view context, F&& body) noexcept {
  if (!run_guarded(context, std::forward<F>(body))) panic_exit();
}

}  // namespace qv
