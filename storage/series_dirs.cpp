#include "storage/series_dirs.hpp"

#include "base/log.hpp"
#include "storage/keys.hpp"

#include <fmt/format.h>

namespace qv::storage {

Result<std::vector<fs::path>> list_series_dirs(const fs::path& root) {
  std::vector<fs::path> out;
  if (!path_exists(root)) return out;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return fail(StorageError::io(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(StorageError::io(ec));
    std::error_code sec;
    auto st = it->symlink_status(sec);
    if (sec) return fail(StorageError::io(sec));
    if (fs::is_directory(st)) out.push_back(it->path());
  }
  if (ec) return fail(StorageError::io(ec));
  return out;
}

Result<void> remove_series_dir(const fs::path& root, const fs::path& dir, FileSystem& fs) {
  if (!path_exists(dir)) return {};
  std::error_code ec1, ec2;
  auto canon_dir = fs::weakly_canonical(dir, ec1);
  auto canon_root = fs::weakly_canonical(root, ec2);
  if (ec1 || ec2 || canon_dir.parent_path() != canon_root || dir.filename() == ".." || dir.filename() == ".")
    return fail(StorageError::invalid_key(fmt::format("series folder outside the store: {}", dir.string())));
  return fs.remove_all(dir);
}

Result<void> quarantine_chunk(const fs::path& chunk, const StorageError& why, std::string_view what,
                              std::string_view target, const Clock& clock, FileSystem& fs) {
  std::int64_t now = clock.unix_millis();
  std::string name = chunk.has_filename() ? chunk.filename().string() : std::string(what) + ".zst";
  fs::path to = chunk.parent_path() / fmt::format("{}.corrupt-{}", name, now < 0 ? 0 : now);
  if (auto r = fs.rename(chunk, to); !r) {
    QV_LOG_WARN(target, "{} shard {} unreadable ({}); quarantine failed ({})", what, chunk.string(), why,
                r.error());
    return r;
  }
  QV_LOG_WARN(target, "{} shard {} unreadable ({}); quarantined as {} and rebuilding", what, chunk.string(), why,
              to.string());
  return {};
}

std::uint64_t dir_size(const fs::path& dir) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return 0;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    if (!it->is_regular_file(sec) || sec) continue;
    auto n = it->file_size(sec);
    if (!sec) total = saturating_add(total, n);
  }
  return total;
}

Result<std::uint64_t> stored_file_size(const fs::path& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  if (ec) return fail(StorageError::io(ec));
  return static_cast<std::uint64_t>(n);
}

}  // namespace qv::storage
