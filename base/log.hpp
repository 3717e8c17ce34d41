// Logging facade. Every record has a target (the writer's module path such as
// "market::adapter::ws") and a level. The console filter comes from
// SPDLOG_LEVEL ("warn,footprint=debug" when unset): directives "level" or
// "target=level", where a target directive applies to that target and to every
// target below it ("footprint" covers "footprint::render"); the longest
// matching target wins. Records are built only when enabled() says so.
//
// A record hook (the error log installs one) receives the records it asks
// for, whatever the console filter says.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {
struct Switches;
}

namespace qv::log {

enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view to_string(Level level);  // "error", "warn", ...

struct Record {
  std::string_view target;
  Level level;
  std::string_view text;
};

class RecordHook {
 public:
  virtual ~RecordHook() = default;
  // Whether this hook wants a record of this level and target. enabled()
  // caches the answers per target until the next set_hook or set_filter, so
  // the answer must not change while the hook is installed.
  virtual bool wants(Level level, std::string_view target) const = 0;
  // Called on the logging thread, without any lock of the facade held; it
  // may log itself.
  virtual void on_record(const Record& record) = 0;
};

// The console filter when SPDLOG_LEVEL is not set; also the filter in force
// before init_from_switches or set_filter run.
inline constexpr std::string_view kDefaultFilter = "warn,footprint=debug";

// Installs the console filter from SPDLOG_LEVEL (default kDefaultFilter) and
// the colour mode from SPDLOG_STYLE ("auto" when unset, "always", "never").
void init_from_switches(const Switches& switches);
// Replaces the console filter with the directives in `spec`, separated by
// commas: "level" sets the default level, "target=level" sets the level of
// that target and of every target below it ("a" covers "a" and "a::b", not
// "ab"), a bare "target" admits everything from it. Level names are
// case-insensitive ("off" switches off). When several target directives
// match, the longest target wins. Without a default level the default is
// "off", and with no directive at all it is "error". Malformed directives are
// ignored with one warning on standard error.
void set_filter(std::string_view spec);
// Whether the console filter alone admits a record.
bool console_admits(std::string_view target, Level level);

// Installs (or with nullptr removes) the record hook.
void set_hook(std::shared_ptr<RecordHook> hook);
// The hook installed now (nullptr when none).
std::shared_ptr<RecordHook> current_hook();
// Installs `hook` and returns the one it replaced, in one step.
std::shared_ptr<RecordHook> exchange_hook(std::shared_ptr<RecordHook> hook);

// True when the console filter or the hook wants the record.
bool enabled(std::string_view target, Level level);
// Writes a record that enabled() admitted: to the console when its filter
// admits it, and to the hook when the hook wants it.
void write(std::string_view target, Level level, std::string_view text);

}  // namespace qv::log

#define QV_LOG(target, level, ...)                                                  \
  do {                                                                              \
    if (::qv::log::enabled((target), (level)))                                      \
      ::qv::log::write((target), (level), ::fmt::format(__VA_ARGS__));              \
  } while (0)
#define QV_LOG_ERROR(target, ...) QV_LOG(target, ::qv::log::Level::Error, __VA_ARGS__)
#define QV_LOG_WARN(target, ...) QV_LOG(target, ::qv::log::Level::Warn, __VA_ARGS__)
#define QV_LOG_INFO(target, ...) QV_LOG(target, ::qv::log::Level::Info, __VA_ARGS__)
#define QV_LOG_DEBUG(target, ...) QV_LOG(target, ::qv::log::Level::Debug, __VA_ARGS__)
#define QV_LOG_TRACE(target, ...) QV_LOG(target, ::qv::log::Level::Trace, __VA_ARGS__)
