// Process switches read from the environment, and where the program's log
// files live. Each switch is read once, on first use, and then kept.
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

namespace qv::platform {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

bool env_flag(const char* name);

// The switch rule of the diagnostic logs applied to a value: none (unset or
// not UTF-8) gives `when_unset`.
bool log_switch(const std::optional<std::string>& value, bool when_unset);

// Whether the running executable sits in a folder named exactly "deps".
bool running_from_deps_folder();

// QUORVANE_ERROR_LOG, on when unset unless the executable runs from "deps".
bool error_log_enabled();
// QUORVANE_KLINE_HISTORY_LOG and QUORVANE_FOOTPRINT_PIPELINE_LOG, off when unset.
bool kline_history_log_enabled();
bool footprint_pipeline_log_enabled();
// QUORVANE_FP_PROFILE (the footprint timing log), off when unset.
bool fp_profile_enabled();

// Where a log file named `file_name` lives (see the top of this file).
std::filesystem::path log_file_path(std::string_view file_name);

}  // namespace qv::platform
