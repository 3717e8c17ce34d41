#include "base/switches.hpp"

#include <cstdlib>
#include <string>
#include <utility>

#include "base/panic.hpp"

namespace qv {
namespace {

using Field = std::optional<std::string> Switches::*;

// Every variable the record carries, with its field.
constexpr std::pair<std::string_view, Field> kVariables[] = {
    {"LANTERNWICK_DATA_PATH", &Switches::lanternwick_data_path},
    {"XDG_DATA_HOME", &Switches::xdg_data_home},
    {"XDG_CACHE_HOME", &Switches::xdg_cache_home},
    {"XDG_CONFIG_HOME", &Switches::xdg_config_home},
    {"HOME", &Switches::home},
    {"QUORVANE_FIXTURE", &Switches::fixture},
    {"QUORVANE_LOCAL", &Switches::local},
    {"QUORVANE_DATA", &Switches::data},
    {"QUORVANE_SERVER_URL", &Switches::server_url},
    {"QUORVANE_PERF_BASELINE", &Switches::perf_baseline},
    {"QUORVANE_BINANCE_ADAPTIVE_DEPTH", &Switches::binance_adaptive_depth},
    {"QUORVANE_ERROR_LOG", &Switches::error_log},
    {"QUORVANE_KLINE_HISTORY_LOG", &Switches::kline_history_log},
    {"QUORVANE_FOOTPRINT_PIPELINE_LOG", &Switches::footprint_pipeline_log},
    {"QUORVANE_FP_PROFILE", &Switches::fp_profile},
    {"SPDLOG_LEVEL", &Switches::spdlog_level},
    {"SPDLOG_STYLE", &Switches::spdlog_style},
};

// The process's environment: the one place the program reads it.
const char* process_environment(const char* name) { return std::getenv(name); }

std::optional<std::string> lookup_in(const EnvironmentLookup& lookup, std::string_view name) {
  const std::string key(name);
  const char* value = lookup(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Switches read_switches() {
  return read_switches(process_environment);
}

Switches read_switches(const EnvironmentLookup& lookup) {
  Switches s;
  for (const auto& [name, field] : kVariables) s.*field = lookup_in(lookup, name);
  return s;
}

bool is_switch_variable(std::string_view name) {
  for (const auto& variable : kVariables) {
    if (variable.first == name) return true;
  }
  return false;
}

std::optional<std::string> environment_value(std::string_view name) {
  if (is_switch_variable(name)) panicf("{} is a switch: its value comes from the Switches record", name);
  return lookup_in(process_environment, name);
}

}  // namespace qv
