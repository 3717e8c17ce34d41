// The switches of the diagnostic logs, and where the program's log files
// live. The process entry installs them once, from the switches record
// (base/switches.hpp), before any log file is used.
//
//   env_flag          "1", or "yes"/"true"/"local" in any ASCII case → true
//   log switch        set to anything but exactly "0", "off" or "false" → on
//                     (case-sensitive, untrimmed; the empty value is on)
//   log file folder   QUORVANE_LOCAL present with any UTF-8 value (even "0"
//                     or "") → the current directory; otherwise the data
//                     directory
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/switches.hpp"

namespace qv::platform {

// The value when it is set and valid UTF-8.
std::optional<std::string> env_text(const std::optional<std::string>& value);

bool env_flag(const std::optional<std::string>& value);

// The switch rule of the diagnostic logs applied to a value: none (unset or
// not UTF-8) gives `when_unset`.
bool log_switch(const std::optional<std::string>& value, bool when_unset);

// Whether the running executable sits in a folder named exactly "deps".
bool running_from_deps_folder();

// What the diagnostic log files follow.
struct LogSwitches {
  // QUORVANE_ERROR_LOG, on when unset unless the executable runs from "deps".
  bool error_log = false;
  // QUORVANE_KLINE_HISTORY_LOG and QUORVANE_FOOTPRINT_PIPELINE_LOG, off when unset.
  bool kline_history_log = false;
  bool footprint_pipeline_log = false;
  // QUORVANE_FP_PROFILE (the footprint timing log), off when unset.
  bool fp_profile = false;
  // The log file folder (see the top of this file).
  std::filesystem::path folder;
};

LogSwitches log_switches(const Switches& switches);

// Where a log file named `file_name` lives under `switches` (see the top of
// this file).
std::filesystem::path log_file_path(const Switches& switches, std::string_view file_name);

// Installs the process's log switches. The first call wins; until it, every
// diagnostic log file is off.
void install_log_switches(const LogSwitches& switches);

// The installed switches.
bool error_log_enabled();
bool kline_history_log_enabled();
bool footprint_pipeline_log_enabled();
bool fp_profile_enabled();
// `file_name` in the installed log file folder.
std::filesystem::path log_file_path(std::string_view file_name);

}  // namespace qv::platform
