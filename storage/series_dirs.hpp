// Folder-level helpers shared by the series stores: listing series folders,
// removing one safely, moving an undecodable chunk aside, and folder sizes.
#pragma once

#include "base/clock.hpp"
#include "storage/chunk.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::storage {

// The sub-folders of `root` (symbolic links are not followed), in listing
// order. A missing root lists nothing.
Result<std::vector<fs::path>> list_series_dirs(const fs::path& root);

// Removes `dir` with everything in it when it exists. A folder that is not
// directly inside `root` is refused with InvalidSeriesKey, so a key can
// never remove anything outside its store.
Result<void> remove_series_dir(const fs::path& root, const fs::path& dir, FileSystem& fs);

// Moves an undecodable chunk aside as "{name}.corrupt-{now ms}" in its folder
// and logs a warning under `target`: "{what} shard {} unreadable ({}); quarantined
// as {} and rebuilding". A failed rename is logged and returned: the chunk is
// then left in place and must not be overwritten.
Result<void> quarantine_chunk(const fs::path& chunk, const StorageError& why, std::string_view what,
                              std::string_view target, const Clock& clock, FileSystem& fs);

// Reads and decodes a stored chunk before it is rewritten. None when the
// file does not exist or could not be decoded (it is then quarantined); an
// I/O error or a failed quarantine is returned, and the file stays as it is.
template <class Decode>
auto load_for_rewrite(const fs::path& chunk, Decode decode, std::string_view what, std::string_view target,
                      const Clock& clock, FileSystem& fs)
    -> Result<std::optional<typename decltype(decode(std::string_view()))::value_type>> {
  using Chunk = typename decltype(decode(std::string_view()))::value_type;
  if (!path_exists(chunk)) return std::optional<Chunk>();
  auto bytes = fs.read_file(chunk, kMaxFileBytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto decoded = decode(*bytes);
  if (decoded) return std::optional<Chunk>(std::move(*decoded));
  if (auto q = quarantine_chunk(chunk, decoded.error(), what, target, clock, fs); !q)
    return std::unexpected(q.error());
  return std::optional<Chunk>();
}

// The sum of the sizes of all files below `dir`; entries that cannot be
// read are skipped; held at the u64 maximum.
std::uint64_t dir_size(const fs::path& dir);

// The size of a file, as an Io error when it cannot be read.
Result<std::uint64_t> stored_file_size(const fs::path& path);

}  // namespace qv::storage
