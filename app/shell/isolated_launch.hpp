// The launch file of an isolated window: a child process started with
// "--quorvane-isolated-window <file>" reads the tab it shows from a file in
// the data directory's "isolated-windows" folder, and deletes its cache
// folder and stop file when its window has closed.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "base/secret.hpp"
#include "base/switches.hpp"
#include "market/proxy_scheme.hpp"

namespace qv::app {

inline constexpr std::string_view kIsolatedWindowSwitch = "--quorvane-isolated-window";

struct CoreIpcEndpoint {
  std::uint32_t protocol_version = 0;
  std::string address;
  SecretString secret;
  std::uint32_t owner_pid = 0;
};

struct IsolatedWindowLaunch {
  // The saved workspace tab, kept as parsed JSON until the window takes it.
  nlohmann::json tab;
  bool dirty = false;
  std::string title;
  std::optional<std::array<float, 2>> initial_position;
  std::string return_path;
  std::string shutdown_path;
  std::string cache_root;
  std::optional<CoreIpcEndpoint> core_ipc;
};

// True when `path` names a file directly inside the data directory's
// "isolated-windows" folder whose name ends with `suffix`.
bool is_isolated_window_file(const std::filesystem::path& path, std::string_view suffix, const Switches& switches);

// Looks for the switch in `args` (the process arguments without the program
// path). None: no switch. The launch file is deleted once its path has passed
// the check, whether it could be read or not.
std::expected<std::optional<IsolatedWindowLaunch>, std::string> parse_isolated_window_launch(
    std::span<const std::string> args, const Switches& switches);

// After the window's run: deletes `cache_root` when it lies directly inside
// the cache directory's "isolated-windows" folder, and the stop file when it
// is a ".shutdown" file of the data directory's folder. Errors are ignored.
void isolated_launch_cleanup(const IsolatedWindowLaunch& launch, const Switches& switches);

}  // namespace qv::app

template <>
struct qv::json::Record<qv::app::CoreIpcEndpoint> {
  using T = qv::app::CoreIpcEndpoint;
  static constexpr std::string_view name = "CoreIpcEndpoint";
  static constexpr auto fields = std::make_tuple(
      required("protocol_version", &T::protocol_version), required("address", &T::address),
      required<qv::json::SecretText>("secret", &T::secret), required("owner_pid", &T::owner_pid));
};

template <>
struct qv::json::Record<qv::app::IsolatedWindowLaunch> {
  using T = qv::app::IsolatedWindowLaunch;
  static constexpr std::string_view name = "IsolatedWindowLaunch";
  static constexpr auto fields = std::make_tuple(
      required("tab", &T::tab), required("dirty", &T::dirty), required("title", &T::title),
      optional("initial_position", &T::initial_position), required("return_path", &T::return_path),
      required("shutdown_path", &T::shutdown_path), required("cache_root", &T::cache_root),
      optional("core_ipc", &T::core_ipc));
};
