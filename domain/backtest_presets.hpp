// The backtest presets file "backtest-presets.json" of the data directory:
// {"schema_version": n, "presets": [...]}, or the array form [n, [...]]. The
// presets are the workbench's records, kept here as parsed values.
//
// A file that exists but cannot be read or parsed is moved aside under a
// backup name before anything is written over it, and the caller gets a
// notice to show; only a missing file starts an empty list silently.
//
//   BacktestPresetsLoad loaded = load_backtest_presets(data_dir);
//   if (loaded.notice) show(*loaded.notice);
//   save_backtest_presets(data_dir, loaded.presets);
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

namespace qv::domain {

inline constexpr std::string_view kBacktestPresetsFileName = "backtest-presets.json";

struct BacktestPresetsFile {
  std::uint32_t schema_version = 1;
  std::vector<nlohmann::json> presets;
  bool operator==(const BacktestPresetsFile&) const = default;

  // Unknown members are skipped; a repeated member fails with "duplicate
  // field `{}`"; only white space may follow the value.
  static std::expected<BacktestPresetsFile, std::string> deserialize(std::string_view text);
};

struct BacktestPresetsLoad {
  std::vector<nlohmann::json> presets;
  // Set when an unreadable file was found (and backed up when possible).
  std::optional<std::string> notice;
};

BacktestPresetsLoad load_backtest_presets(const std::filesystem::path& data_dir);

// Replaces the file atomically with the current schema version.
std::expected<void, IoError> save_backtest_presets(const std::filesystem::path& data_dir,
                                                   std::span<const nlohmann::json> presets);

}  // namespace qv::domain
