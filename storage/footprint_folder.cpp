#include "storage/footprint_folder.hpp"

#include "base/text.hpp"

#include <charconv>
#include <optional>
#include <vector>

namespace qv::storage {
namespace {

constexpr std::size_t kMaxVersionFileBytes = 4096;

// An unsigned 32-bit decimal with an optional leading '+', after trimming.
std::optional<std::uint32_t> parse_version(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

Result<void> ensure_footprint_aggregation_version(const fs::path& dir, FileSystem& fs) {
  const fs::path file = dir / kAggregationVersionFile;
  auto text = fs.read_file(file, kMaxVersionFileBytes);
  if (text) {
    if (parse_version(*text) == kFootprintAggregationVersion) return {};
  } else if (text.error().code != std::errc::no_such_file_or_directory) {
    return fail(text.error());
  }
  std::vector<fs::path> sub_folders;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) sub_folders.push_back(it->path());
  }
  if (ec) return fail(StorageError::io(ec));
  for (const fs::path& sub : sub_folders) {
    if (auto r = fs.remove_all(sub); !r) return r;
  }
  return fs.replace_file(file, tmp_appending(file), std::to_string(kFootprintAggregationVersion));
}

Result<FootprintFolder> FootprintFolder::open(fs::path root, FileSystem& fs) {
  if (auto r = fs.create_dirs(root); !r) return fail(r.error());
  if (auto r = ensure_footprint_aggregation_version(root, fs); !r) return fail(r.error());
  auto inner = std::make_shared<Inner>();
  inner->root = std::move(root);
  return FootprintFolder(std::move(inner));
}

}  // namespace qv::storage
