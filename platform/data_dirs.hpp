// The two per-user folders every file of the program lives under: the data
// directory (saved state, settings, logs, scripts, exports, the local store,
// secret fallback files, the device id) and the cache directory (symbol icons,
// scratch folders), resolved from the switches (base/switches.hpp) and never
// created here.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/switches.hpp"

namespace qv::platform {

// The per-user folders that stand in for the roaming and local
// application-data folders: $XDG_DATA_HOME (default ~/.local/share) and
// $XDG_CACHE_HOME (default ~/.cache). None when neither the variable (an
// absolute path) nor HOME gives one.
std::optional<std::filesystem::path> roaming_app_data_dir(const Switches& switches);
std::optional<std::filesystem::path> local_app_data_dir(const Switches& switches);

// LANTERNWICK_DATA_PATH when set to valid UTF-8 (used as given), else the
// roaming folder + "lanternwick", else "./lanternwick"; joined with `sub`
// (an absolute `sub` replaces the base).
std::filesystem::path data_path(const Switches& switches, std::optional<std::string_view> sub = std::nullopt);

// The local folder + "quorvane", else the current folder + "quorvane", else
// the relative "quorvane"; joined with `sub`.
std::filesystem::path cache_path(const Switches& switches, std::optional<std::string_view> sub = std::nullopt);

// The folder screenshots are saved under: the user's pictures folder
// (XDG_PICTURES_DIR of the XDG user-dirs file), else HOME + "Pictures" when
// that exists, else data_path("screenshots"). Creates nothing.
std::filesystem::path screenshot_dir(const Switches& switches);

}  // namespace qv::platform
