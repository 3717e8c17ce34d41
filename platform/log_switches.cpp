#include "platform/log_switches.hpp"

#include <cstdlib>
#include <system_error>

#include "base/text.hpp"
#include "platform/data_dirs.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool env_flag(const char* name) {
  auto value = env_text(name);
  if (!value) return false;
  if (*value == "1") return true;
  const std::string lowered = ascii_lower(*value);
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

bool error_log_enabled() {
  static const bool on = log_switch(env_text("QUORVANE_ERROR_LOG"), !running_from_deps_folder());
  return on;
}

bool kline_history_log_enabled() {
  static const bool on = log_switch(env_text("QUORVANE_KLINE_HISTORY_LOG"), false);
  return on;
}

bool footprint_pipeline_log_enabled() {
  static const bool on = log_switch(env_text("QUORVANE_FOOTPRINT_PIPELINE_LOG"), false);
  return on;
}

bool fp_profile_enabled() {
  static const bool on = log_switch(env_text("QUORVANE_FP_PROFILE"), false);
  return on;
}

fs::path log_file_path(std::string_view file_name) {
  if (env_text("QUORVANE_LOCAL")) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec && !cwd.empty()) return cwd / file_name;
  }
  return data_path(file_name);
}

}  // namespace qv::platform
