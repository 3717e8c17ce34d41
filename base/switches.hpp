// The environment switches: every value the program takes from its
// environment, read once at start-up and handed down from the process entry
// to what needs it. Nothing else reads the environment.
//
//   const qv::Switches switches = qv::read_switches();   // in main, once
//   qv::app::run_main(args, switches);
//
//   qv::Switches s;                                       // in a test
//   s.lanternwick_data_path = dir.string();
//
// Every field keeps the variable's text as it was (none when unset, "" when
// set empty, bytes that are not UTF-8 kept as they are): what a value means
// (flags, trimming, UTF-8 checks, defaults) is decided where it is used, next
// to the code it steers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct Switches {
  // Where the files live (platform/data_dirs.hpp).
  std::optional<std::string> lanternwick_data_path;  // LANTERNWICK_DATA_PATH
  std::optional<std::string> xdg_data_home;          // XDG_DATA_HOME
  std::optional<std::string> xdg_cache_home;         // XDG_CACHE_HOME
  std::optional<std::string> xdg_config_home;        // XDG_CONFIG_HOME
  std::optional<std::string> home;                   // HOME

  // How the program runs.
  std::optional<std::string> fixture;                 // QUORVANE_FIXTURE
  std::optional<std::string> local;                   // QUORVANE_LOCAL
  std::optional<std::string> data;                    // QUORVANE_DATA
  std::optional<std::string> server_url;              // QUORVANE_SERVER_URL
  std::optional<std::string> perf_baseline;           // QUORVANE_PERF_BASELINE
  std::optional<std::string> binance_adaptive_depth;  // QUORVANE_BINANCE_ADAPTIVE_DEPTH

  // The diagnostic log files (platform/log_switches.hpp).
  std::optional<std::string> error_log;               // QUORVANE_ERROR_LOG
  std::optional<std::string> kline_history_log;       // QUORVANE_KLINE_HISTORY_LOG
  std::optional<std::string> footprint_pipeline_log;  // QUORVANE_FOOTPRINT_PIPELINE_LOG
  std::optional<std::string> fp_profile;              // QUORVANE_FP_PROFILE

  // The console log (base/log.hpp).
  std::optional<std::string> spdlog_level;  // SPDLOG_LEVEL
  std::optional<std::string> spdlog_style;  // SPDLOG_STYLE

  bool operator==(const Switches&) const = default;
};

// Looks a variable up: its value, or nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The switches of this process's environment. Called once, by the process
// entry.
Switches read_switches();
// The switches `lookup` gives (read_switches looks up the real environment).
Switches read_switches(const EnvironmentLookup& lookup);

// Whether `name` is a variable the record carries.
bool is_switch_variable(std::string_view name);

// A variable of the environment that is no switch of the program: those a
// test harness hands to a child process, or that a library reads on its own
// (TZ, DISPLAY). Asking for a switch variable panics: its value comes from
// the record.
std::optional<std::string> environment_value(std::string_view name);

}  // namespace qv
