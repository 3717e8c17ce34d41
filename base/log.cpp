// Provisional implementation: the console filter only knows a global level.
#include "base/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace qv::log {
namespace {
std::atomic<int> g_level{static_cast<int>(Level::Warn)};
std::mutex g_mutex;
std::shared_ptr<RecordHook> g_hook;
}  // namespace

std::string_view to_string(Level level) {
  switch (level) {
    case Level::Off: return "off";
    case Level::Error: return "error";
    case Level::Warn: return "warn";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "?";
}

void init_from_env() {}
void set_filter(std::string_view) {}
bool console_admits(std::string_view, Level level) { return static_cast<int>(level) <= g_level.load(); }

void set_hook(std::shared_ptr<RecordHook> hook) {
  std::lock_guard lock(g_mutex);
  g_hook = std::move(hook);
}

bool enabled(std::string_view target, Level level) {
  if (console_admits(target, level)) return true;
  std::lock_guard lock(g_mutex);
  return g_hook && g_hook->wants(level, target);
}

void write(std::string_view target, Level level, std::string_view text) {
  if (console_admits(target, level)) {
    std::fprintf(stderr, "%.*s %.*s: %.*s\n", int(to_string(level).size()), to_string(level).data(),
                 int(target.size()), target.data(), int(text.size()), text.data());
  }
  std::shared_ptr<RecordHook> hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_hook;
  }
  if (hook && hook->wants(level, target)) hook->on_record(Record{target, level, text});
}

}  // namespace qv::log
