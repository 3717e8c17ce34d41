#include "platform/log_switches.hpp"

#include <atomic>
#include <system_error>

#include "base/text.hpp"
#include "platform/data_dirs.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

// Written once, before it is published; never destroyed, so that threads
// still logging while the process exits find it.
std::atomic<const LogSwitches*> g_installed{nullptr};

const LogSwitches& installed() {
  static const LogSwitches* const off = new LogSwitches;
  const LogSwitches* s = g_installed.load(std::memory_order_acquire);
  return s != nullptr ? *s : *off;
}

fs::path log_folder(const Switches& switches) {
  if (env_text(switches.local)) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec && !cwd.empty()) return cwd;
  }
  return data_path(switches);
}

}  // namespace

std::optional<std::string> env_text(const std::optional<std::string>& value) {
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool env_flag(const std::optional<std::string>& value) {
  auto text = env_text(value);
  if (!text) return false;
  if (*text == "1") return true;
  const std::string lowered = ascii_lower(*text);
  return lowered == "yes" || lowered == "true" || lowered == "local";
}

bool log_switch(const std::optional<std::string>& value, bool when_unset) {
  if (!value) return when_unset;
  return !(*value == "0" || *value == "off" || *value == "false");
}

bool running_from_deps_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return false;
  return exe.parent_path().filename() == "deps";
}

LogSwitches log_switches(const Switches& switches) {
  LogSwitches out;
  out.error_log = log_switch(env_text(switches.error_log), !running_from_deps_folder());
  out.kline_history_log = log_switch(env_text(switches.kline_history_log), false);
  out.footprint_pipeline_log = log_switch(env_text(switches.footprint_pipeline_log), false);
  out.fp_profile = log_switch(env_text(switches.fp_profile), false);
  out.folder = log_folder(switches);
  return out;
}

fs::path log_file_path(const Switches& switches, std::string_view file_name) {
  return log_folder(switches) / file_name;
}

void install_log_switches(const LogSwitches& switches) {
  const LogSwitches* expected = nullptr;
  auto* kept = new LogSwitches(switches);
  if (!g_installed.compare_exchange_strong(expected, kept, std::memory_order_acq_rel)) delete kept;
}

bool error_log_enabled() { return installed().error_log; }
bool kline_history_log_enabled() { return installed().kline_history_log; }
bool footprint_pipeline_log_enabled() { return installed().footprint_pipeline_log; }
bool fp_profile_enabled() { return installed().fp_profile; }

fs::path log_file_path(std::string_view file_name) { return installed().folder / file_name; }

}  // namespace qv::platform
