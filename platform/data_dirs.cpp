#include "platform/data_dirs.hpp"

#include <fstream>
#include <string>
#include <system_error>

#include "base/text.hpp"

namespace qv::platform {
namespace fs = std::filesystem;

namespace {

std::optional<std::string_view> env(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return std::string_view(*value);
}

// The XDG rule: the variable when it holds an absolute path, else HOME + the
// default relative folder.
std::optional<fs::path> xdg_dir(const Switches& switches, const std::optional<std::string>& variable,
                                std::string_view home_relative) {
  if (auto v = env(variable); v && !v->empty() && (*v)[0] == '/') return fs::path(*v);
  if (auto home = env(switches.home); home && !home->empty()) return fs::path(*home) / home_relative;
  return std::nullopt;
}

fs::path joined(fs::path base, std::optional<std::string_view> sub) {
  if (sub) base /= fs::path(*sub);
  return base;
}

// XDG_PICTURES_DIR from "$XDG_CONFIG_HOME/user-dirs.dirs": a line
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path".
std::optional<fs::path> xdg_pictures_dir(const Switches& switches) {
  auto home = env(switches.home);
  auto config = xdg_dir(switches, switches.xdg_config_home, ".config");
  if (!config) return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    std::string_view rest(line);
    if (!rest.starts_with(kKey)) continue;
    rest.remove_prefix(kKey.size());
    const auto end = rest.find('"');
    if (end == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, end);
    if (rest.starts_with("$HOME")) {
      if (!home || home->empty()) return std::nullopt;
      return fs::path(std::string(*home) + std::string(rest.substr(5)));
    }
    if (rest.starts_with('/')) return fs::path(rest);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> roaming_app_data_dir(const Switches& switches) {
  return xdg_dir(switches, switches.xdg_data_home, ".local/share");
}
std::optional<fs::path> local_app_data_dir(const Switches& switches) {
  return xdg_dir(switches, switches.xdg_cache_home, ".cache");
}

fs::path data_path(const Switches& switches, std::optional<std::string_view> sub) {
  if (auto v = env(switches.lanternwick_data_path); v && is_valid_utf8(*v)) return joined(fs::path(*v), sub);
  if (auto roaming = roaming_app_data_dir(switches)) return joined(*roaming / "lanternwick", sub);
  return joined(fs::path(".") / "lanternwick", sub);
}

fs::path cache_path(const Switches& switches, std::optional<std::string_view> sub) {
  if (auto local = local_app_data_dir(switches)) return joined(*local / "quorvane", sub);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return joined(fs::path("quorvane"), sub);
  return joined(cwd / "quorvane", sub);
}

fs::path screenshot_dir(const Switches& switches) {
  if (auto pictures = xdg_pictures_dir(switches)) return *pictures;
  if (auto home = env(switches.home); home && !home->empty()) {
    const fs::path pictures = fs::path(*home) / "Pictures";
    std::error_code ec;
    if (fs::exists(fs::status(pictures, ec))) return pictures;
  }
  return data_path(switches, "screenshots");
}

}  // namespace qv::platform
