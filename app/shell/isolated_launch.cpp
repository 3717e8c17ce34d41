#include "app/shell/isolated_launch.hpp"
#include "base/json/record_table.hpp"

#include <algorithm>
#include <system_error>

#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/data_dirs.hpp"

namespace qv::app {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLaunchFileBytes = std::size_t{64} << 20;

// A plain name directly inside `folder`, compared component by component
// ("..", "." and symbolic links are not resolved, so they never pass).
bool directly_inside(const fs::path& path, const fs::path& folder) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return false;
  return path.parent_path() == folder;
}

bool is_cache_window_folder(const fs::path& path, const Switches& switches) {
  return directly_inside(path, platform::cache_path(switches, "isolated-windows"));
}

}  // namespace

bool is_isolated_window_file(const fs::path& path, std::string_view suffix, const Switches& switches) {
  const std::string name = path.filename().string();
  return directly_inside(path, platform::data_path(switches, "isolated-windows")) && is_valid_utf8(name) &&
         name.size() > suffix.size() && name.ends_with(suffix);
}

std::expected<std::optional<IsolatedWindowLaunch>, std::string> parse_isolated_window_launch(
    std::span<const std::string> args, const Switches& switches) {
  auto it = std::find(args.begin(), args.end(), kIsolatedWindowSwitch);
  if (it == args.end()) return std::optional<IsolatedWindowLaunch>{};
  if (std::next(it) == args.end()) return std::unexpected(fmt::format("{} 缺少启动文件路径", kIsolatedWindowSwitch));
  const fs::path file(*std::next(it));
  if (!is_isolated_window_file(file, ".launch.json", switches)) {
    return std::unexpected(std::string("独立窗口启动文件不在应用状态目录中"));
  }
  auto bytes = read_file(file, kMaxLaunchFileBytes);
  std::error_code ec;
  fs::remove(file, ec);
  if (!bytes) return std::unexpected(fmt::format("读取独立窗口启动文件失败：{}", bytes.error().to_string()));
  auto launch = json::read<IsolatedWindowLaunch>(*bytes);
  zeroize_string(*bytes);  // the file carries the Core secret
  if (!launch) return std::unexpected(fmt::format("解析独立窗口启动文件失败：{}", launch.error().to_string()));
  const bool paths_ok = is_isolated_window_file(launch->return_path, ".return.json", switches) &&
                        is_isolated_window_file(launch->shutdown_path, ".shutdown", switches) &&
                        is_cache_window_folder(launch->cache_root, switches) && launch->core_ipc.has_value();
  if (!paths_ok) return std::unexpected(std::string("独立窗口启动文件包含无效路径或 Core 端点"));
  return std::optional<IsolatedWindowLaunch>(std::move(*launch));
}

void isolated_launch_cleanup(const IsolatedWindowLaunch& launch, const Switches& switches) {
  std::error_code ec;
  if (is_cache_window_folder(launch.cache_root, switches)) fs::remove_all(launch.cache_root, ec);
  if (is_isolated_window_file(launch.shutdown_path, ".shutdown", switches)) fs::remove(launch.shutdown_path, ec);
}

}  // namespace qv::app

// Record tables.
QV_JSON_RECORD(::qv::app::CoreIpcEndpoint);
QV_JSON_RECORD(::qv::app::IsolatedWindowLaunch);
