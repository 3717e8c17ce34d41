#include "domain/backtest_presets.hpp"

#include <fmt/format.h>

#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "domain/saved_state.hpp"

template <>
struct qv::json::Record<qv::domain::BacktestPresetsFile> {
  using T = qv::domain::BacktestPresetsFile;
  static constexpr std::string_view name = "BacktestPresetsFile";
  static constexpr auto fields =
      std::make_tuple(defaulted("schema_version", &T::schema_version), defaulted("presets", &T::presets));
};

QV_JSON_RECORD(::qv::domain::BacktestPresetsFile);

namespace qv::domain {
namespace {
constexpr std::size_t kMaxPresetsBytes = 64u << 20;
}  // namespace

std::expected<BacktestPresetsFile, std::string> BacktestPresetsFile::deserialize(std::string_view text) {
  auto read = qv::json::read<BacktestPresetsFile>(text);
  if (!read) return std::unexpected(read.error().to_string());
  return std::move(*read);
}

BacktestPresetsLoad load_backtest_presets(const std::filesystem::path& data_dir) {
  auto loaded =
      load_saved_state<BacktestPresetsFile>(data_dir, kBacktestPresetsFileName, &BacktestPresetsFile::deserialize);
  if (loaded) return BacktestPresetsLoad{std::move(loaded->presets), std::nullopt};
  if (loaded.error().first_start()) return {};
  return BacktestPresetsLoad{{}, fmt::format("回测预设文件无法读取，已另存备份：{}", loaded.error().to_string())};
}

std::expected<void, IoError> save_backtest_presets(const std::filesystem::path& data_dir,
                                                   std::span<const nlohmann::json> presets) {
  const std::filesystem::path path = data_dir / kBacktestPresetsFileName;
  // A file this version cannot read (damaged, or written by a newer one) is
  // kept under a backup name before it is replaced.
  if (auto existing = read_file(path, kMaxPresetsBytes); existing && !BacktestPresetsFile::deserialize(*existing)) {
    if (auto moved = move_to_backup(path); !moved) {
      return std::unexpected(IoError{std::make_error_code(std::errc::file_exists), path, "back up"});
    }
  }
  BacktestPresetsFile file;
  file.presets.assign(presets.begin(), presets.end());
  return atomic_replace(path, qv::json::write(file));
}

}  // namespace qv::domain
